/*
 * Checks StringGrid, a table of string cells addressed as column then row, with row 0 as header.
 * It also keeps column widths, row heights and cell colours, and a filter that hides data rows
 * without deleting them. Observers hear begin and end pairs around each change. While a filter is
 * on, rowCount and cell see only the visible rows, and edits made meanwhile still count once it is
 * switched off. Bulk loads and appends report one reset or one insertion, and a copy notifies none
 * of the original's observers.
 */
#include "StringGrid.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tallyglass;

namespace {

// A grid with a header row and data rows whose column 0 holds "r1", "r2", ...
StringGrid numberedGrid(int dataRows)
{
    // The grid has 3 columns plus a header row. Column 1 holds r % 3, so six rows give 1 2 0 1 2
    // 0, which the sort and filter tests rely on.
    StringGrid g(3, dataRows + 1);
    g.setCell(0, 0, QStringLiteral("Name"));
    for (int r = 1; r <= dataRows; ++r) {
        g.setCell(0, r, QStringLiteral("r%1").arg(r));
        g.setCell(1, r, QString::number(r % 3));
    }
    return g;
}

// The loop runs from row 1 up to rowCount, so it lists only the visible data rows while a filter
// is on.
QStringList column0(const StringGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(0, r);
    return out;
}

// Records the order of notifications, so a view adapter can rely on begin/end pairs.
struct RecordingObserver : GridObserver
{
    // Each override appends one entry. A range gives the first and last row inclusive: growing a
    // two-row grid to four rows logs "ins 2-3".
    QStringList log;
    void gridAboutToReset() override { log << QStringLiteral("aboutToReset"); }
    void gridReset() override { log << QStringLiteral("reset"); }
    void rowsAboutToBeInserted(int f, int l) override { log << QStringLiteral("ins %1-%2").arg(f).arg(l); }
    void rowsInserted() override { log << QStringLiteral("inserted"); }
    void rowsAboutToBeRemoved(int f, int l) override { log << QStringLiteral("rem %1-%2").arg(f).arg(l); }
    void rowsRemoved() override { log << QStringLiteral("removed"); }
    void cellChanged(int c, int r) override { log << QStringLiteral("cell %1,%2").arg(c).arg(r); }
};

} // namespace

TEST(StringGrid, CellsCountsAndBounds)
{
    StringGrid g(2, 3);
    EXPECT_EQ(g.colCount(), 2);
    EXPECT_EQ(g.rowCount(), 3);
    g.setCell(1, 2, QStringLiteral("x"));
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("x"));
    // Out-of-range reads are empty and writes ignored: nothing grows behind the caller's back.
    g.setCell(5, 5, QStringLiteral("y"));
    EXPECT_EQ(g.cell(5, 5), QString());
    EXPECT_EQ(g.cell(-1, 0), QString());
    EXPECT_EQ(g.rowCount(), 3);

    // Growing keeps existing cells and gives new columns defaultColWidth. Shrinking to one column
    // drops column 1, so reading it then falls out of range.
    g.setColCount(4);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("x"));
    EXPECT_EQ(g.colWidth(3), StringGrid::defaultColWidth);
    g.setColCount(1);
    EXPECT_EQ(g.cell(1, 2), QString());
    g.setRowCount(1);
    EXPECT_EQ(g.rowCount(), 1);
    // A negative row count is clamped to 0.
    g.setRowCount(-4);
    EXPECT_EQ(g.rowCount(), 0);
}

TEST(StringGrid, ClearColumnAndClearCells)
{
    StringGrid g = numberedGrid(3);
    g.setCellColour(1, 0, rgb(255, 128, 64));
    // clearColumn empties the texts only. clearCells later empties texts and formatting but keeps
    // all 4 rows.
    g.clearColumn(1);
    EXPECT_EQ(g.cell(1, 2), QString());
    EXPECT_EQ(g.cell(0, 2), QStringLiteral("r2"));
    EXPECT_TRUE(g.hasOwnFormat(1, 0)); // emptying a column keeps formatting
    g.clearCells();
    EXPECT_EQ(g.cell(0, 0), QString());
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_FALSE(g.hasOwnFormat(1, 0));
}

TEST(StringGrid, WidthsHeightsAndColours)
{
    StringGrid g(3, 2);
    g.setColWidth(1, 40);
    // A negative width is stored as 0.
    g.setColWidth(2, -5);
    EXPECT_EQ(g.colWidth(1), 40);
    EXPECT_EQ(g.colWidth(2), 0);
    g.setRowHeight(1, 30);
    EXPECT_EQ(g.rowHeight(1), 30);
    EXPECT_EQ(g.rowHeight(0), StringGrid::defaultRowHeight);

    EXPECT_FALSE(g.hasOwnFormat(2, 0));
    EXPECT_EQ(g.cellColour(2, 0), clNone);
    g.setCellColour(2, 0, clNone); // clearing a colour still gives the cell formatting
    EXPECT_TRUE(g.hasOwnFormat(2, 0));
    g.setCellColour(2, 0, rgb(1, 2, 3));
    // The colour packs red into the low byte: rgb(1, 2, 3) is 1 + 512 + 196608 = 197121.
    EXPECT_EQ(g.cellColour(2, 0), 1 + 2 * 256 + 3 * 65536);

    // sortHighlight is a list of colours, all clNone at first. setSortHighlight sets every entry;
    // rgb(255, 128, 64) is 255 + 32768 + 4194304 = 4227327.
    EXPECT_EQ(g.sortHighlight()[0], clNone);
    g.setSortHighlight(rgb(255, 128, 64));
    for (int c : g.sortHighlight())
        EXPECT_EQ(c, 4227327);
}

TEST(StringGrid, RowsMoveWithTheirFormattingAndHeight)
{
    StringGrid g = numberedGrid(3);
    g.setRowHeight(3, 40);
    g.setCellColour(0, 3, 7);
    // insertRow(1) puts an empty row at 1 and moves the others down with their height and colours,
    // so row 3's height 40 and colour 7 end up on row 4.
    g.insertRow(1);
    EXPECT_EQ(column0(g), (QStringList{QString(), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
    EXPECT_EQ(g.rowHeight(4), 40);
    EXPECT_EQ(g.cellColour(0, 4), 7);
    g.removeRow(1);
    // Removing a row that is not there is ignored.
    g.removeRow(99);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}));
    // addRow appends an empty row: 4 rows become 5.
    g.addRow();
    EXPECT_EQ(g.rowCount(), 5);
    EXPECT_EQ(g.cell(0, 4), QString());
}

TEST(StringGrid, SortIsStableAndKeepsFixedRows)
{
    StringGrid g = numberedGrid(6); // column 1: 1 2 0 1 2 0
    // The comparison receives row indices and only rows from 1 on are sorted. The sort is stable,
    // so the two 0s keep their order: r3 before r6.
    g.sortDataRows([&](int a, int b) { return g.cell(1, a) < g.cell(1, b); });
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("Name"));
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r3"), QStringLiteral("r6"), QStringLiteral("r1"),
                                      QStringLiteral("r4"), QStringLiteral("r2"), QStringLiteral("r5")}));
}

TEST(StringGrid, FilterHidesRowsWithoutDeletingThem)
{
    StringGrid g = numberedGrid(6); // column 1: 1 2 0 1 2 0
    // The test returns true to keep a row. Each filter entry is a column and a condition.
    g.setFilterTest([](const QString &cell, const QString &cond) { return cell != cond; });
    g.addFilter({1, QStringLiteral("0")});

    g.setFilterActive(true);
    // Seven rows minus the two hidden ones give 5.
    EXPECT_EQ(g.rowCount(), 5); // two rows hidden, not counted
    EXPECT_EQ(g.hiddenRowCount(), 2);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r4"),
                                      QStringLiteral("r5")}));

    // Entries combine with AND; switching on again re-tests from the full set.
    g.addFilter({1, QStringLiteral("2")});
    g.setFilterActive(true);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r4")}));

    // Switching off brings the hidden rows back in their original order.
    g.setFilterActive(false);
    EXPECT_EQ(g.hiddenRowCount(), 0);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                                      QStringLiteral("r4"), QStringLiteral("r5"), QStringLiteral("r6")}));
}

TEST(StringGrid, FilterCanHideEveryDataRowButNeverTheHeader)
{
    StringGrid g = numberedGrid(2);
    g.setFilterTest([](const QString &, const QString &) { return false; });
    g.addFilter({0, QStringLiteral("x")});
    // An always-false test hides both data rows, but row 0 is never tested and stays.
    g.setFilterActive(true);
    EXPECT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.cell(0, 0), QStringLiteral("Name"));
    g.clearFilters();
    g.setFilterActive(false);
    // Clearing the entries and switching off shows all three rows again.
    EXPECT_EQ(g.rowCount(), 3);
}

// A compiled condition is read once per switch-on, not once per row, and replaces the plain test.
TEST(StringGrid, FilterCompilerReadsEachConditionOncePerPass)
{
    StringGrid g = numberedGrid(6); // column 1: 1 2 0 1 2 0
    g.setFilterTest([](const QString &, const QString &) { return false; });
    int compiled = 0;
    // One predicate is built for each condition. Both entries are on column 1, so six rows still
    // cost only two compilations, and r1 and r4 survive.
    g.setFilterCompiler([&compiled](const QString &condition) -> FilterPredicate {
        ++compiled;
        return [condition](const QString &cell) { return cell != condition; };
    });
    g.addFilter({1, QStringLiteral("0")});
    g.addFilter({1, QStringLiteral("2")});
    g.setFilterActive(true);
    EXPECT_EQ(compiled, 2);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r4")}));
    g.setFilterActive(false);
    EXPECT_EQ(compiled, 2); // switching off tests nothing
}

// A row added while filtered is visible and untested, and rows deleted while filtered stay gone.
// The hidden r3 returns ahead of r4 among the rows that are left.
TEST(StringGrid, HiddenRowsReturnAfterRowsWereDeletedMeanwhile)
{
    StringGrid g = numberedGrid(4); // column 1: 1 2 0 1
    g.setFilterTest([](const QString &cell, const QString &) { return cell != QStringLiteral("0"); });
    // The condition is empty, since the test looks only at the cell.
    g.addFilter({1, QString()});
    g.setFilterActive(true); // hides r3
    g.addRow();              // appended while filtered: present, untested
    g.setCell(0, 4, QStringLiteral("r5"));
    g.removeRow(1);          // r1 deleted while filtered
    g.removeRow(1);          // r2 deleted
    g.setFilterActive(false);
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r5")}));
}

TEST(StringGrid, ObserverSeesBalancedNotifications)
{
    StringGrid g(2, 2);
    RecordingObserver obs, second;
    g.addObserver(&obs);
    g.addObserver(&second);
    g.addRow();
    g.setCell(1, 2, QStringLiteral("x"));
    g.removeRow(2);
    g.setRowCount(4);
    // Switching the filter on is reported as one reset pair, not as row removals, even with no
    // filter entries.
    g.setFilterActive(true);
    EXPECT_EQ(obs.log, (QStringList{QStringLiteral("ins 2-2"), QStringLiteral("inserted"),
                                    QStringLiteral("cell 1,2"), QStringLiteral("rem 2-2"),
                                    QStringLiteral("removed"), QStringLiteral("ins 2-3"),
                                    QStringLiteral("inserted"), QStringLiteral("aboutToReset"),
                                    QStringLiteral("reset")}));
    EXPECT_EQ(second.log, obs.log);
    g.removeObserver(&second);
    // The copy has no observers, so of the two addRow calls only g's reaches obs. That adds the
    // two entries second no longer gets.
    const StringGrid copy = g; // a copy tells nobody
    StringGrid(copy).addRow();
    g.addRow();
    EXPECT_EQ(second.log.size(), obs.log.size() - 2);
    // obs is removed before it is destroyed at the end of the test.
    g.removeObserver(&obs);
}

// Loading and appending a file change many rows at once: a view hears one reset or one
// insertion, not a notification per cell.
TEST(StringGrid, TakingContentAndAppendingRowsNotifyOnce)
{
    // The filter hides r2 before the observer is attached, so none of this setup reaches its log.
    StringGrid g = numberedGrid(4);
    g.setFilterTest([](const QString &text, const QString &) { return text != u"r2"; });
    g.addFilter({0, QStringLiteral("x")});
    g.setFilterActive(true);
    RecordingObserver obs;
    g.addObserver(&obs);

    StringGrid source(2, 3);
    source.setCell(0, 1, QStringLiteral("s1"));
    source.setCell(1, 2, QStringLiteral("s2"));
    source.setColWidth(1, 99);
    // appendRowsFrom copies source rows from row 1 on, leaving out its header. The four visible
    // rows fill 0 to 3, so the two new rows become 4 and 5 and are reported as one insertion. The
    // source has two columns, so the third column is padded empty.
    g.appendRowsFrom(source, 1);
    EXPECT_EQ(obs.log, (QStringList{QStringLiteral("ins 4-5"), QStringLiteral("inserted")}));
    EXPECT_EQ(column0(g), (QStringList{QStringLiteral("r1"), QStringLiteral("r3"), QStringLiteral("r4"),
                                       QStringLiteral("s1"), QString()}));
    EXPECT_EQ(g.cell(1, 5), QStringLiteral("s2"));
    EXPECT_EQ(g.cell(2, 5), QString()); // padded to this grid's columns
    g.setFilterActive(false);
    // r2 returns at row 2 and the appended rows follow: 1 header + 4 + 2 = 7.
    EXPECT_EQ(g.rowCount(), 7); // the hidden row came back, before the appended ones
    EXPECT_EQ(g.cell(0, 2), QStringLiteral("r2"));

    obs.log.clear();
    // Turning the filter on again would hide r2, so the log is cleared afterwards and shows only
    // takeContent's notices.
    g.setFilterActive(true);
    obs.log.clear();
    // Moving source in replaces columns, widths and cells and drops the hidden rows, while the
    // filter stays on. The grid sends one reset pair, and source is left with no rows.
    g.takeContent(std::move(source));
    EXPECT_EQ(obs.log, (QStringList{QStringLiteral("aboutToReset"), QStringLiteral("reset")}));
    EXPECT_EQ(g.colCount(), 2);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.hiddenRowCount(), 0); // hidden rows went with the rest
    EXPECT_EQ(g.colWidth(1), 99);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("s2"));
    EXPECT_TRUE(g.filterActive());
    EXPECT_EQ(source.rowCount(), 0);
    g.removeObserver(&obs);
}
