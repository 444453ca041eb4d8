// The main window's regions and its results grid on screen: links, item count, sorting by a
// header click, right-click selection, the context menu's width commands and the width ratios
// on resizing.

#include "GridHeader.h"
#include "GridModel.h"
#include "GridView.h"
#include "MainFrm.h"
#include "ProductCells.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tallyglass;

namespace {

// Appends one product row to the grid through the ProductCells builder, with the given rank, id
// and Reviews cell, the title "Title <rank>" and a list price of "NA". The first call fills grid
// row 1, which the view shows as model row 0, so view row = grid row - 1.
void addProduct(StringGrid &g, const QString &rank, const QString &id, const QString &reviews)
{
    testing_support::ProductCells().product(id).rank(rank).title(QStringLiteral("Title ") + rank)
        .listPrice(QStringLiteral("NA")).set(product::Reviews, reviews).appendTo(g);
}

// Gives a cell's centre in viewport coordinates, because visualRect is relative to the viewport;
// that is why every click that uses it is sent to m_view->viewport() and not to the view.
QPoint cellCentre(GridView *view, int row, int col)
{
    return view->visualRect(view->model()->index(row, col)).center();
}

} // namespace

// Each test gets a new, shown TMainForm. Its URL opener only records addresses in m_opened, so
// link clicks can be counted without anything really opening.
class MainFormGridTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The wait for exposure comes before any geometry check, because visualRect, section positions
    // and widths only have real values once the window is laid out on screen.
    void init()
    {
        m_form = std::make_unique<TMainForm>();
        // Cleared before the opener is installed, so each test counts only the links it opened.
        m_opened.clear();
        m_form->host().setUrlOpener([this](const QUrl &u) { m_opened << u.toString(); });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_view = m_form->gridView();
    }
    void cleanup() { m_form.reset(); }

    // Each region must start at or below the previous one's bottom. lastBottom starts at -1 so the
    // first region may sit at y = 0, and because QRect::bottom() is top + height - 1, regions that
    // touch still pass.
    void regionsStackTopToBottom()
    {
        const QStringList names{QStringLiteral("MainRibbon"), QStringLiteral("Panel2"),
                                QStringLiteral("DataPanel"), QStringLiteral("Panel3"),
                                QStringLiteral("MainStatusBar")};
        int lastBottom = -1;
        for (const QString &name : names) {
            auto *w = m_form->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            const QRect r(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
            QVERIFY2(r.top() >= lastBottom, qPrintable(name));
            lastBottom = r.bottom();
        }
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("MainRibbon"))->height(), 101);
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("Panel2"))->height(), 124);
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("Panel3"))->height(), 43);
        QCOMPARE(m_form->findChild<QWidget *>(QStringLiteral("MainStatusBar"))->height(), 24);
        QCOMPARE(m_form->minimumSize(), QSize(784, 562));
        QVERIFY(m_form->windowTitle().startsWith(QStringLiteral("Tallyglass - v")));
        QVERIFY(m_form->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->isHidden());
        auto *abortBtn = m_form->findChild<QToolButton *>(QStringLiteral("AbortBtn"));
        QVERIFY(abortBtn && !abortBtn->isEnabled());
        QCOMPARE(m_form->findChild<QTabWidget *>(QStringLiteral("Step2PageControl"))->tabText(0),
                 QStringLiteral("Step 2 - Quick Select"));
        // The grid fills the client width less its margins: 58 px for each computed column.
        QCOMPARE(m_view->width(), 784 - 16);
        QCOMPARE(m_form->dataGrid().colWidth(product::Comm), 58);
    }

    // Even with no products the model reports one row, a blank data row, while the status label
    // counts zero items; the link column stays hidden.
    void emptyGridShowsZeroAndHidesLinkColumn()
    {
        auto *count = m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        QCOMPARE(count->text(), QStringLiteral("Total Items: 0"));
        QCOMPARE(m_view->model()->rowCount(), 1);
        QVERIFY(m_view->isColumnHidden(product::LinkMark));
        QCOMPARE(m_view->horizontalHeader()->sectionSize(product::Title), 100);
    }

    void linksOpenOnlyWebAddressesAndCountFollowsRows()
    {
        StringGrid &g = m_form->dataGrid();
        addProduct(g, QStringLiteral("1"), QStringLiteral("B001"),
                   QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/B001\">17</a>"));
        addProduct(g, QStringLiteral("2"), QStringLiteral("B002"), QStringLiteral("NA"));
        // A page could put any address into a cell; only http and https ever open.
        g.setCell(product::Reviews, 2, QStringLiteral("<a href=\"file:///etc/passwd\">3</a>"));
        auto *count = m_form->findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        QCOMPARE(count->text(), QStringLiteral("Total Items: 2"));

        // Shown text is the link text, not the markup.
        QCOMPARE(m_view->model()->index(0, product::ProductId).data().toString(),
                 QStringLiteral("B001"));

        // linkRectAt gives only the rectangle of the link text inside the cell. The click lands on
        // its centre, and the opened address comes from the cell's markup, not from the shown text
        // "B001".
        const QRect link = m_view->linkRectAt(m_view->model()->index(0, product::ProductId));
        QVERIFY(!link.isEmpty());
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, link.center());
        QCOMPARE(m_opened, QStringList{QStringLiteral("http://www.amazon.com/dp/B001/?")});

        // A click beside the link text selects without opening.
        const QRect cell = m_view->visualRect(m_view->model()->index(0, product::ProductId));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          QPoint(cell.right() - 2, cell.center().y()));
        QCOMPARE(m_opened.size(), 1);

        // The file: link still has a text rectangle, so the click reaches the link handling; the
        // count staying at 1 shows the scheme check stops it.
        const QRect bad = m_view->linkRectAt(m_view->model()->index(1, product::Reviews));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, bad.center());
        QCOMPARE(m_opened.size(), 1);
        // A plain "NA" cell is no link.
        QVERIFY(m_view->linkRectAt(m_view->model()->index(1, product::ListPrice)).isEmpty());
    }

    // Ranks 9, 10 and 2 show that the sort compares numbers. The first descending click puts "10"
    // first, where a text sort would put "9" first. The second click reverses the order and puts
    // "2" first.
    void headerClickSortsAndColumnZeroDoesNot()
    {
        StringGrid &g = m_form->dataGrid();
        addProduct(g, QStringLiteral("9"), QStringLiteral("B009"), QStringLiteral("NA"));
        addProduct(g, QStringLiteral("10"), QStringLiteral("B010"), QStringLiteral("NA"));
        addProduct(g, QStringLiteral("2"), QStringLiteral("B002"), QStringLiteral("NA"));
        auto *header = m_view->gridHeader();

        // The x is 5 px into the Rank section, away from the drop-down button that the later click
        // aims at.
        const int x = header->sectionViewportPosition(product::Rank) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(g.cell(product::Rank, 1), QStringLiteral("10")); // first sort descending
        QCOMPARE(header->sortIndicatorSection(), int(product::Rank));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(g.cell(product::Rank, 1), QStringLiteral("2"));

        // The drop-down button belongs to the quick filters: no sorting there.
        QSignalSpy dropDowns(header, &GridHeader::dropDownClicked);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          header->dropDownRect(product::Rank).center());
        QCOMPARE(dropDowns.size(), 1);
        QCOMPARE(dropDowns.at(0).at(0).toInt(), int(product::Rank));
        QCOMPARE(g.cell(product::Rank, 1), QStringLiteral("2"));

        // Column 0 refuses sorting. Calling the click handler directly leaves both the row order
        // and the indicator on Rank.
        QVERIFY(!m_form->DataGridCanSort(0));
        m_form->DataGridHeaderClick(0);
        QCOMPARE(g.cell(product::Rank, 1), QStringLiteral("2"));
        QCOMPARE(header->sortIndicatorSection(), int(product::Rank));
    }

    // A right click on an unselected cell replaces the selection with that one cell; the size
    // check of 1 proves nothing else stays selected.
    void rightClickSelectsCellUnlessInSelection()
    {
        StringGrid &g = m_form->dataGrid();
        for (int i = 1; i <= 3; ++i)
            addProduct(g, QString::number(i), QStringLiteral("B00%1").arg(i), QStringLiteral("NA"));
        auto *sel = m_view->selectionModel();
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {},
                          cellCentre(m_view, 2, product::Title));
        QVERIFY(sel->isSelected(m_view->model()->index(2, product::Title)));
        QCOMPARE(sel->selectedIndexes().size(), 1);

        // Ctrl adds separate cells; a right click inside the selection keeps it.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          cellCentre(m_view, 0, product::Rank));
        QCOMPARE(sel->selectedIndexes().size(), 2);
        QTest::mouseClick(m_view->viewport(), Qt::RightButton, {},
                          cellCentre(m_view, 0, product::Rank));
        QCOMPARE(sel->selectedIndexes().size(), 2);
    }

    // Separators are written as "-" so the comparison also fixes where the menu groups split.
    // Auto-resizing starts checked.
    void contextMenuHoldsItsItemsInOrder()
    {
        auto *menu = m_form->findChild<QMenu *>(QStringLiteral("GridPopup"));
        QVERIFY(menu);
        QStringList captions;
        for (QAction *a : menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{
                               QStringLiteral("Copy selected items"),
                               QStringLiteral("Copy selected product links"),
                               QStringLiteral("Copy selected review links"), QStringLiteral("-"),
                               QStringLiteral("Search Google"), QStringLiteral("Google keyword tool"),
                               QStringLiteral("-"), QStringLiteral("Delete selected row(s)"),
                               QStringLiteral("-"), QStringLiteral("Reset column widths"),
                               QStringLiteral("Column auto-resizing"), QStringLiteral("-"),
                               QStringLiteral("Changes")}));
        auto *autoResize = m_form->findChild<QAction *>(QStringLiteral("ColAutoResizeMI"));
        QVERIFY(autoResize->isCheckable() && autoResize->isChecked());
    }

    // While auto-resizing is on, a wider window scales each width by the same ratio. For example,
    // a Title of 100 in a 768 px view that grows to 968 becomes round(100 * 968 / 768) = 126. The
    // tolerance of 1 allows for rounding.
    void widthsFollowResizeOnlyWhileAutoResizing()
    {
        StringGrid &g = m_form->dataGrid();
        addProduct(g, QStringLiteral("1"), QStringLiteral("B001"), QStringLiteral("NA"));
        const int before = m_view->width();
        const int titleBefore = g.colWidth(product::Title);

        m_form->resize(m_form->width() + 200, m_form->height());
        // QTRY_COMPARE runs the event loop until the layout has passed the new window width on to
        // the view.
        QTRY_COMPARE(m_view->width(), before + 200);
        const int expected = qRound(double(titleBefore) * (before + 200) / before);
        QVERIFY(qAbs(g.colWidth(product::Title) - expected) <= 1);
        // The header's section must match the grid's stored width, so the scaling is applied to
        // both.
        QCOMPARE(m_view->horizontalHeader()->sectionSize(product::Title), g.colWidth(product::Title));

        // Unticked: widths stay as they are.
        m_form->ColAutoResizeMIClick();
        QVERIFY(!m_form->columnAutoResizing());
        const int titleNow = g.colWidth(product::Title);
        m_form->resize(m_form->width() + 150, m_form->height());
        QTRY_COMPARE(m_view->width(), before + 350);
        QCOMPARE(g.colWidth(product::Title), titleNow);

        // "Reset column widths" restores the initial widths and keeps the rows.
        m_form->findChild<QAction *>(QStringLiteral("Resetcolumnwidths1"))->trigger();
        QCOMPARE(g.colWidth(product::Title), 100);
        // After the reset Rating is (view width - 298) / 8 with integer division. For example, a
        // 1118 px view gives 820 / 8 = 102.
        QCOMPARE(g.colWidth(product::Rating), (before + 350 - 298) / 8);
        QCOMPARE(m_view->horizontalHeader()->sectionSize(product::Rating), g.colWidth(product::Rating));
        QCOMPARE(g.cell(product::Rank, 1), QStringLiteral("1"));
    }

    // Named (&amp;, &lt;), decimal (&#8211;) and hex (&#x263A;) references are decoded. An unknown
    // name, &#0; and an empty "&;" stay as written, and so does a lone "&".
    void cellsShowTextWithoutMarkup_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://x/\">B00</a>") << QStringLiteral("B00");
        QTest::newRow("references") << QStringLiteral("Salt &amp; Pepper &#8211; &#x263A; &lt;3")
                                    << QStringLiteral("Salt & Pepper \u2013 \u263A <3");
        QTest::newRow("not references") << QStringLiteral("A & B &unknown; &#0; &;")
                                        << QStringLiteral("A & B &unknown; &#0; &;");
    }
    void cellsShowTextWithoutMarkup()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        QCOMPARE(GridModel::displayText(cell), shown);
    }

    // Dragging a header section to a new size must write that size back into the grid's column
    // widths.
    void draggedWidthBecomesGridWidth()
    {
        m_view->horizontalHeader()->resizeSection(product::Category, 123);
        QCOMPARE(m_form->dataGrid().colWidth(product::Category), 123);
    }

private:
    // The form owns the view and the grid. Both are replaced for each test in init and freed in
    // cleanup.
    std::unique_ptr<TMainForm> m_form;
    // Points into m_form and is set again in init, so it is valid only while that form lives.
    GridView *m_view = nullptr;
    // Every address the form asked to open, in order, for the current test.
    QStringList m_opened;
};

// Runs each private slot as a test, with init before and cleanup after each one; data slots give
// each listed row its own run.
QTEST_MAIN(MainFormGridTest)
#include "MainFormGridTest.moc"
