// The filters in the window: a quick filter menu opened from a header drop-down button, and the
// filter editor driven through its drop-down lists, key checks, Ok, Remove and the file commands.
// Modal messages and file dialogs are answered by the window's host.

#include "FilterFrm.h"
#include "GridHeader.h"
#include "GridModel.h"
#include "GridView.h"
#include "MainFrm.h"
#include "ProductCells.h"
#include "ProgramValues.h"
#include "RealMessageBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tallyglass;
using testing_support::RealMessageBox;

namespace {

struct Item
{
    const char *rank, *title, *rating;
};

constexpr Item products[] = {
    {"5", "Toolkit", "4.8"},
    {"12", "Lamp", "4.5"},
    {"20", "Rope", "3.9"},
    {"30", "Hook", "5"},
};

void fill(StringGrid &g)
{
    for (const Item &p : products) {
        const QString rank = QString::fromLatin1(p.rank);
        testing_support::ProductCells().linkMark(QStringLiteral("B0") + rank).rank(rank).title(QString::fromLatin1(p.title))
            .rating(QString::fromLatin1(p.rating)).noReviews().appendTo(g);
    }
}

QStringList shownRanks(const StringGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(product::Rank, r);
    return out;
}

QStringList listRows(const StringGrid &list)
{
    QStringList out;
    for (int r = 1; r < list.rowCount(); ++r)
        out << list.cell(0, r) + u'|' + list.cell(1, r) + u'|' + list.cell(2, r);
    return out;
}

// Opens the editor of a cell as a click would (or directly when the cell is current already,
// where a second click waits for the double-click interval).
QWidget *openCell(QTableView *view, int row, int col)
{
    const QModelIndex index = view->model()->index(row, col);
    if (view->currentIndex() != index)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    else
        view->edit(index);
    return view->indexWidget(index);
}

// Picks `entry` in a cell's drop-down list with the keyboard; `offered` receives the list.
bool choose(QTableView *view, int row, int col, const QString &entry, QStringList *offered = nullptr)
{
    auto *combo = qobject_cast<QComboBox *>(openCell(view, row, col));
    if (!combo)
        return false;
    if (offered) {
        offered->clear();
        for (int i = 0; i < combo->count(); ++i)
            *offered << combo->itemText(i);
    }
    const int i = combo->findText(entry);
    if (i < 0)
        return false;
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(list->model()->index(i, 0));
    QTest::keyClick(list, Qt::Key_Return);
    return !view->indexWidget(view->model()->index(row, col)); // taken and closed
}

} // namespace

class FilterWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_form = std::make_unique<TMainForm>();
        m_messages.clear();
        m_answer = true;
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_messages << kind + QStringLiteral(": ") + text;
            return m_answer;
        });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_editor = m_form->filterForm();
        m_list = m_editor->gridView();
    }
    void cleanup() { m_form.reset(); }

    void quickFilterMenuFromTheHeader()
    {
        StringGrid &g = m_form->dataGrid();
        fill(g);
        GridHeader *header = m_form->gridView()->gridHeader();
        QMenu *rankMenu = m_form->findChild<QMenu *>(QStringLiteral("RankPM"));
        QVERIFY(rankMenu);
        QCOMPARE(rankMenu->actions().size(), 5);
        QCOMPARE(rankMenu->actions().at(1)->text(), QStringLiteral("Less < 25"));

        // No menu on the title column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          header->dropDownRect(product::Title).center());
        QVERIFY(!QApplication::activePopupWidget());

        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          header->dropDownRect(product::Rank).center());
        QTRY_VERIFY(rankMenu->isVisible());
        const int right = header->sectionViewportPosition(product::Rank) + header->sectionSize(product::Rank);
        QCOMPARE(rankMenu->pos(), header->viewport()->mapToGlobal(QPoint(right - 16, header->height())));

        // Clicks toggle items and leave the menu open; one check mark at most.
        QAction *lessThan10 = rankMenu->actions().at(0);
        QAction *lessThan25 = rankMenu->actions().at(1);
        QTest::mouseClick(rankMenu, Qt::LeftButton, {}, rankMenu->actionGeometry(lessThan25).center());
        QVERIFY(rankMenu->isVisible());
        QVERIFY(lessThan25->isChecked());
        QCOMPARE(shownRanks(g), (QStringList{QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("20")}));
        QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text(),
                 QStringLiteral("Total Items: 3"));
        QCOMPARE(m_form->gridView()->model()->headerData(product::Rank, Qt::Horizontal,
                                                         GridModel::OwnColourRole).toInt(),
                 filterHighlight);
        QTest::mouseClick(rankMenu, Qt::LeftButton, {}, rankMenu->actionGeometry(lessThan10).center());
        QVERIFY(rankMenu->isVisible());
        QVERIFY(lessThan10->isChecked() && !lessThan25->isChecked());
        QCOMPARE(listRows(m_editor->filterGrid()), QStringList{QStringLiteral("Rank|Less than|10")});
        rankMenu->close();

        // The editor changes the list: the check marks follow when it is applied.
        m_editor->filterGrid().setCell(2, 1, QStringLiteral("25"));
        m_editor->SetFilters();
        QVERIFY(lessThan25->isChecked() && !lessThan10->isChecked());

        // The filter-clear button removes everything, check marks included.
        auto *clearFilters = m_form->findChild<QPushButton *>(QStringLiteral("DataClearFiltersBtn"));
        QVERIFY(clearFilters->isEnabled());
        QTest::mouseClick(clearFilters, Qt::LeftButton);
        QCOMPARE(g.rowCount(), 5);
        QVERIFY(!lessThan25->isChecked());
        QCOMPARE(m_form->gridView()->model()->headerData(product::Rank, Qt::Horizontal,
                                                         GridModel::OwnColourRole).toInt(),
                 clNone);
        QVERIFY(isBlankFilterList(m_editor->filterGrid()));
    }

    void editorOpensOnlyOverData()
    {
        auto *filters = m_form->findChild<QPushButton *>(QStringLiteral("DataFiltersBtn"));
        // Were the editor to open, this would close it again.
        bool opened = false;
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            ran = true;
            opened = m_editor->isVisible();
            m_editor->reject();
        });
        QTest::mouseClick(filters, Qt::LeftButton);
        QTRY_VERIFY(ran);
        QVERIFY(!opened);
        // The status says why nothing happened.
        QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(),
                 QStringLiteral("Nothing to filter: the table is empty"));
    }

    void editorBuildsAppliesAndRemovesConditions()
    {
        StringGrid &g = m_form->dataGrid();
        StringGrid &list = m_editor->filterGrid();
        fill(g);
        m_form->quickFilterMenu(0)->actions().at(1)->trigger(); // "Less < 25" on the rank menu

        runEditor([&] {
            QCOMPARE(m_editor->windowTitle(), QStringLiteral("Data Filters"));
            // Centred over the main window.
            const QRect main = m_form->frameGeometry();
            const QRect own = m_editor->frameGeometry();
            QVERIFY(qAbs(own.center().x() - main.center().x()) <= 1);
            QVERIFY(qAbs(own.center().y() - main.center().y()) <= 1);
            QCOMPARE(listRows(list), QStringList{QStringLiteral("Rank|Less than|25")});

            clickButton("AddBtn");
            QCOMPARE(list.rowCount(), 3);
            clickButton("AddBtn"); // the new row is not complete: no further row
            QCOMPARE(list.rowCount(), 3);

            QStringList offered;
            QVERIFY(choose(m_list, 1, 0, QStringLiteral("Rating"), &offered));
            QCOMPARE(offered, filterColumnNames());
            QVERIFY(choose(m_list, 1, 1, QStringLiteral("Greater than"), &offered));
            QCOMPARE(offered, numberCompareTypes());
            // The same column chosen again empties the compare type too.
            QVERIFY(choose(m_list, 1, 0, QStringLiteral("Rating")));
            QCOMPARE(list.cell(1, 2), QString());
            QVERIFY(choose(m_list, 1, 1, QStringLiteral("Greater than"), &offered));
            QVERIFY(m_editor->isNumber);
            auto *value = qobject_cast<QLineEdit *>(openCell(m_list, 1, 2));
            QVERIFY(value);
            typeInto(value, QStringLiteral("4.5"));
            QVERIFY(m_messages.isEmpty());
            typeInto(value, QStringLiteral("x"));
            QCOMPARE(m_messages, QStringList{QStringLiteral("warning: Invalid number, please enter numbers only")});
            QCOMPARE(value->text(), QString());
            QTest::keyClick(value, Qt::Key_Left);      // types nothing: not tested
            QTest::keyClick(value, Qt::Key_Backspace); // allowed
            typeInto(value, QStringLiteral("4"));
            QCOMPARE(m_messages.size(), 1);

            clickButton("AddBtn");
            QCOMPARE(list.rowCount(), 4);
            QCOMPARE(list.cell(2, 2), QStringLiteral("4"));
            // A value cell without a compare type cannot be edited, and a key there warns.
            QVERIFY(!openCell(m_list, 2, 2));
            QTest::keyClick(m_list, Qt::Key_A);
            QCoreApplication::sendPostedEvents(); // the key check runs after the key event
            QCOMPARE(m_messages.last(),
                     QStringLiteral("warning: You must select a compare type before adding a value"));

            // Changing the column empties the compare type but keeps the value.
            QVERIFY(choose(m_list, 2, 0, QStringLiteral("Rank")));
            QVERIFY(choose(m_list, 2, 1, QStringLiteral("Less than")));
            value = qobject_cast<QLineEdit *>(openCell(m_list, 2, 2));
            typeInto(value, QStringLiteral("9"));
            QVERIFY(choose(m_list, 2, 0, QStringLiteral("Title")));
            QCOMPARE(listRows(list).at(2), QStringLiteral("Title||9"));
            QVERIFY(choose(m_list, 2, 1, QStringLiteral("Contains"), &offered));
            QCOMPARE(offered, textCompareTypes());
            value = qobject_cast<QLineEdit *>(openCell(m_list, 2, 2));
            typeInto(value, QStringLiteral("<"));
            QCOMPARE(m_messages.last(), QStringLiteral("warning: Invalid Character"));
            QCOMPARE(value->text(), QString());
            QCOMPARE(list.cell(2, 3), QString());
            typeInto(value, QStringLiteral("o")); // letters are fine in a text column
            QCOMPARE(m_messages.size(), 3);

            clickButton("OkBtn");
        });
        QVERIFY(!m_editor->isVisible());
        QCOMPARE(listRows(list), (QStringList{QStringLiteral("Rank|Less than|25"),
                                              QStringLiteral("Rating|Greater than|4"),
                                              QStringLiteral("Title|Contains|o")}));
        QCOMPARE(shownRanks(g), QStringList{QStringLiteral("5")});
        QVERIFY(m_form->quickFilterMenu(0)->actions().at(1)->isChecked());
        QVERIFY(m_form->quickFilterMenu(7)->actions().at(3)->isChecked()); // "Greater > 4"

        runEditor([&] {
            // Remove Selected on the rating row applies the rest at once.
            m_list->setCurrentIndex(m_list->model()->index(1, 0));
            m_list->setFocus();
            clickButton("RemoveBtn");
            QMenu *popup = m_editor->removePopup();
            QTRY_VERIFY(popup->isVisible());
            auto *removeBtn = m_editor->findChild<QPushButton *>(QStringLiteral("RemoveBtn"));
            QCOMPARE(popup->pos(), removeBtn->mapToGlobal(QPoint(0, removeBtn->height())));
            QAction *selected = popup->actions().at(0);
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(selected).center());
            QCOMPARE(listRows(list), (QStringList{QStringLiteral("Rank|Less than|25"),
                                                  QStringLiteral("Title|Contains|o")}));
            QCOMPARE(shownRanks(g), (QStringList{QStringLiteral("5"), QStringLiteral("20")}));
            QVERIFY(!m_form->quickFilterMenu(7)->actions().at(3)->isChecked());

            // Remove ALL answered No keeps the list.
            m_answer = false;
            m_editor->findChild<QAction *>(QStringLiteral("RemoveALLFilters1"))->trigger();
            QCOMPARE(m_messages.last(), QStringLiteral("question: Clear all filters?"));
            QCOMPARE(list.rowCount(), 3);

            // A cell selected in each row with Ctrl: both go, a blank list is left.
            m_list->setCurrentIndex(m_list->model()->index(0, 1));
            QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              m_list->visualRect(m_list->model()->index(1, 2)).center());
            m_editor->findChild<QAction *>(QStringLiteral("RemoveSelectedFilter1"))->trigger();
            QVERIFY(isBlankFilterList(list));
            QCOMPARE(g.rowCount(), 5);
            clickButton("AddBtn"); // works as on a fresh list: nothing to add after a blank row
            QCOMPARE(list.rowCount(), 2);
            clickButton("CancelBtn");
        });
        QVERIFY(!m_editor->isVisible());
    }

    void okOnABlankListClearsEverythingAndClosingSetsTheClearButton()
    {
        StringGrid &g = m_form->dataGrid();
        fill(g);
        auto *clearFilters = m_form->findChild<QPushButton *>(QStringLiteral("DataClearFiltersBtn"));
        m_form->quickFilterMenu(0)->actions().at(0)->trigger();
        QCOMPARE(g.rowCount(), 2);

        // Cancel with a condition in row 1 while the filter is off: the button goes off.
        m_form->ClearAllFilters();
        runEditor([&] {
            StringGrid &list = m_editor->filterGrid();
            list.setCell(0, 1, QStringLiteral("Rank"));
            list.setCell(1, 1, QStringLiteral("Less than"));
            list.setCell(2, 1, QStringLiteral("10"));
            clickButton("CancelBtn");
        });
        QVERIFY(!clearFilters->isEnabled());
        QCOMPARE(g.rowCount(), 5); // not applied

        runEditor([&] { clickButton("OkBtn"); });
        QVERIFY(clearFilters->isEnabled());
        QCOMPARE(g.rowCount(), 2);
        QVERIFY(m_form->quickFilterMenu(0)->actions().at(0)->isChecked());

        runEditor([&] {
            m_editor->filterGrid().setCell(2, 1, QString());
            clickButton("OkBtn");
        });
        QCOMPARE(g.rowCount(), 5);
        QVERIFY(!m_form->quickFilterMenu(0)->actions().at(0)->isChecked());
        QCOMPARE(listRows(m_editor->filterGrid()), QStringList{QStringLiteral("||")});
    }

    // Text pasted into a value passes no key check: it is checked when it is committed, refused
    // whole with the keys' warning, and a good number pasted stays.
    void pastedValueIsCheckedWhenCommitted()
    {
        fill(m_form->dataGrid());
        runEditor([&] {
            StringGrid &list = m_editor->filterGrid();
            QVERIFY(choose(m_list, 0, 0, QStringLiteral("Rating")));
            QVERIFY(choose(m_list, 0, 1, QStringLiteral("Greater than")));
            const struct
            {
                const char *pasted;
                const char *kept;
                const char *warning;
            } cases[] = {
                {"4.2abc", "", "warning: Invalid number, please enter numbers only"},
                {"4;2", "", "warning: Invalid Character"},
                {"4.2", "4.2", nullptr},
            };
            for (const auto &c : cases) {
                m_messages.clear();
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
                auto *value = qobject_cast<QLineEdit *>(openCell(m_list, 0, 2));
                QVERIFY(value);
                value->clear();
                value->paste(); // as the context menu's "Paste" does
                QVERIFY2(value->text() == QString::fromLatin1(c.pasted), c.pasted);
                QTest::keyClick(value, Qt::Key_Return);
                QTRY_COMPARE(list.cell(2, 1), QString::fromLatin1(c.kept));
                if (c.warning)
                    QTRY_COMPARE(m_messages, QStringList{QString::fromLatin1(c.warning)});
                else
                    QVERIFY(m_messages.isEmpty());
            }
            clickButton("CancelBtn");
        });
    }

    // After the editor was left with Cancel, a quick filter that hides rows turns the
    // filter-clear button on at once, and unticking it turns the button off.
    void clearButtonFollowsQuickFiltersAfterCancel()
    {
        StringGrid &g = m_form->dataGrid();
        fill(g);
        auto *clearFilters = m_form->findChild<QPushButton *>(QStringLiteral("DataClearFiltersBtn"));
        runEditor([&] {
            StringGrid &list = m_editor->filterGrid();
            list.setCell(0, 1, QStringLiteral("Rank"));
            list.setCell(1, 1, QStringLiteral("Less than"));
            list.setCell(2, 1, QStringLiteral("10"));
            clickButton("CancelBtn");
        });
        QVERIFY(!clearFilters->isEnabled());
        QAction *lessThan10 = m_form->quickFilterMenu(0)->actions().at(0);
        lessThan10->trigger();
        QVERIFY(g.rowCount() < 5);
        QVERIFY(clearFilters->isEnabled());
        lessThan10->trigger();
        QVERIFY(!lessThan10->isChecked());
        QCOMPARE(clearFilters->isEnabled(), g.filterActive());
    }

    void filterSetFilesSaveAndOpen()
    {
        StringGrid &g = m_form->dataGrid();
        StringGrid &list = m_editor->filterGrid();
        fill(g);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = QDir::toNativeSeparators(dir.path()) + QDir::separator();
        const QString startFolder = WorkingDir;
        QStringList dialogs;
        QString answer;
        m_form->host().setFileAnswerer([&](const QString &kind, const QString &, const QString &in,
                                           const QString &filter, const QString &proposed) {
            dialogs << kind + u'|' + in + u'|' + filter + u'|' + proposed;
            return answer;
        });
        const QString filter = QStringLiteral("Tallyglass Filter Files (*.TGPF);;All Files (*)");
        QAction *lessThan10 = m_form->quickFilterMenu(0)->actions().at(0);

        runEditor([&] {
            // A blank list is not saved, and no dialog is asked.
            clickButton("FilterSaveBtn");
            QCOMPARE(m_messages, QStringList{QStringLiteral(
                                     "warning: There are no filters to save, you must enter filters before saving.")});
            QVERIFY(dialogs.isEmpty());

            // Two rows saved under a name with another of the program's extensions are written
            // as rules.tgpf.
            AddConditionRow(list, QStringLiteral("Rank"), QStringLiteral("Less than"), QStringLiteral("10"));
            AddConditionRow(list, QStringLiteral("Title"), QStringLiteral("Contains"), QStringLiteral("o"));
            answer = dir.filePath(QStringLiteral("rules.txt"));
            clickButton("FilterSaveBtn");
            QCOMPARE(dialogs.last(), QStringLiteral("save|") + startFolder + u'|' + filter
                                         + QStringLiteral("|untitled.tgpf"));
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("rules.tgpf"))));
            QVERIFY(!QFile::exists(answer));
            QCOMPARE(WorkingDir, folder);

            // Cancel in the dialog: nothing changes.
            answer.clear();
            clickButton("FilterOpenBtn");
            QCOMPARE(list.rowCount(), 3);
            clickButton("OkBtn");
        });
        QCOMPARE(shownRanks(g), QStringList{QStringLiteral("5")});
        QVERIFY(lessThan10->isChecked());

        runEditor([&] {
            // Opening replaces the list; the grid and the check marks wait for Ok.
            m_answer = true;
            m_editor->findChild<QAction *>(QStringLiteral("RemoveALLFilters1"))->trigger();
            QVERIFY(isBlankFilterList(list));
            QCOMPARE(g.rowCount(), 5);
            m_form->quickFilterMenu(0)->actions().at(2)->trigger(); // "Less < 50"
            QCOMPARE(shownRanks(g), (QStringList{QStringLiteral("5"), QStringLiteral("12"),
                                                 QStringLiteral("20"), QStringLiteral("30")}));

            answer = dir.filePath(QStringLiteral("rules.tgpf"));
            clickButton("FilterOpenBtn");
            QCOMPARE(dialogs.last(), QStringLiteral("open|") + folder + u'|' + filter + u'|');
            QCOMPARE(listRows(list), (QStringList{QStringLiteral("Rank|Less than|10"),
                                                  QStringLiteral("Title|Contains|o")}));
            QCOMPARE(g.rowCount(), 5);
            QVERIFY(m_form->quickFilterMenu(0)->actions().at(2)->isChecked());

            // A broken file: its message, and the list as it was.
            const QString broken = dir.filePath(QStringLiteral("broken.tgpf"));
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("TPF0\x0bTGridPropIO");
            f.close();
            answer = broken;
            const int warningsBefore = m_messages.size();
            clickButton("FilterOpenBtn");
            QCOMPARE(m_messages.size(), warningsBefore + 1);
            QVERIFY2(m_messages.last().contains(QStringLiteral("broken.tgpf")), qPrintable(m_messages.last()));
            QCOMPARE(listRows(list).size(), 2);
            clickButton("OkBtn");
        });
        QCOMPARE(shownRanks(g), QStringList{QStringLiteral("5")});
        QVERIFY(lessThan10->isChecked());
        QVERIFY(!m_form->quickFilterMenu(0)->actions().at(2)->isChecked());
    }

    // The key checks' warnings on the real box, closed with Enter and with OK: the editor and
    // the program go on (the box takes the focus from the cell editor, which closes).
    void keyWarningsOnTheRealBox()
    {
        fill(m_form->dataGrid());
        m_form->host().setModalAnswerer({});
        StringGrid &list = m_editor->filterGrid();
        runEditor([&] {
            QVERIFY(choose(m_list, 0, 0, QStringLiteral("Rating")));
            QVERIFY(choose(m_list, 0, 1, QStringLiteral("Greater than")));
            auto *value = qobject_cast<QLineEdit *>(openCell(m_list, 0, 2));
            QVERIFY(value);
            {
                RealMessageBox box(RealMessageBox::pressEnter);
                QTest::keyClicks(value, QStringLiteral("x"));
                QTRY_COMPARE(box.shown, 1);
                QCOMPARE(box.text, QStringLiteral("Invalid number, please enter numbers only"));
                QTest::qWait(50);
            }
            QVERIFY(m_editor->isVisible());
            QCOMPARE(list.cell(2, 1), QString());

            QVERIFY(choose(m_list, 0, 0, QStringLiteral("Title")));
            QVERIFY(choose(m_list, 0, 1, QStringLiteral("Contains")));
            value = qobject_cast<QLineEdit *>(openCell(m_list, 0, 2));
            QVERIFY(value);
            {
                RealMessageBox box(RealMessageBox::click(QMessageBox::Ok));
                QTest::keyClicks(value, QStringLiteral("&"));
                QTRY_COMPARE(box.shown, 1);
                QCOMPARE(box.text, QStringLiteral("Invalid Character"));
                QTest::qWait(50);
            }
            QVERIFY(m_editor->isVisible());
            QCOMPARE(list.cell(2, 1), QString());
            value = qobject_cast<QLineEdit *>(openCell(m_list, 0, 2));
            QVERIFY(value);
            typeInto(value, QStringLiteral("lamp"));
            clickButton("OkBtn");
        });
        QCOMPARE(listRows(list), QStringList{QStringLiteral("Title|Contains|lamp")});
    }

private:
    // Types into a cell editor; the key checks run once each key event is done.
    static void typeInto(QWidget *editor, const QString &text)
    {
        QTest::keyClicks(editor, text);
        QCoreApplication::sendPostedEvents();
    }

    // Opens the editor with "Filters" and runs `steps` inside it; the editor is closed afterwards
    // whatever happened, so that a failed check cannot leave the test waiting.
    void runEditor(const std::function<void()> &steps)
    {
        // A timer, not a zero-time single shot: that one is a posted event, and the key checks
        // posted while it runs would wait until it returned.
        QTimer::singleShot(1, this, [&] {
            QVERIFY(m_editor->isVisible());
            steps();
            if (m_editor->isVisible())
                m_editor->reject();
        });
        QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("DataFiltersBtn")),
                          Qt::LeftButton);
    }

    void clickButton(const char *name)
    {
        auto *b = m_editor->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<TMainForm> m_form;
    TFilterForm *m_editor = nullptr;
    QTableView *m_list = nullptr;
    QStringList m_messages;
    bool m_answer = true;
};

QTEST_MAIN(FilterWindowTest)
#include "FilterWindowTest.moc"
