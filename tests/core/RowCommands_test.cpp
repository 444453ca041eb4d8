#include "RowCommands.h"

#include "ProductCells.h"
#include "ProductTable.h"
#include "RecordingHost.h"

#include <gtest/gtest.h>

using namespace tallyglass;
using testing_support::ProductCells;
using testing_support::RecordingHost;

namespace {

// Products n = 1…count: rank n, product B00n on the US storefront, title "Title n", reviews
// "10n" as a link, except that every third product has "NA" reviews.
StringGrid products(int count)
{
    StringGrid g;
    ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 768);
    for (int n = 1; n <= count; ++n)
        ProductCells::numbered(n).reviews(n % 3 == 0 ? QStringLiteral("NA") : QStringLiteral("10%1").arg(n))
            .appendTo(g);
    return g;
}

// Single cells, each its own range (as Ctrl-clicks give them); the last one is current.
GridSelection cells(std::initializer_list<std::pair<int, int>> colRows)
{
    GridSelection s;
    for (const auto &[col, row] : colRows)
        s.ranges.append({col, row, col, row});
    if (!s.ranges.isEmpty())
        s.current = s.ranges.last();
    return s;
}

} // namespace

TEST(RowCommands, CopySelectedItemsTakesSelectedCellsInColumnOrder)
{
    StringGrid g = products(4);
    g.setCell(product::Title, 4,
              QStringLiteral("Wifi &amp; Bluetooth &quot;Original&quot; Kid&#39;s&nbsp;Set"));
    struct Case
    {
        const char *name;
        GridSelection selection;
        QString clipboard; // "unchanged" when nothing is copied
    };
    GridSelection range;
    range.ranges = {{product::Rank, 2, product::Category, 3}}; // a dragged range
    const Case cases[] = {
        // Selected in another order than the columns; the link reduced to its count.
        {"rank, title, reviews of two rows",
         cells({{product::Reviews, 1}, {product::Title, 1}, {product::Rank, 1},
                {product::Rank, 2}, {product::Title, 2}, {product::Reviews, 2}}),
         QStringLiteral("1\tTitle 1\t101\t\r\n2\tTitle 2\t102\t\r\n")},
        {"a range with an empty cell", range, QStringLiteral("2\t\t\r\n3\t\t\r\n")},
        // Character references leave decoded, as the grid shows them.
        {"references decoded", cells({{product::Title, 4}}),
         QStringLiteral("Wifi & Bluetooth \"Original\" Kid's\u00a0Set\t\r\n")},
        {"the header is not copied", cells({{product::Rank, 0}}), QStringLiteral("unchanged")},
        {"nothing selected", GridSelection(), QStringLiteral("unchanged")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.clipboard = QStringLiteral("unchanged");
        CopySelectedData(g, c.selection, host);
        EXPECT_EQ(host.clipboard, c.clipboard);
    }
}

TEST(RowCommands, CopyLinksGivesOneAddressPerSelectedRow)
{
    const StringGrid g = products(3);
    RecordingHost host;
    // Three cells of one row: one line.
    Copyselectedproductlinks(g, cells({{product::Rank, 2}, {product::Title, 2}, {product::Savings, 2}}), host);
    EXPECT_EQ(host.clipboard, QStringLiteral("http://www.amazon.com/dp/B002/?\r\n"));

    // Row 3 has "NA" reviews: an empty line for it.
    Copyselectedreviewlinks(g, cells({{product::Rank, 1}, {product::Rank, 3}}), host);
    EXPECT_EQ(host.clipboard, QStringLiteral("http://www.amazon.com/product-reviews/B001\r\n\r\n"));

    host.clipboard = QStringLiteral("unchanged");
    Copyselectedproductlinks(g, GridSelection(), host);
    EXPECT_EQ(host.clipboard, QStringLiteral("unchanged"));
}

TEST(RowCommands, SearchOpensTheFirstSelectedRowsTitleEncoded)
{
    StringGrid g = products(6);
    // The page's character references are decoded; "&", "#" and "+" are searched for, not
    // taken as parts of the address.
    g.setCell(product::Title, 5, QStringLiteral("Salt &amp; Pepper Mill #2 &quot;C++&quot;"));
    RecordingHost host;
    SearchGoogleforselectedproduct(g, cells({{product::Rank, 5}}), host);
    EXPECT_EQ(host.clipboard, QStringLiteral("Salt & Pepper Mill #2 \"C++\""));
    EXPECT_EQ(host.openedUrls,
              QStringList{QStringLiteral(
                  "http://www.google.com/#q=Salt%20%26%20Pepper%20Mill%20%232%20%22C%2B%2B%22")});

    // A dragged range: its first row.
    GridSelection range;
    range.current = {product::Title, 3, product::Reviews, 4};
    range.ranges = {range.current};
    SearchGoogleforselectedproduct(g, range, host);
    EXPECT_EQ(host.openedUrls.last(), QStringLiteral("http://www.google.com/#q=Title%203"));

    // An empty title or no current cell: nothing.
    g.setCell(product::Title, 2, QString());
    SearchGoogleforselectedproduct(g, cells({{product::Rank, 2}}), host);
    SearchGoogleforselectedproduct(g, GridSelection(), host);
    EXPECT_EQ(host.openedUrls.size(), 2);
    EXPECT_TRUE(host.warnings.isEmpty());

    // An empty table is told.
    SearchGoogleforselectedproduct(products(0), cells({{product::Rank, 1}}), host);
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("Table is empty.")});
    EXPECT_EQ(host.openedUrls.size(), 2);

    Googlekeywordtool(host);
    EXPECT_EQ(host.openedUrls.last(), QStringLiteral("https://adwords.google.com/select/KeywordToolExternal"));
}

TEST(RowCommands, ClearAsksOnlyWhenTheGridHoldsData)
{
    RecordingHost host;
    EXPECT_FALSE(confirmClearAllData(products(0), host));
    EXPECT_TRUE(host.questions.isEmpty());

    // A filter that hides every product leaves no data row to test.
    StringGrid hidden = products(2);
    hidden.setFilterTest([](const QString &, const QString &) { return false; });
    hidden.addFilter({product::Rank, QStringLiteral("x")});
    hidden.setFilterActive(true);
    EXPECT_FALSE(confirmClearAllData(hidden, host));
    EXPECT_TRUE(host.questions.isEmpty());

    EXPECT_TRUE(confirmClearAllData(products(2), host));
    host.answer = false;
    EXPECT_FALSE(confirmClearAllData(products(2), host));
    EXPECT_EQ(host.questions, (QStringList{QStringLiteral("Clear all data?"), QStringLiteral("Clear all data?")}));
}

TEST(RowCommands, FindWalksRowByRowAndWrapsAround)
{
    // Rows 1 to 4; "Title 1" … "Title 4"; the link column 0 (width 0) holds "amazon" too.
    StringGrid g = products(4);
    g.setCell(product::Category, 2, QStringLiteral("TITLE shelf"));
    const ShownText shown = [](const QString &cell) {
        QString out;
        bool inTag = false;
        for (QChar c : cell) {
            if (c == u'<')
                inTag = true;
            else if (c == u'>')
                inTag = false;
            else if (!inTag)
                out += c;
        }
        return out;
    };
    struct Case
    {
        const char *name;
        QString text;
        CellPos from;
        bool forward;
        bool matchCase;
        CellPos expected;
    };
    const Case cases[] = {
        {"from nowhere: the first cell", QStringLiteral("title"), {}, true, false, {product::Title, 1}},
        {"on from the found cell", QStringLiteral("title"), {product::Title, 1}, true, false, {product::Category, 2}},
        {"match case skips TITLE", QStringLiteral("Title"), {product::Title, 1}, true, true, {product::Title, 2}},
        {"backwards from nowhere: the last cell", QStringLiteral("title"), {}, false, false, {product::Title, 4}},
        {"backwards within a row", QStringLiteral("title"), {product::Title, 2}, false, false, {product::Category, 2}},
        {"wraps past the end", QStringLiteral("Title 1"), {product::Title, 4}, true, false, {product::Title, 1}},
        {"wraps past the start", QStringLiteral("Title 4"), {product::Rank, 1}, false, false, {product::Title, 4}},
        {"the only match is the start", QStringLiteral("Title 3"), {product::Title, 3}, true, false, {product::Title, 3}},
        {"tags are not searched", QStringLiteral("href"), {}, true, false, {}},
        {"link text is", QStringLiteral("b003"), {}, true, false, {product::ProductId, 3}},
        {"the hidden column is not", QStringLiteral("/dp/"), {}, true, false, {}},
        {"empty text", QString(), {}, true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findInGrid(g, c.text, c.from, c.forward, c.matchCase, shown), c.expected);
    }
}
