// The main window's layout and command map: every command exists with its caption, the ones
// bound so far do their work, and widening the window stretches only what should stretch.

#include "AboutFrm.h"
#include "CatFrm.h"
#include "ChangesFrm.h"
#include "GridHeader.h"
#include "FilterEngine.h"
#include "GridView.h"
#include "MainFrm.h"
#include "VersionFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>
#include <QSignalSpy>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace tallyglass;

namespace {

// Every Alt+letter of a window and who carries it: buttons, labels that lead to a field, tabs.
QHash<QChar, QStringList> mnemonics(QWidget *window)
{
    QHash<QChar, QStringList> out;
    auto note = [&out](const QString &text, const QString &who) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] != u'&')
                out[text[i + 1].toLower()] << who;
            ++i;
        }
    };
    // The program's other windows are children of the main window, but have keys of their own.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->window() == window)
            note(b->text(), b->objectName());
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() && l->window() == window)
            note(l->text(), l->text());
    for (QTabBar *t : window->findChildren<QTabBar *>())
        if (t->window() == window)
            for (int i = 0; i < t->count(); ++i)
                note(t->tabText(i), t->tabText(i));
    return out;
}

} // namespace

class MainFormLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void commandsExistWithCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        const struct
        {
            const char *name;
            const char *caption;
            bool enabled;
        } rows[] = {
            {"CloseBtn", "Close", true},        {"SaveBtn", "Save", true},
            {"OpenBtn", "Open", true},          {"AboutBtn", "About", true},
            {"HelpBtn", "Help", true},          {"FacebookBtn", "Facebook", true},
            {"GoBtn", "Start", true},           {"AbortBtn", "Abort", false},
            {"ViewCategoriesBtn", "Categories", true}, {"ClearCatsBtn", "Clear", true},
            {"DataFindBtn", "Find", true},      {"DataClearBtn", "Clear", true},
            {"DataFiltersBtn", "Filters", true}, {"DataClearFiltersBtn", "Clear", true},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.caption)
                                  << r.enabled;
    }
    void commandsExistWithCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        auto *button = m_form->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text().remove(u'&'), caption);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void menusHoldTheirItems()
    {
        auto captions = [this](const char *button) {
            QStringList out;
            auto *b = m_form->findChild<QToolButton *>(QString::fromLatin1(button));
            for (QAction *a : b->menu()->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return out;
        };
        QCOMPARE(captions("SaveBtn"), (QStringList{QStringLiteral("Save to project file"), QStringLiteral("-"),
                                                  QStringLiteral("Save to CSV file"),
                                                  QStringLiteral("Save to Text file")}));
        QCOMPARE(captions("OpenBtn"), (QStringList{QStringLiteral("Load project file"),
                                                  QStringLiteral("Append project file")}));
        QCOMPARE(captions("HelpBtn"), (QStringList{QStringLiteral("Help Videos"),
                                                  QStringLiteral("Members Login")}));
        QCOMPARE(m_form->findChild<QCheckBox *>(QStringLiteral("AllCatsCB"))->text().remove(u'&'),
                 QStringLiteral("Search all main categories"));
        auto *step2 = m_form->findChild<QTabWidget *>(QStringLiteral("Step2PageControl"));
        QCOMPARE(step2->tabText(1), QStringLiteral("Step 2 - Manual Select"));
        QCOMPARE(m_form->findChild<QTabWidget *>(QStringLiteral("Step1PageControl"))->tabText(0),
                 QStringLiteral("Step 1 - Select Source"));
    }

    void closeButtonClosesTheWindow()
    {
        QTest::mouseClick(m_form->findChild<QToolButton *>(QStringLiteral("CloseBtn")), Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
    }

    void wideningStretchesOnlyWhatShould()
    {
        // The manual page's widgets are laid out only while the page is shown.
        auto *step2 = m_form->findChild<QTabWidget *>(QStringLiteral("Step2PageControl"));
        step2->setCurrentIndex(1);
        QCoreApplication::processEvents();

        const QStringList stretching{QStringLiteral("Step2PageControl"), QStringLiteral("CatLinkEdit")};
        const QStringList pinnedRight{QStringLiteral("ViewCategoriesBtn"), QStringLiteral("ClearCatsBtn"),
                                      QStringLiteral("DataFindBtn"), QStringLiteral("DataClearBtn"),
                                      QStringLiteral("DataFiltersBtn"), QStringLiteral("DataClearFiltersBtn"),
                                      QStringLiteral("TopLogo")};
        const QStringList pinnedLeft{QStringLiteral("Step1PageControl"), QStringLiteral("FacebookImage"),
                                     QStringLiteral("TwitterImage")};
        auto geometry = [this](const QString &name) {
            auto *w = m_form->findChild<QWidget *>(name);
            return QRect(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
        };
        QHash<QString, QRect> before;
        for (const QStringList &names : {stretching, pinnedRight, pinnedLeft})
            for (const QString &n : names)
                before[n] = geometry(n);
        const int oldWidth = m_form->width();

        m_form->resize(oldWidth + 120, m_form->height());
        QTRY_COMPARE(m_form->width(), oldWidth + 120);
        step2->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_form->findChild<QComboBox *>(QStringLiteral("CategoriesCB"))->width() > 0, true);
        step2->setCurrentIndex(1);
        QCoreApplication::processEvents();

        for (const QString &n : stretching)
            QVERIFY2(geometry(n).width() == before[n].width() + 120, qPrintable(n));
        for (const QString &n : pinnedRight) {
            QVERIFY2(geometry(n).x() == before[n].x() + 120, qPrintable(n));
            QCOMPARE(geometry(n).size(), before[n].size());
        }
        for (const QString &n : pinnedLeft)
            QVERIFY2(geometry(n) == before[n], qPrintable(n));
        QCOMPARE(geometry(QStringLiteral("Step1PageControl")).size(), QSize(369, 115));
        QCOMPARE(geometry(QStringLiteral("Step2PageControl")).x(), 381);
    }

    // With the maker's commands the ribbon's groups grow: the pictures over the ribbon never
    // cover a group nor each other. The share pictures wait for a window wide enough for them.
    void ribbonPicturesKeepClearOfTheGroups()
    {
        const struct
        {
            QString makerHost;
            int widening;
            int pictures; // the logo and, with room and a maker host, the two share pictures
        } cases[] = {
            {QString(), 0, 1},
            {QString(), 300, 1},
            {QStringLiteral("example.test"), 0, 1},
            {QStringLiteral("example.test"), 300, 3},
        };
        for (const auto &c : cases) {
            const QByteArray name = c.makerHost.toUtf8() + " +" + QByteArray::number(c.widening);
            TMainForm form(QString(), nullptr, c.makerHost);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            const int width = form.width() + c.widening;
            form.resize(width, form.height());
            QTRY_COMPARE(form.width(), width);
            QCoreApplication::processEvents();
            auto place = [&form](const QWidget *w) {
                return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
            };
            QList<QRect> groups;
            for (const QWidget *g : form.findChildren<QWidget *>(QRegularExpression(QStringLiteral("Group$"))))
                if (g->isVisible())
                    groups << place(g);
            QCOMPARE(groups.size(), 4);
            QList<QRect> pictures;
            for (const char *picture : {"FacebookImage", "TwitterImage", "TopLogo"}) {
                const auto *w = form.findChild<QWidget *>(QString::fromLatin1(picture));
                if (w->isVisible())
                    pictures << place(w);
            }
            QVERIFY2(pictures.size() == c.pictures, name.constData());
            for (const QRect &p : pictures) {
                for (const QRect &g : groups)
                    QVERIFY2(!p.intersects(g), name.constData());
                for (const QRect &q : pictures)
                    QVERIFY2(p == q || !p.intersects(q), name.constData());
            }
        }
    }

    // At the columns' first widths every header text fits whole; the text, the sort arrow and
    // the drop-down button never share a pixel, and only the columns with a quick filter menu
    // have a button.
    void headerTextsFitBesideArrowAndButton()
    {
        GridHeader *header = m_form->gridView()->gridHeader();
        for (int c = 1; c < header->count(); ++c) {
            const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
            const bool dropDown = quickFilterMenuForColumn(c) >= 0;
            QCOMPARE(header->hasDropDown(c), dropDown);
            QCOMPARE(header->dropDownRect(c).isEmpty(), !dropDown);
            const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                                header->height());
            const QRect label = header->labelRect(section, dropDown, false);
            QVERIFY2(header->fontMetrics().horizontalAdvance(text) <= label.width(),
                     qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(label.width())));
            const QRect sortedLabel = header->labelRect(section, dropDown, true);
            const QRect arrow = header->sortArrowRect(section, dropDown);
            QVERIFY2(!sortedLabel.intersects(arrow) && section.contains(arrow)
                         && section.contains(sortedLabel),
                     qPrintable(text));
            if (dropDown) {
                const QRect button = header->dropDownArrowRect(section);
                QVERIFY2(!label.intersects(button) && section.contains(button), qPrintable(text));
                QVERIFY2(!arrow.intersects(button), qPrintable(text));
                // The pixels next to the border grab the border, not the button.
                const QRect click = header->dropDownRect(c);
                QVERIFY2(click.right() < section.right() - header->gripMargin() + 1,
                         qPrintable(text));
            }
        }
        QCOMPARE(header->sectionSize(5), 58); // the narrowest of the first widths
        QVERIFY(header->gripMargin() >= 3);
    }

    // A border is dragged from a few pixels on either side of it, also beside a drop-down button.
    void headerBordersAreGrabbedOverAFewPixels()
    {
        GridHeader *header = m_form->gridView()->gridHeader();
        const int col = product::Rank; // has a drop-down button
        const int border = header->sectionViewportPosition(col) + header->sectionSize(col);
        const int before = header->sectionSize(col);
        const int y = header->height() / 2;
        for (int offset : {-2, 1}) {
            const int width = header->sectionSize(col);
            const QPoint from(border - 1 + offset, y);
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(10, 0)),
                             header->viewport()->mapToGlobal(QPointF(from + QPoint(10, 0))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &move);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(10, 0));
            QVERIFY2(header->sectionSize(col) == width + 10,
                     qPrintable(QStringLiteral("offset %1: %2 px").arg(offset).arg(header->sectionSize(col))));
            header->resizeSection(col, before);
        }
    }

    void mnemonicsAreUniqueInEachWindow()
    {
        TAboutForm about(m_form.get());
        TVersionForm version(m_form.get());
        TCatForm browser(m_form.get());
        for (QWidget *window : {static_cast<QWidget *>(m_form.get()), static_cast<QWidget *>(&about),
                                static_cast<QWidget *>(&version), static_cast<QWidget *>(&browser)}) {
            const QHash<QChar, QStringList> keys = mnemonics(window);
            for (auto it = keys.cbegin(); it != keys.cend(); ++it)
                QVERIFY2(it.value().size() == 1,
                         qPrintable(window->objectName() + QStringLiteral(": Alt+") + it.key()
                                    + QStringLiteral(" on ") + it.value().join(QStringLiteral(", "))));
        }
        QVERIFY(mnemonics(m_form.get()).size() >= 10);
    }

    // Every underlined letter of the window runs its own command on each page of Step 2, idle
    // and during a run, and no two controls that can be reached share one.
    void mnemonicsRunTheirCommands()
    {
        QStringList warnings;
        m_form->host().setModalAnswerer([&warnings](const QString &, const QString &text) {
            warnings << text;
            return false;
        });
        // A menu that a key opens is noted and closed again.
        QStringList popups;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&popups] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popups << popup->objectName();
                popup->close();
            }
        });
        closer.start();
        // Closing the window and opening another one would take the keys' window away; that
        // the keys press those buttons is what counts here.
        for (const char *name : {"CloseBtn", "ChangesBtn"})
            QObject::disconnect(m_form->findChild<QToolButton *>(QString::fromLatin1(name)),
                                &QToolButton::clicked, m_form.get(), nullptr);
        auto *step2 = m_form->findChild<QTabWidget *>(QStringLiteral("Step2PageControl"));
        for (bool running : {false, true}) {
            m_form->host().setRunning(running);
            for (int page = 0; page < step2->count(); ++page) {
                step2->setEnabled(true); // a run disables it; its page is still the one shown
                step2->setCurrentIndex(page);
                step2->setEnabled(!running);
                const QString where = QStringLiteral("page %1%2").arg(page).arg(running ? QStringLiteral(", running") : QString());
                const QHash<QChar, QList<QWidget *>> keys = reachableMnemonics();
                QVERIFY2(keys.size() >= (running ? 5 : 8), qPrintable(where));
                for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
                    QVERIFY2(it.value().size() == 1, qPrintable(where + QStringLiteral(": Alt+") + it.key()));
                    QWidget *owner = it.value().first();
                    const QString who = where + QStringLiteral(": Alt+") + it.key() + u' ' + owner->objectName();
                    // A button's animated click of the key before ends first, as it would
                    // between two keys a user presses.
                    QTest::qWait(150);
                    activateMain();
                    QSignalSpy pressed(qobject_cast<QAbstractButton *>(owner), &QAbstractButton::pressed);
                    popups.clear();
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(),
                                    it.key().toLatin1(), Qt::AltModifier);
                    if (auto *label = qobject_cast<QLabel *>(owner)) {
                        QTRY_VERIFY2(QApplication::focusWidget() == label->buddy(), qPrintable(who));
                    } else {
                        QTRY_VERIFY2(pressed.count() == 1, qPrintable(who));
                        auto *tool = qobject_cast<QToolButton *>(owner);
                        if (tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup)
                            QTRY_VERIFY2(popups.contains(tool->menu()->objectName()), qPrintable(who));
                    }
                }
            }
        }
        m_form->host().setRunning(false);
    }

    void shrunkBelowTheMinimumRegionsAreClipped()
    {
        // A window system without a window manager does not hold the window to its minimum
        // size; the platform window is resized directly, as such a system would.
        m_form->windowHandle()->resize(500, 400);
        QTRY_COMPARE(m_form->size(), QSize(500, 400));
        QCoreApplication::processEvents();
        // What of a widget can be seen: its rectangle cut by every parent's.
        auto rect = [this](const char *name) {
            auto *w = m_form->findChild<QWidget *>(QString::fromLatin1(name));
            QRect r(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
            for (QWidget *p = w->parentWidget(); p && p != m_form.get(); p = p->parentWidget())
                r &= QRect(p->mapTo(m_form.get(), QPoint(0, 0)), p->size());
            return r;
        };
        const char *regions[] = {"MainRibbon", "Panel2", "DataPanel", "Panel3", "MainStatusBar"};
        for (const char *a : regions)
            for (const char *b : regions)
                if (a != b)
                    QVERIFY2(!rect(a).intersects(rect(b)), a);
        QVERIFY(!rect("Step1PageControl").intersects(rect("Step2PageControl")));
        for (const char *button : {"GoBtn", "AbortBtn", "CloseBtn", "AboutBtn"})
            QVERIFY2(!rect("TopLogo").intersects(rect(button)), button);
        // The status bar stays at the window's bottom edge, over nothing.
        QCOMPARE(rect("MainStatusBar").bottom(), 399);
    }

    void windowCannotShrinkBelowItsMinimum()
    {
        m_form->resize(300, 200);
        QCoreApplication::processEvents();
        QVERIFY(m_form->width() >= 784);
        QVERIFY(m_form->height() >= 562);
    }

private:
    void activateMain()
    {
        // Set directly: a window the last command opened may still be taking its activation.
        QApplication::setActiveWindow(m_form.get());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_form.get()));
    }

    // The Alt+letters of the main window's controls that can be used now: shown and enabled.
    QHash<QChar, QList<QWidget *>> reachableMnemonics() const
    {
        QHash<QChar, QList<QWidget *>> out;
        auto note = [&out](const QString &text, QWidget *owner) {
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != u'&')
                    continue;
                if (text[i + 1] != u'&')
                    out[text[i + 1].toLower()] << owner;
                ++i;
            }
        };
        auto usable = [this](QWidget *w) {
            return w->window() == m_form.get() && w->isVisibleTo(m_form.get()) && w->isEnabled();
        };
        for (QAbstractButton *b : m_form->findChildren<QAbstractButton *>())
            if (usable(b))
                note(b->text(), b);
        for (QLabel *l : m_form->findChildren<QLabel *>())
            if (l->buddy() && usable(l) && usable(l->buddy()))
                note(l->text(), l);
        return out;
    }

    std::unique_ptr<TMainForm> m_form;
};

QTEST_MAIN(MainFormLayoutTest)
#include "MainFormLayoutTest.moc"
