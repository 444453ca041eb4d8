// The main window's layout and command map: every command exists with its caption, the ones
// bound so far do their work, and widening the window stretches only what should stretch.

#include "MainFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace tallyglass;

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
            {"OpenBtn", "Open", true},          {"AboutBtn", "About", false},
            {"HelpBtn", "Help", false},         {"FacebookBtn", "Facebook", false},
            {"GoBtn", "Start", true},           {"AbortBtn", "Abort", false},
            {"ViewCategoriesBtn", "Categories", false}, {"ClearCatsBtn", "Clear", true},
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

    void windowCannotShrinkBelowItsMinimum()
    {
        m_form->resize(300, 200);
        QCoreApplication::processEvents();
        QVERIFY(m_form->width() >= 784);
        QVERIFY(m_form->height() >= 562);
    }

private:
    std::unique_ptr<TMainForm> m_form;
};

QTEST_MAIN(MainFormLayoutTest)
#include "MainFormLayoutTest.moc"
