// The row commands in the main window on a real selection: the grid's context menu, Ctrl+C,
// the data "Clear" and the find bar under the grid.

#include "MainFrm.h"

#include "FindBar.h"
#include "GridView.h"
#include "ProductCells.h"
#include "UiColours.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tallyglass;

namespace {

// Product n: rank n, ID B00n, title "Title n" ("TITLE n" for n = 3), reviews "1n" as a link.
void addProduct(StringGrid &g, int n)
{
    testing_support::ProductCells::numbered(n)
        .title((n == 3 ? QStringLiteral("TITLE %1") : QStringLiteral("Title %1")).arg(n))
        .reviews(QStringLiteral("1%1").arg(n))
        .appendTo(g);
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

class RowCommandsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_form = std::make_unique<TMainForm>();
        m_asked.clear();
        m_opened.clear();
        m_yes = false;
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return m_yes;
        });
        m_form->host().setUrlOpener([this](const QUrl &url) { m_opened << url.toString(); });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_view = m_form->gridView();
        for (int n = 1; n <= 5; ++n)
            addProduct(m_form->dataGrid(), n);
    }
    void cleanup() { m_form.reset(); }

    // Ctrl-clicked cells in rows 2 and 4: copies, links, the search, then their deletion.
    void contextMenuActsOnTheSelectedRows()
    {
        click(1, product::Rank, Qt::NoModifier);
        click(3, product::Title, Qt::ControlModifier);
        click(1, product::Reviews, Qt::ControlModifier);
        QClipboard *clipboard = QGuiApplication::clipboard();

        trigger("Copyselecteditems1");
        // Each row's selected cells in column order.
        QCOMPARE(clipboard->text(), QStringLiteral("2\t12\t\r\nTitle 4\t\r\n"));
        clipboard->setText(QStringLiteral("other"));
        QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("2\t12\t\r\nTitle 4\t\r\n"));
        trigger("Copyselectedproductlinks1");
        QCOMPARE(clipboard->text(), QStringLiteral("http://www.amazon.com/dp/B002/?\r\nhttp://www.amazon.com/dp/B004/?\r\n"));
        trigger("Copyselectedreviewlinks1");
        QCOMPARE(clipboard->text(), QStringLiteral("http://www.amazon.com/product-reviews/B002\r\n"
                                                   "http://www.amazon.com/product-reviews/B004\r\n"));

        // The current cell is the last one clicked, in row 2.
        trigger("SearchGoogleforselectedproduct1");
        QCOMPARE(clipboard->text(), QStringLiteral("Title 2"));
        trigger("Googlekeywordtool1");
        QCOMPARE(m_opened, (QStringList{QStringLiteral("http://www.google.com/#q=Title 2"),
                                        QStringLiteral("https://adwords.google.com/select/KeywordToolExternal")}));

        trigger("MenuItem1");
        const StringGrid &g = m_form->dataGrid();
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE(g.cell(product::Rank, 2), QStringLiteral("3"));
        QCOMPARE(g.cell(product::Rank, 3), QStringLiteral("5"));
        QCOMPARE(m_view->model()->rowCount(), 3);
        QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text(), QStringLiteral("Total Items: 3"));

        // Every row: an empty table, which the next deletion and search report.
        m_view->selectAll();
        trigger("MenuItem1");
        QCOMPARE(g.rowCount(), 2);
        QVERIFY(g.cell(product::LinkMark, 1).isEmpty());
        QCOMPARE(m_asked, QStringList());
        click(0, product::Rank, Qt::NoModifier);
        trigger("MenuItem1");
        trigger("SearchGoogleforselectedproduct1");
        QCOMPARE(m_asked, (QStringList{QStringLiteral("warning: Table is empty."),
                                       QStringLiteral("warning: Table is empty.")}));
        QCOMPARE(g.rowCount(), 2);
    }

    // A filter hides two rows and the three shown are deleted: the hidden rows stay, the grid
    // shows its header alone, and Delete and the search say why they do nothing.
    void deletingEveryShownRowKeepsTheHiddenOnes()
    {
        StringGrid &g = m_form->dataGrid();
        g.setFilterTest([](const QString &cell, const QString &) { return cell.toInt() >= 4; });
        g.addFilter({product::Rank, QStringLiteral("x")});
        g.setFilterActive(true);
        QCOMPARE(g.rowCount(), 1 + 2);
        m_view->selectAll();
        trigger("MenuItem1");
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.hiddenRowCount(), 3);
        trigger("MenuItem1");
        trigger("SearchGoogleforselectedproduct1");
        const QString told = QStringLiteral("warning: No row is shown: the filters hide every row.");
        QCOMPARE(m_asked, (QStringList{told, told}));
        QVERIFY(m_opened.isEmpty());
        g.setFilterActive(false);
        QCOMPARE(g.rowCount(), 1 + 3);
        QCOMPARE(g.cell(product::Rank, 3), QStringLiteral("3"));
    }

    // "Clear" with a quick filter on: every product goes, hidden ones too, and the filter with
    // its check mark and header colour.
    void clearRemovesHiddenRowsAndTheFilter()
    {
        StringGrid &g = m_form->dataGrid();
        for (int n = 6; n <= 12; ++n)
            addProduct(g, n);
        QMenu *rankMenu = m_form->quickFilterMenu(0);
        m_form->GridPMCheckClick(rankMenu, 0, true); // "Less < 10"
        QCOMPARE(g.rowCount(), 1 + 9);
        QVERIFY(rankMenu->actions().at(0)->isChecked());
        QVERIFY(g.hasOwnFormat(product::Rank, 0));
        auto *clear = m_form->findChild<QPushButton *>(QStringLiteral("DataClearBtn"));

        QTest::mouseClick(clear, Qt::LeftButton); // answered No
        QCOMPARE(m_asked, QStringList{QStringLiteral("question: Clear all data?")});
        QCOMPARE(g.rowCount(), 1 + 9);

        m_yes = true;
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(m_asked.size(), 2);
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(g.hiddenRowCount(), 0);
        QVERIFY(!g.filterActive());
        QVERIFY(g.filters().isEmpty());
        QVERIFY(!rankMenu->actions().at(0)->isChecked());
        QVERIFY(!g.hasOwnFormat(product::Rank, 0) || g.cellColour(product::Rank, 0) == clNone);
        QVERIFY(g.cell(product::LinkMark, 1).isEmpty());
        QCOMPARE(g.cell(product::Rank, 0), QStringLiteral("Rank"));
        g.setFilterActive(true);
        QCOMPARE(g.rowCount(), 2); // nothing was left behind to come back

        // No data: nothing is asked.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(m_asked.size(), 2);
    }

    void findBarSearchesTheShownTexts()
    {
        auto *bar = m_form->findBar();
        auto *find = m_form->findChild<QPushButton *>(QStringLiteral("DataFindBtn"));
        QVERIFY(bar->isHidden());
        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->geometry().top() >= m_view->geometry().bottom()); // under the grid

        auto *next = bar->findChild<QPushButton *>(QStringLiteral("FindNextBtn"));
        auto *previous = bar->findChild<QPushButton *>(QStringLiteral("FindPreviousBtn"));
        auto *highlight = bar->findChild<QCheckBox *>(QStringLiteral("FindHighlightCB"));
        auto *matchCase = bar->findChild<QCheckBox *>(QStringLiteral("FindMatchCaseCB"));
        auto *close = bar->findChild<QToolButton *>(QStringLiteral("FindCloseBtn"));
        QCOMPARE(next->text(), QStringLiteral("Find &next"));
        QCOMPARE(next->toolTip(), QStringLiteral("Find next occurence"));
        QCOMPARE(previous->text(), QStringLiteral("Find &previous"));
        QCOMPARE(previous->toolTip(), QStringLiteral("Find previous occurence"));
        QCOMPARE(highlight->text(), QStringLiteral("Highlight"));
        QCOMPARE(highlight->toolTip(), QStringLiteral("Highlight occurences"));
        QCOMPARE(matchCase->text(), QStringLiteral("Match case"));
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        const QImage look = bar->grab().toImage();
        QVERIFY(near(look.pixelColor(look.width() - 2, 0), findBarFrom));
        QVERIFY(near(look.pixelColor(look.width() - 2, look.height() - 1), findBarTo));

        // Enter, the buttons, F3 and Shift+F3; letter case ignored until "Match case".
        QTest::keyClicks(bar->searchBox(), QStringLiteral("Title"));
        QTest::keyClick(bar->searchBox(), Qt::Key_Return);
        QCOMPARE(currentRow(), 1);
        QCOMPARE(m_view->currentIndex().column(), int(product::Title));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(currentRow(), 2);
        QTest::keyClick(m_form.get(), Qt::Key_F3);
        QCOMPARE(currentRow(), 3);
        QTest::keyClick(m_form.get(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(currentRow(), 2);
        matchCase->setChecked(true);
        QTest::mouseClick(next, Qt::LeftButton); // skips "TITLE 3"
        QCOMPARE(currentRow(), 4);
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton); // past the end to the first
        QCOMPARE(currentRow(), 1);
        QTest::mouseClick(previous, Qt::LeftButton); // before the start to the last
        QCOMPARE(currentRow(), 5);

        // Text that occurs nowhere: the selection stays, the box says so.
        const QColor base = bar->searchBox()->palette().color(QPalette::Base);
        bar->searchBox()->setText(QStringLiteral("nowhere"));
        QVERIFY(!bar->findNext());
        QCOMPARE(currentRow(), 5);
        QVERIFY(bar->searchBox()->palette().color(QPalette::Base) != base);

        // "Highlight" marks every occurrence, and only while the bar is open.
        bar->searchBox()->setText(QStringLiteral("Title 4"));
        m_view->clearSelection();
        highlight->setChecked(true);
        QVERIFY(near(cellColour(3, product::Title), findHighlight));
        QVERIFY(!near(cellColour(1, product::Title), findHighlight));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(bar->isHidden());
        QVERIFY(!near(cellColour(3, product::Title), findHighlight));

        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(bar->isVisible());
        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(bar->isHidden());

        // Esc closes the bar from its search box and from its buttons, and the focus goes back
        // to the grid.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        for (QWidget *w : {static_cast<QWidget *>(bar->searchBox()), static_cast<QWidget *>(next)}) {
            QTest::mouseClick(find, Qt::LeftButton);
            QVERIFY(bar->isVisible());
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY2(bar->isHidden(), qPrintable(w->objectName()));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_view));
        }
    }

    // Without a web browser a link is not lost: the message names it and it is on the clipboard.
    void linkWithoutBrowserGoesToTheClipboard()
    {
        QStringList tried;
        m_form->host().setUrlOpener([&tried](const QUrl &url) {
            tried << url.toString(QUrl::FullyEncoded);
            return false;
        });
        click(1, product::Title, Qt::NoModifier);
        trigger("SearchGoogleforselectedproduct1");
        const QString search = QStringLiteral("http://www.google.com/#q=Title%202");
        QCOMPARE(tried, QStringList{search});
        QCOMPARE(QGuiApplication::clipboard()->text(), search);
        QCOMPARE(m_asked, QStringList{QStringLiteral("warning: ") + WindowHost::noBrowserMessage(search)});
        QVERIFY(m_asked.first().contains(search));

        // A link in a cell as well.
        m_asked.clear();
        Q_EMIT m_view->linkClicked(QStringLiteral("http://www.amazon.com/dp/B001/?"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.amazon.com/dp/B001/?"));
        QCOMPARE(m_asked.size(), 1);
    }

    // Tab leaves the grid for the next control instead of moving between its cells.
    void tabLeavesTheGrid()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        click(1, product::Rank, Qt::NoModifier);
        m_view->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_view));
        QTest::keyClick(m_view, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != m_view);
        QCOMPARE(m_view->currentIndex().column(), int(product::Rank));
        m_view->setFocus();
        QTest::keyClick(m_view, Qt::Key_Right);
        QCOMPARE(m_view->currentIndex().column(), int(product::Rank) + 1);
    }

private:
    void click(int modelRow, int col, Qt::KeyboardModifiers modifiers)
    {
        const QRect cell = m_view->visualRect(m_view->model()->index(modelRow, col));
        // Left of any link text, so that a link cell is selected without opening.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, modifiers, QPoint(cell.right() - 2, cell.center().y()));
    }
    void trigger(const char *name)
    {
        auto *action = m_form->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action && action->isEnabled(), name);
        action->trigger();
    }
    int currentRow() const { return m_view->currentIndex().row() + 1; }
    QColor cellColour(int modelRow, int col)
    {
        const QRect cell = m_view->visualRect(m_view->model()->index(modelRow, col));
        const QImage image = m_view->viewport()->grab().toImage();
        return image.pixelColor(cell.right() - 2, cell.top() + 2);
    }

    std::unique_ptr<TMainForm> m_form;
    GridView *m_view = nullptr;
    QStringList m_asked;
    QStringList m_opened;
    bool m_yes = false;
};

QTEST_MAIN(RowCommandsWindowTest)
#include "RowCommandsWindowTest.moc"
