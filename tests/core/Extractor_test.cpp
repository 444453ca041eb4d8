/*
 * Checks how list pages are read into product rows and how those rows go into a product grid.
 * readUs and pageWith build pages from the shared ListPageFixture and read them with readListPage
 * as the US storefront, and each test compares named cells of the resulting rows. ExtractorTest
 * installs a RecordingHost, so that window event handling can be counted or used to raise an abort
 * or a grid Clear in the middle of a read. It also resets the process-wide abort flag around every
 * test. The later tests drive appendProductRows and appendListPage against a StringGrid prepared
 * by ProductTable, checking where rows land, how a filter affects them and how duplicates are
 * handled.
 */
#include "Extractor.h"
#include "ListPageFixture.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "StringGrid.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tallyglass;
using testing_support::ListPageFixture;
using testing_support::ProductSpec;
using testing_support::RecordingHost;

namespace {

// Every helper reads from this one shared instance, so pages built in different tests share the
// same product numbering and field values.
const ListPageFixture &fixture()
{
    return ListPageFixture::instance();
}

// Reads a page as the US storefront with a point as the decimal separator. An empty category makes
// the reader take it from the page, as the first test shows.
ListPage readUs(const QString &page, const QString &category = QStringLiteral("Books"),
                const QString &separator = QStringLiteral("."))
{
    return readListPage(page, category, QStringLiteral("amazon.com"), separator);
}

// Builds a page holding exactly one product made from the spec, for the tests that change a single
// field.
QString pageWith(const ProductSpec &p)
{
    return fixture().page(fixture().product(p));
}

class ExtractorTest : public ::testing::Test
{
protected:
    // abort is shared by the whole process, so clearing it first keeps an earlier test's abort
    // from cutting this read short. The host must be current before any read so that event
    // handling and warnings reach it.
    void SetUp() override
    {
        tallyglass::abort = 0;
        setCurrentHost(&host);
    }
    void TearDown() override
    {
        // The host is unset before the member is destroyed, so the current-host pointer never
        // outlives it.
        setCurrentHost(nullptr);
        tallyglass::abort = 0;
    }

    RecordingHost host;
};

} // namespace

TEST_F(ExtractorTest, ReadsEveryProductOfAListPage)
{
    // page(20) gives twenty products ranked 1 to 20. The empty category checks the fallback to the
    // page title.
    const ListPage page = readUs(fixture().page(20), QString());

    EXPECT_EQ(page.category, u"Books"); // derived from the title when none is given
    ASSERT_EQ(page.rows.size(), 20u);
    for (size_t i = 0; i < page.rows.size(); ++i)
        EXPECT_EQ(page.rows[i][product::Rank], QString::number(i + 1));

    // Worked numbers for the seventh product: the savings are 25.00 - 19.99 = 5.01, the percentage
    // is 5.01 / 25.00 = 20.04, shown as 20, and the commission is 19.99 * 0.04 = 0.7996, shown as
    // 0.80. The link cells are rebuilt on the storefront's /dp/ address from the product id.
    const ProductRow expected = {
        QStringLiteral("<Z>http://www.amazon.com/dp/B000000007</Z>"),
        QStringLiteral("7"),
        QStringLiteral("Books"),
        QStringLiteral("<a href=\"http://www.amazon.com/dp/B000000007/?\">B000000007</a>"),
        QStringLiteral("Product 7"),
        QStringLiteral("12"),
        QStringLiteral("25.00"),
        QStringLiteral("19.99"),
        QStringLiteral("5.01"),
        QStringLiteral("20"),
        QStringLiteral("0.80"),
        QStringLiteral("4.5"),
        QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/B000000007\">1234</a>"),
    };
    EXPECT_EQ(page.rows[6], expected);
    // More than five event calls per product shows that the reader hands control to the window
    // between fields, not only between products.
    EXPECT_GT(host.eventCalls, 20 * 5); // between the fields of every product
}

TEST_F(ExtractorTest, StorefrontAndDecimalSeparatorShapeTheRow)
{
    // The UK storefront and a comma separator change only what the reader builds or computes. The
    // link and review addresses follow the domain that is passed in.
    const ListPage page = readListPage(pageWith(ProductSpec::numbered(3)), QStringLiteral("Küche"),
                                       QStringLiteral("amazon.co.uk"), QStringLiteral(","));
    ASSERT_EQ(page.rows.size(), 1u);
    const ProductRow &row = page.rows[0];
    EXPECT_EQ(row[product::LinkMark], u"<Z>http://www.amazon.co.uk/dp/B000000003</Z>");
    EXPECT_EQ(row[product::Category], u"Küche");
    // Copied prices keep the page's own text, while the computed savings and commission use the
    // given separator, so 5.01 becomes 5,01.
    EXPECT_EQ(row[product::ListPrice], u"25.00"); // the page's own digits keep their point
    EXPECT_EQ(row[product::Savings], u"5,01");
    EXPECT_EQ(row[product::SavingsPercent], u"20");
    EXPECT_EQ(row[product::Comm], u"0,80");
    EXPECT_EQ(row[product::Reviews],
              u"<a href=\"http://www.amazon.co.uk/product-reviews/B000000003\">1234</a>");
}

// One product per case, changed from the standard one; the cells that the change touches.
TEST_F(ExtractorTest, ProductFieldsAndDerivedValues)
{
    // Each case names one change to the standard product and the expected text of the cells it may
    // touch. When appended is false, the product must be dropped and the cell fields stay empty.
    struct Case
    {
        const char *name;
        void (*change)(ProductSpec &);
        bool appended;
        const char *rank = "", *days = "", *title = "", *list = "", *sale = "", *savings = "",
                   *percent = "", *comm = "", *rating = "", *reviews = "";
    };
    // The savings are list minus sale. The percentage is computed from the already rounded
    // savings: 0.125 rounds to 0.12, and 0.12 / 0.125 gives 96, not 100. 0.04 / 8.00 is 0.5 %,
    // which rounds to even 0. The commission fits 4 % of the sale price, or of the list price when
    // there is no sale price: 999.00 gives 39.96 and 10.125 gives 0.405, shown as 0.41. A rank
    // that is not a number or is above 2147483647, a missing title, or no price at all drops the
    // product.
    const Case cases[] = {
        {"both prices", [](ProductSpec &) {}, true,
         "1", "12", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
        {"list price only", [](ProductSpec &p) { p.salePrice.clear(); }, true,
         "1", "12", "Product 1", "25.00", "NA", "NA", "NA", "1.00", "4.5", "1234"},
        {"sale price only", [](ProductSpec &p) { p.listPrice.clear(); }, true,
         "1", "12", "Product 1", "NA", "19.99", "NA", "NA", "0.80", "4.5", "1234"},
        {"no price", [](ProductSpec &p) { p.listPrice.clear(); p.salePrice.clear(); }, false},
        {"price ranges keep the first price",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("$10.00 - $20.00"); p.salePrice = QStringLiteral("$8.00 - $15.00"); },
         true, "1", "12", "Product 1", "10.00", "8.00", "2.00", "20", "0.32", "4.5", "1234"},
        {"pound sign and thousands",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("£1,299.00"); p.salePrice = QStringLiteral("£999.00"); },
         true, "1", "12", "Product 1", "1299.00", "999.00", "300.00", "23", "39.96", "4.5", "1234"},
        {"list price 0 leaves the percentage undefined",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("$0.00"); p.salePrice = QStringLiteral("$5.00"); },
         true, "1", "12", "Product 1", "0.00", "5.00", "-5.00", "NA", "0.20", "4.5", "1234"},
        {"sale above list stays negative",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("$10.00"); p.salePrice = QStringLiteral("$12.50"); },
         true, "1", "12", "Product 1", "10.00", "12.50", "-2.50", "-25", "0.50", "4.5", "1234"},
        {"savings half rounds to even",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("$0.125"); p.salePrice = QStringLiteral("$0"); },
         true, "1", "12", "Product 1", "0.125", "0", "0.12", "96", "0.00", "4.5", "1234"},
        {"percentage half rounds to even",
         [](ProductSpec &p) { p.listPrice = QStringLiteral("$8.00"); p.salePrice = QStringLiteral("$7.96"); },
         true, "1", "12", "Product 1", "8.00", "7.96", "0.04", "0", "0.32", "4.5", "1234"},
        {"commission half rounds away from zero",
         [](ProductSpec &p) { p.listPrice.clear(); p.salePrice = QStringLiteral("$10.125"); },
         true, "1", "12", "Product 1", "NA", "10.125", "NA", "NA", "0.41", "4.5", "1234"},
        {"no review link", [](ProductSpec &p) { p.hasReviews = false; }, true,
         "1", "12", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "NA", "NA"},
        {"rank with a point", [](ProductSpec &p) { p.rank = QStringLiteral("12."); }, true,
         "12", "12", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
        {"rank keeps leading zeros", [](ProductSpec &p) { p.rank = QStringLiteral("007"); }, true,
         "007", "12", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
        {"rank not a number", [](ProductSpec &p) { p.rank = QStringLiteral("#1"); }, false},
        {"rank beyond 32 bits", [](ProductSpec &p) { p.rank = QStringLiteral("2147483648"); }, false},
        {"no title", [](ProductSpec &p) { p.hasTitle = false; }, false},
        {"title keeps character references",
         [](ProductSpec &p) { p.title = QStringLiteral("  Pots &amp; Pans "); }, true,
         "1", "12", "Pots &amp; Pans", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
        {"one day: no \"days\" in the piece",
         [](ProductSpec &p) { p.daysText = QStringLiteral("1 day in the top 100"); }, true,
         "1", "NA", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
        {"no days in list", [](ProductSpec &p) { p.hasDays = false; }, true,
         "1", "NA", "Product 1", "25.00", "19.99", "5.01", "20", "0.80", "4.5", "1234"},
    };

    // Every case starts again from product 1, so changes never add up across cases, and
    // SCOPED_TRACE names the case that fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProductSpec p = ProductSpec::numbered(1);
        c.change(p);
        const ListPage page = readUs(pageWith(p));
        // A dropped product leaves a one-product page with no rows at all.
        if (!c.appended) {
            EXPECT_TRUE(page.rows.empty());
            continue;
        }
        ASSERT_EQ(page.rows.size(), 1u);
        const ProductRow &row = page.rows[0];
        EXPECT_EQ(row[product::Rank], QString::fromUtf8(c.rank));
        EXPECT_EQ(row[product::Top100], QString::fromUtf8(c.days));
        EXPECT_EQ(row[product::Title], QString::fromUtf8(c.title));
        EXPECT_EQ(row[product::ListPrice], QString::fromUtf8(c.list));
        EXPECT_EQ(row[product::SalePrice], QString::fromUtf8(c.sale));
        EXPECT_EQ(row[product::Savings], QString::fromUtf8(c.savings));
        EXPECT_EQ(row[product::SavingsPercent], QString::fromUtf8(c.percent));
        EXPECT_EQ(row[product::Comm], QString::fromUtf8(c.comm));
        EXPECT_EQ(row[product::Rating], QString::fromUtf8(c.rating));
        const QString reviews = QString::fromUtf8(c.reviews);
        // A review cell is a link to the product's review page with the count as its text, or NA
        // when there is no review link.
        EXPECT_EQ(row[product::Reviews],
                  reviews == u"NA" ? reviews
                                   : QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/B000000001\">")
                                         + reviews + QStringLiteral("</a>"));
    }
}

TEST_F(ExtractorTest, DaysTextWithoutDaysRunsToTheNextDaysInThePiece)
{
    // A hand-built page whose days text lacks the word "days", so the digits keep being gathered
    // up to the " 2 more days" after the title.
    const QString page = QStringLiteral(
        "<body><div id=\"zg_list\"><div class=\"zg_rankDiv\"><span class=\"zg_rankNumber\">4.</span></div>"
        "<div class=\"zg_daysInList\">1 day in the top 100</div>"
        "<div class=\"zg_title\"><a href=\"http://www.amazon.com/x/dp/B0X/ref=1\">T</a></div> 2 more days"
        "<span class=\"price\">$5.00</span><div class=\"zg_clear\"></div></div></body>");
    const ListPage read = readUs(page);
    ASSERT_EQ(read.rows.size(), 1u);
    // "1", "100", the "0" of B0X, the "1" of ref=1 and the "2" before "days".
    EXPECT_EQ(read.rows[0][product::Top100], u"1100012");
    // The product id comes from the /dp/ part of the title link, and the rest of that path is not
    // kept in the rebuilt link.
    EXPECT_EQ(read.rows[0][product::ProductId], u"<a href=\"http://www.amazon.com/dp/B0X/?\">B0X</a>");
    // With no review section on the page, the rating is NA as well.
    EXPECT_EQ(read.rows[0][product::Rating], u"NA");
}

TEST_F(ExtractorTest, PagesThatYieldNoProducts)
{
    // Each page lacks something the reader needs: any content at all, the list markers, the
    // zg_clear that ends each product, or any list, as on an error page.
    const struct
    {
        const char *name;
        QString page;
    } cases[] = {
        {"empty page", QString()},
        {"no list markers", QStringLiteral("<html><body><div class=\"zg_clear\"></div></body></html>")},
        {"list without zg_clear",
         fixture().page(fixture().product(ProductSpec::numbered(1)).replace(QStringLiteral("zg_clear"), QStringLiteral("zg_end")))},
        {"error page", QStringLiteral("<html><head><title>404 Not Found</title></head><body>Gone</body></html>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(readUs(c.page).rows.empty());
    }
    // A manual-link run shows an empty caption for a page that did not arrive.
    EXPECT_EQ(readUs(QString(), QString()).category, QString());
}

TEST_F(ExtractorTest, CentreWrapperWhenTheListHasNoId)
{
    // With the id'd wrapper replaced by a class-only one, the reader must find the list another
    // way and still read all twenty products in order.
    QString page = fixture().page(20);
    page.replace(QStringLiteral("<div id=\"zg_list\">"), QStringLiteral("<div class=\"zg_itemList\">"));
    ASSERT_FALSE(page.contains(QStringLiteral("id=\"zg_list\"")));

    const ListPage read = readUs(page);
    ASSERT_EQ(read.rows.size(), 20u);
    EXPECT_EQ(read.rows[19][product::Rank], u"20");
}

TEST_F(ExtractorTest, MarkersMatchInAnyLetterCase)
{
    // The markers, including the list-price class, are rewritten in mixed case and must still
    // match.
    QString page = fixture().page(3);
    page.replace(QStringLiteral("zg_clear"), QStringLiteral("ZG_Clear"));
    page.replace(QStringLiteral("zg_list"), QStringLiteral("ZG_LIST"));
    page.replace(QStringLiteral("listprice"), QStringLiteral("ListPrice"));
    EXPECT_EQ(readUs(page).rows.size(), 3u);
    EXPECT_EQ(readUs(page).rows[2][product::ListPrice], u"25.00");
}

TEST_F(ExtractorTest, AbortSkipsTheProductsNotYetRead)
{
    // The first event handling follows the cut of the list; the second comes inside product 1.
    host.onProcessEvents = [this] {
        if (host.eventCalls == 2)
            tallyglass::abort = 1;
    };
    const ListPage page = readUs(fixture().page(20));
    // The product being read when Abort came is finished; no further one is started.
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0][product::Rank], u"1");
}

TEST_F(ExtractorTest, RowsGoIntoRowOneOfAnEmptyGridAndAccumulate)
{
    // The grid starts with two rows: a header and one empty data row. SetDataGrid with "FULL"
    // fills the header, as the "Title" in row 0 shows.
    StringGrid grid(product::ColumnCount, 2);
    ProductTable table(grid);
    table.SetDataGrid(QStringLiteral("FULL"), 768);

    const ListPage page = readUs(fixture().page(20));
    // The first append fills the empty row 1 rather than adding after it, so twenty products give
    // 21 rows, not 22.
    appendProductRows(grid, page.rows);
    ASSERT_EQ(grid.rowCount(), 21);
    EXPECT_EQ(grid.cell(product::Title, 0), u"Title");
    EXPECT_EQ(grid.cell(product::Rank, 1), u"1");
    EXPECT_EQ(grid.cell(product::Rank, 20), u"20");

    appendProductRows(grid, page.rows); // the same page again: listed twice
    ASSERT_EQ(grid.rowCount(), 41);
    EXPECT_EQ(grid.cell(product::Rank, 21), u"1");
    // appendProductRows itself does no duplicate check, so the second copy's last row equals the
    // first copy's last row.
    EXPECT_EQ(grid.rowCells(40), grid.rowCells(20));
}

TEST_F(ExtractorTest, AppendingWhileAFilterHidesEveryRowKeepsTheHeader)
{
    StringGrid grid(product::ColumnCount, 2);
    ProductTable table(grid);
    table.SetDataGrid(QStringLiteral("FULL"), 768);
    const ListPage page = readUs(fixture().page(2));
    appendProductRows(grid, {page.rows[0]});

    // A filter test that rejects every value hides all data rows, leaving only the header visible.
    grid.setFilterTest([](const QString &, const QString &) { return false; });
    grid.addFilter({product::Rank, QStringLiteral("x")});
    grid.setFilterActive(true);
    ASSERT_EQ(grid.rowCount(), 1);

    // The new row is shown in row 1 below the kept header, even though the active filter would
    // reject it.
    appendProductRows(grid, {page.rows[1]});
    EXPECT_EQ(grid.cell(product::Rank, 0), u"Rank");
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(product::Rank, 1), u"2");

    // With the filter off, both rows appear in the order they were appended.
    grid.setFilterActive(false);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(product::Rank, 1), u"1");
    EXPECT_EQ(grid.cell(product::Rank, 2), u"2");
}

// Rows go into the grid one by one as they are read, so a Clear run from the window's events in
// the middle of a page empties the grid for good: the rest of the page follows in row 1 and
// nothing read before the Clear comes back. The duplicate rule keeps its own record, so it is
// not fooled by the emptied grid.
TEST_F(ExtractorTest, ClearInTheMiddleOfAPageIsNotUndone)
{
    StringGrid grid(product::ColumnCount, 2);
    ProductTable table(grid);
    table.SetDataGrid(QStringLiteral("FULL"), 768);
    bool cleared = false;
    // Fires once, when the header and three data rows are in, and resets the grid the way Clear
    // does while the page is still being read.
    host.onProcessEvents = [&] {
        if (!cleared && grid.rowCount() == 1 + 3) {
            cleared = true;
            table.SetDataGrid(QStringLiteral("FULL"), 768); // what Clear does to the grid
        }
    };
    // The seen record belongs to the request rather than the grid, and it lasts across pages, so
    // the second call can spot products that were read before the Clear.
    SeenProducts seen;
    PageRequest request;
    request.category = QStringLiteral("Books");
    request.seen = &seen;
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.decimalSeparator = QStringLiteral(".");
    std::vector<int> told;
    // Called after each row is placed. The check shows that the reported index points at the row
    // that was just written.
    options.rowAppended = [&](int gridRow, const ProductRow &row) {
        told.push_back(gridRow);
        EXPECT_EQ(grid.rowCells(gridRow)[product::Rank], row[product::Rank]);
    };

    // productsRead counts every product on the page, appended counts those that went into the
    // grid, and gridRows holds the row each one took.
    const PageOutcome first = appendListPage(grid, fixture().page(20), request, options);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(first.layout, PageLayout::Classic);
    EXPECT_EQ(first.productsRead, 20);
    ASSERT_EQ(first.appended.size(), 20u);
    // Rows 1 to 3, then the Clear, then the rest from row 1 on.
    std::vector<int> expectedRows = {1, 2, 3};
    for (int r = 1; r <= 17; ++r)
        expectedRows.push_back(r);
    EXPECT_EQ(first.gridRows, expectedRows);
    EXPECT_EQ(told, expectedRows);
    // The header plus the seventeen rows read after the Clear: ranks 4 to 20 fill rows 1 to 17.
    ASSERT_EQ(grid.rowCount(), 1 + 17);
    EXPECT_EQ(grid.cell(product::Rank, 1), u"4");
    EXPECT_EQ(grid.cell(product::Rank, 17), u"20");

    // The same products again in this category: none appended, though the grid no longer
    // holds the first three.
    const PageOutcome again = appendListPage(grid, fixture().page(20), request, options);
    // All twenty products are still read, but every one is already in seen for this category.
    EXPECT_EQ(again.productsRead, 20);
    EXPECT_TRUE(again.appended.empty());
    EXPECT_EQ(grid.rowCount(), 1 + 17);

    // Without the run's record (another category, another run) they are listed again.
    request.seen = nullptr;
    EXPECT_EQ(appendListPage(grid, fixture().page(2), request, options).appended.size(), 2u);
    // Two more rows go after the seventeen, so 18 rows become 20.
    EXPECT_EQ(grid.rowCount(), 1 + 19);
}
