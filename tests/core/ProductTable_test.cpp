/*
 * Checks the product results table against a grid: the FULL and COLS resets that shape it, the
 * width rule for the trailing columns, the item count, capturing and reapplying column width
 * ratios, header-click sorting, and the column description table. Each fixture owns a grid and a
 * table bound to it, and every test starts from a FULL reset at width 768, so rows added
 * afterwards land from row 1. Products go in through a cell builder, as extracted ones do. Sorted
 * order is then read back through the Rank column or the sorted column itself.
 */
#include "ProductCells.h"
#include "ProductTable.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tallyglass;
using testing_support::ProductCells;
namespace col = product;

namespace {

// Builds a Reviews cell as a link whose text is the review count, so sorting has to read the count
// out of the markup; the count fills both places where the template uses it.
QString reviewsCell(const QString &count)
{
    return QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/B0%1\">%1</a>").arg(count);
}

// Adds a product the way the extractor does: into row 1 of an empty grid, else a new row.
void addProduct(StringGrid &g, const QString &rank, const QString &title, const QString &listPrice,
                const QString &reviews)
{
    // The link mark is the rank with B0 in front, so each test product gets a distinct mark that
    // matches its rank.
    ProductCells().linkMark(QStringLiteral("B0") + rank).rank(rank).title(title).listPrice(listPrice)
        .set(col::Reviews, reviews).appendTo(g);
}

// Reads column c from row 1 down and skips the header row; on a freshly reset grid it gives one
// empty string for the single blank row.
QStringList column(const StringGrid &g, int c)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(c, r);
    return out;
}

class ProductTableTest : public ::testing::Test
{
protected:
    // Declared before the table because members are built in declaration order, so the grid
    // already exists when the table binds to it.
    StringGrid grid;
    ProductTable table{grid};
    // Every test begins with a full reset at width 768, which gives each computed column a width
    // of 58.
    void SetUp() override { table.SetDataGrid(QStringLiteral("FULL"), 768); }
};

} // namespace

TEST_F(ProductTableTest, FullResetShapesAnEmptyGrid)
{
    // A full reset leaves 13 columns, the header row plus one blank data row, and only the header
    // row fixed.
    EXPECT_EQ(grid.colCount(), 13);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.fixedCols(), 0);
    EXPECT_EQ(column(grid, 0), QStringList{QString()});
    QStringList headers;
    for (int c = 0; c < 13; ++c)
        headers << grid.cell(c, 0);
    EXPECT_EQ(headers, ProductTable::headerTexts());
    EXPECT_EQ(headers[9], QStringLiteral("Savings %"));
    // The link mark is hidden at 0, the leading columns have fixed widths, and the eight trailing
    // columns share the computed width: (768 - 298) / 8 = 58.75, cut to 58.
    const int expected[] = {0, 40, 70, 70, 100, 58, 58, 58, 58, 58, 58, 58, 58};
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(grid.colWidth(c), expected[c]) << c;

    // The single blank row counts as no data, so the count reads zero and asks for the other
    // panels to be cleared.
    EXPECT_FALSE(ProductTable::holdsData(grid));
    const auto count = ProductTable::itemCount(grid);
    EXPECT_EQ(count.text, QStringLiteral("Total Items: 0"));
    EXPECT_TRUE(count.clearOtherPanels);
}

TEST_F(ProductTableTest, FullResetEmptiesRowsFormattingAndHiddenRows)
{
    addProduct(grid, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("5"), QStringLiteral("NA"));
    addProduct(grid, QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("6"), QStringLiteral("NA"));
    // Gives the Rank header a colour of its own and hides row B through an active filter, so the
    // reset has formatting, a hidden row and two data rows to undo.
    grid.setCellColour(col::Rank, 0, ProductTable::filteredSortHighlight);
    grid.setFilterTest([](const QString &cell, const QString &) { return cell != u"B"; });
    grid.addFilter({col::Title, QString()});
    grid.setFilterActive(true);
    table.SetDataGrid(QStringLiteral("FULL"), 768);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.hiddenRowCount(), 0);
    // After the reset there is one blank row and no hidden row, and the header keeps its text but
    // loses the colour.
    EXPECT_EQ(grid.cell(col::Title, 1), QString());
    EXPECT_FALSE(grid.hasOwnFormat(col::Rank, 0));
    EXPECT_EQ(grid.cell(col::Rank, 0), QStringLiteral("Rank"));
}

TEST_F(ProductTableTest, ComputedWidthRule)
{
    const struct
    {
        int gridWidth;
        int expected;
    } cases[] = {{768, 58}, {769, 58}, {774, 59}, {298, 0}, {297, 0}, {0, 0}, {1600, 162}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gridWidth);
        EXPECT_EQ(ProductTable::computedWidth(c.gridWidth), c.expected);
    }
}

TEST_F(ProductTableTest, ResetColumnWidthsKeepsRows)
{
    addProduct(grid, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("5"), QStringLiteral("NA"));
    grid.setColWidth(col::Title, 333);
    grid.setColWidth(col::Rating, 5);
    // COLS resets widths only: Title goes back to its fixed 100, Rating takes the computed width,
    // and the row data stays.
    table.SetDataGrid(QStringLiteral("COLS"), 1000);
    EXPECT_EQ(grid.cell(col::Title, 1), QStringLiteral("A"));
    EXPECT_EQ(grid.colWidth(col::Title), 100);
    EXPECT_EQ(grid.colWidth(col::Rating), 87); // (1000 - 298) / 8
}

TEST_F(ProductTableTest, ItemCountFollowsRowsPresent)
{
    for (int i = 1; i <= 3; ++i)
        addProduct(grid, QString::number(i), QStringLiteral("T"), QString::number(i), QStringLiteral("NA"));
    // Three products fill rows 1 to 3; because data is present, the count does not ask to clear
    // the other panels.
    EXPECT_EQ(ProductTable::itemCount(grid).text, QStringLiteral("Total Items: 3"));
    EXPECT_FALSE(ProductTable::itemCount(grid).clearOtherPanels);
    // This filter test hides rows whose cell equals the condition, so rank 2 is hidden and the
    // count follows the visible rows.
    grid.setFilterTest([](const QString &cell, const QString &cond) { return cell != cond; });
    grid.addFilter({col::Rank, QStringLiteral("2")});
    grid.setFilterActive(true);
    EXPECT_EQ(ProductTable::itemCount(grid).text, QStringLiteral("Total Items: 2"));
}

TEST_F(ProductTableTest, RatiosFollowResizeWithHalvesToEven)
{
    // Nothing is applied before the first capture.
    table.applyColumnRatios(2000);
    EXPECT_EQ(grid.colWidth(col::Rank), 40);

    // Widths chosen so that doubling the grid lands exactly on halves.
    grid.setColWidth(col::Rank, 41);     // 41/100 × 250 = 102.5 → 102
    grid.setColWidth(col::Category, 43); // 43/100 × 250 = 107.5 → 108
    grid.setColWidth(col::Title, 10);    // 25 exactly
    table.captureColumnRatios(100);
    // There are twelve ratios for thirteen columns, and the link mark is still at width 0 after
    // they are applied.
    ASSERT_EQ(table.columnRatios().size(), 12u);
    table.applyColumnRatios(250);
    // Halves round to even: 102.5 goes down to 102 and 107.5 goes up to 108.
    EXPECT_EQ(grid.colWidth(col::Rank), 102);
    EXPECT_EQ(grid.colWidth(col::Category), 108);
    EXPECT_EQ(grid.colWidth(col::Title), 25);
    EXPECT_EQ(grid.colWidth(col::LinkMark), 0);

    // A zero-width grid gives no ratios and keeps the last ones.
    table.captureColumnRatios(0);
    table.applyColumnRatios(100);
    // The ratios captured at width 100 still hold, so 41/100 × 100 gives back 41.
    EXPECT_EQ(grid.colWidth(col::Rank), 41);
}

TEST_F(ProductTableTest, SortOrdersAndFlips)
{
    // For ranks 1 to 4, the list prices are NA, 0.99, 12, NA and the review counts are 10, NA, 9,
    // 9.
    addProduct(grid, QStringLiteral("1"), QStringLiteral("apple"), QStringLiteral("NA"), reviewsCell(QStringLiteral("10")));
    addProduct(grid, QStringLiteral("2"), QStringLiteral("Banana"), QStringLiteral("0.99"), QStringLiteral("NA"));
    addProduct(grid, QStringLiteral("3"), QStringLiteral("<b>cherry</b>"), QStringLiteral("12"), reviewsCell(QStringLiteral("9")));
    addProduct(grid, QStringLiteral("4"), QStringLiteral("Banana"), QStringLiteral("NA"), reviewsCell(QStringLiteral("9")));

    // First sort of a column is descending; "NA" goes last.
    ASSERT_TRUE(table.sortByHeaderClick(col::ListPrice));
    EXPECT_TRUE(table.sortDescending());
    // Descending by price gives 12 (rank 3), then 0.99 (rank 2), then the two NA rows in the order
    // they were added.
    EXPECT_EQ(column(grid, col::Rank), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("4")}));
    // Second click flips: "NA" first, equal "NA" rows keep their order.
    table.sortByHeaderClick(col::ListPrice);
    EXPECT_FALSE(table.sortDescending());
    EXPECT_EQ(column(grid, col::ListPrice), (QStringList{QStringLiteral("NA"), QStringLiteral("NA"), QStringLiteral("0.99"), QStringLiteral("12")}));

    // Another column starts descending again; reviews sort by the count inside the link.
    table.sortByHeaderClick(col::Reviews);
    EXPECT_TRUE(table.sortDescending());
    // The second click sorts ascending: the NA row (rank 2) comes first, then 9, 9 and 10, which
    // leaves the count of 10 in row 4.
    table.sortByHeaderClick(col::Reviews);
    EXPECT_EQ(column(grid, col::Rank).first(1), QStringList{QStringLiteral("2")}); // "NA" first
    EXPECT_EQ(grid.cell(col::Reviews, 4), reviewsCell(QStringLiteral("10")));

    // A fresh table forgets the sorted column: the next click sorts descending again.
    table.SetDataGrid(QStringLiteral("FULL"), 768);
    // -1 means no column is sorted; the same four products are then added again to the reset grid.
    EXPECT_EQ(table.sortColumn(), -1);
    addProduct(grid, QStringLiteral("1"), QStringLiteral("apple"), QStringLiteral("NA"), reviewsCell(QStringLiteral("10")));
    addProduct(grid, QStringLiteral("2"), QStringLiteral("Banana"), QStringLiteral("0.99"), QStringLiteral("NA"));
    addProduct(grid, QStringLiteral("3"), QStringLiteral("<b>cherry</b>"), QStringLiteral("12"), reviewsCell(QStringLiteral("9")));
    addProduct(grid, QStringLiteral("4"), QStringLiteral("Banana"), QStringLiteral("NA"), reviewsCell(QStringLiteral("9")));

    // Titles compare by character codes without tags: upper case before lower case.
    table.sortByHeaderClick(col::Title);
    // With the bold tags stripped, 'B' is code 66, 'a' 97 and 'c' 99, so the two Banana rows come
    // before apple and cherry.
    table.sortByHeaderClick(col::Title);
    EXPECT_EQ(column(grid, col::Title), (QStringList{QStringLiteral("Banana"), QStringLiteral("Banana"), QStringLiteral("apple"), QStringLiteral("<b>cherry</b>")}));
}

TEST_F(ProductTableTest, ColumnZeroNeverSortsAndHighlightFollowsHeaderColour)
{
    addProduct(grid, QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("NA"));
    addProduct(grid, QStringLiteral("1"), QStringLiteral("y"), QStringLiteral("2"), QStringLiteral("NA"));
    // The link-mark column refuses to sort: the call returns false and the rows keep their order.
    EXPECT_FALSE(table.sortByHeaderClick(col::LinkMark));
    EXPECT_EQ(column(grid, col::Rank), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));

    // The sort highlight copies the colour the Rank header holds as its own; once that colour is
    // cleared to clNone, the highlight is clNone too.
    grid.setCellColour(col::Rank, 0, ProductTable::filteredSortHighlight);
    table.sortByHeaderClick(col::Rank);
    EXPECT_EQ(grid.sortHighlight()[0], ProductTable::filteredSortHighlight);
    grid.setCellColour(col::Rank, 0, clNone); // a cleared colour is no colour of its own
    table.sortByHeaderClick(col::Rank);
    EXPECT_EQ(grid.sortHighlight()[3], clNone);
}

TEST_F(ProductTableTest, KeyedSortAgreesWithRawCompare)
{
    // Numbers, a sign, an exponent, an empty cell, leading and trailing spaces, a tagged link,
    // letters and NA, each put into both the title and the list price.
    const char *values[] = {"NA", "-5.00", "3", "10", "", "abc", "3.0", "<a href=\"x\">7</a>",
                            "1e2", "Zed", " 4", "4 "};
    for (const char *v : values)
        addProduct(grid, QStringLiteral("1"), QString::fromUtf8(v), QString::fromUtf8(v), QStringLiteral("NA"));
    // For a numeric column and a text column, in both directions, every adjacent pair left by the
    // keyed sort must be in order under rawCompare, so the sort keys cannot disagree with the raw
    // comparison.
    for (int c : {int(col::ListPrice), int(col::Title)}) {
        for (bool descending : {false, true}) {
            ProductTable::sortRows(grid, c, descending);
            for (int r = 1; r + 1 < grid.rowCount(); ++r) {
                const int cmp = ProductTable::rawCompare(grid, c, r, r + 1);
                EXPECT_TRUE(descending ? cmp >= 0 : cmp <= 0) << c << " row " << r;
            }
        }
    }
}

// The column table is read by the grid, the filters and the exports alike; a row that names a
// header twice or puts a quick filter on a column conditions cannot name would pass the
// compiler and break them at run time.
TEST(ProductColumns, TableHoldsTogether)
{
    // Each header and each export name must be unique. A column has an empty header exactly when
    // it has no filter. A quick filter needs a number filter, a compare type, a caption prefix and
    // at least one threshold.
    QStringList headers;
    QStringList exportNames;
    for (const ProductColumn &c : productColumns) {
        const QString header = QString::fromUtf16(c.header);
        SCOPED_TRACE(header.toStdString());
        EXPECT_FALSE(headers.contains(header));
        EXPECT_FALSE(exportNames.contains(QString::fromUtf16(c.exportName)));
        headers << header;
        exportNames << QString::fromUtf16(c.exportName);
        EXPECT_EQ(header.isEmpty(), c.filter == FilterKind::None);
        if (c.quick.menuName) {
            EXPECT_EQ(c.filter, FilterKind::Number);
            EXPECT_TRUE(c.quick.compareType && c.quick.captionPrefix);
            EXPECT_FALSE(c.quick.thresholds.empty());
        }
    }
}
