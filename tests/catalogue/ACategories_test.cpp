/*
 * Checks the US storefront catalogue: the six list links, the 33 main categories composed on
 * whichever list link AmazonURL holds when they are filled, and the sub-category table of each
 * main category. Items have the form <Z>link</Z>caption. The tests build the expected links with
 * regular expressions from the per-category table below, so a drifting row count, category code or
 * node shape is reported under its category. Each test starts with AmazonURL on the Best Sellers
 * list, and several tests reassign it to show that composition follows its current value.
 */
#include "CatalogueTestSupport.h"

#include "ACategories.h"

#include <QMap>
#include <QRegularExpression>

#include <climits>
#include <iterator>

using namespace tallyglass;
using namespace tallyglass::test;

namespace {

const char *const kUsListPaths[] = {"/best-sellers/zgbs/", "/gp/top-rated/", "/gp/new-releases/",
                                    "/gp/movers-and-shakers/", "/gp/most-gifted/",
                                    "/gp/most-wished-for/"};

// Per main-category index: its caption, the rows its sub-category table adds and the code in
// every one of those links.
const struct
{
    const char *caption;
    // Must equal the size of the table SetSubCategories fills for this index. The 33 values add up
    // to 437, the total checked in EverySubCategoryTableHasItsRowsAndLinkForm.
    int rows;
    // Appears twice in each sub link, as in "ref=zg_bs_nav_la_1_la" for Appliances. Matching is
    // case-sensitive, as "MI" shows.
    const char *code;
} kUsMains[] = {
    {"Appliances", 12, "la"},
    {"Arts, Crafts & Sewing", 19, "ac"},
    {"Automotive", 11, "auto"},
    {"Baby", 14, "ba"},
    {"Beauty", 8, "bt"},
    {"Books", 36, "b"},
    {"Camera & Photo", 9, "p"},
    {"Cell Phones & Accessories", 5, "cps"},
    {"Clothing", 8, "a"},
    {"Computers & Accessories", 4, "pc"},
    {"Electronics", 13, "e"},
    {"Gift Cards", 16, "gc"},
    {"Grocery & Gourmet Food", 26, "gro"},
    {"Health & Personal Care", 8, "hpc"},
    {"Home & Garden", 13, "hg"},
    {"Home Improvement", 15, "hi"},
    {"Industrial & Scientific", 17, "indust"},
    {"Jewelry", 14, "jw"},
    {"Kitchen & Dining", 13, "k"},
    {"MP3 Downloads", 2, "dmusic"},
    {"Magazines", 29, "mag"},
    {"Movies & TV", 3, "mov"},
    {"Music", 27, "m"},
    {"Musical Instruments", 10, "MI"},
    {"Office Products", 7, "op"},
    {"Patio, Lawn & Garden", 11, "ol"},
    {"Pet Supplies", 8, "petsupplies"},
    {"Shoes", 5, "shoe"},
    {"Software", 18, "sw"},
    {"Sports & Outdoors", 17, "sg"},
    {"Toys & Games", 23, "t"},
    {"Video Games", 9, "vg"},
    {"Watches", 7, "watch"},
};
// Row 19, MP3 Downloads. Its two nodes are the words digital-music-album and digital-music-track
// rather than numbers, so its link pattern differs.
constexpr int kMp3Index = 19;

class UsCatalogue : public ::testing::Test
{
protected:
    // Tests that move AmazonURL to another list do so only after this reset.
    void SetUp() override { AmazonURL = listLink(0, "/best-sellers/zgbs/"); }

    static QStringList mains()
    {
        StringListSelector selector;
        SetMainCategories(selector);
        return selector.items();
    }

    static QStringList subs(int mainIndex)
    {
        StringListSelector selector = prefilled();
        SetSubCategories(mainIndex, selector);
        return selector.items();
    }

    // The main category's path segment, read back from its composed link.
    static QString segmentOf(const QString &mainItem)
    {
        QString link = CategoryItemLink(mainItem);
        link.remove(0, AmazonURL.size());
        link.chop(int(QStringView(u"/ref=zg_bs_nav_0").size()));
        return link;
    }

private:
    AmazonUrlGuard m_guard;
};

} // namespace

TEST(UsLists, SixWholeItemsInSelectorOrder)
{
    const char *const captions[] = {"Best Sellers",       "Top Rated",   "Hot New Releases",
                                    "Movers and Shakers", "Most Gifted", "Most Wished For"};
    StringListSelector selector = prefilled();
    SetAmazonSource(selector);
    SetAmazonSource(selector); // a refill replaces, never appends
    // Two fills still give six items; a selector that kept its earlier rows would hold twelve.
    ASSERT_EQ(selector.count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(selector.item(i), MakeCategoryItem(listLink(0, kUsListPaths[i]), S(captions[i])));
    }
}

TEST_F(UsCatalogue, MainCategoriesComposeOnTheListLinkChosenLast)
{
    for (const char *path : kUsListPaths) {
        SCOPED_TRACE(path);
        // SetMainCategories reads AmazonURL when it runs, so each pass has to set it before
        // calling mains().
        AmazonURL = listLink(0, path);
        // The pattern is anchored. Each item must be exactly <Z>, the list link, one segment of
        // lowercase letters and hyphens, the fixed /ref=zg_bs_nav_0 suffix, </Z>, and then a
        // caption without angle brackets.
        const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("<Z>") + QRegularExpression::escape(AmazonURL)
            + QStringLiteral("[a-z-]+/ref=zg_bs_nav_0</Z>[^<>]+")));
        const QStringList items = mains();
        ASSERT_EQ(items.size(), int(std::size(kUsMains)));
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_TRUE(form.match(items[i]).hasMatch()) << items[i].toStdString();
            EXPECT_EQ(CategoryItemCaption(items[i]), S(kUsMains[i].caption));
        }
        QStringList segments;
        for (const QString &item : items)
            segments.append(segmentOf(item));
        // If two main categories shared a segment, two captions would lead to one page. repeated()
        // must therefore find no segment twice.
        EXPECT_TRUE(repeated(segments).isEmpty()) << repeated(segments).join(u',').toStdString();
    }

    // Pins one whole item, so the pattern cannot hide a wrong list path.
    AmazonURL = listLink(0, "/gp/top-rated/");
    EXPECT_EQ(mains().first(),
              S("<Z>http://www.amazon.com/gp/top-rated/appliances/ref=zg_bs_nav_0</Z>Appliances"));
}

TEST_F(UsCatalogue, EverySubCategoryTableHasItsRowsAndLinkForm)
{
    const QStringList mainItems = mains();
    ASSERT_EQ(mainItems.size(), int(std::size(kUsMains)));
    int total = 0;
    for (int i = 0; i < mainItems.size(); ++i) {
        SCOPED_TRACE(kUsMains[i].caption);
        const QString code = S(kUsMains[i].code);
        // Node 1-10 digits without a leading zero; the MP3 table's nodes are words.
        const QString node = i == kMp3Index ? QStringLiteral("(digital-music-(?:album|track))")
                                            : QStringLiteral("([1-9][0-9]{0,9})");
        const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("<Z>")
            + QRegularExpression::escape(AmazonURL + segmentOf(mainItems[i]) + QLatin1Char('/'))
            + node
            + QRegularExpression::escape(QStringLiteral("/ref=zg_bs_nav_") + code
                                         + QStringLiteral("_1_") + code + QStringLiteral("</Z>"))
            + QStringLiteral("([^<>]+)")));

        const QStringList items = subs(i);
        // Checked apart from the pattern, so a missing or extra row names its category through the
        // trace.
        EXPECT_EQ(items.size(), kUsMains[i].rows);
        total += expectWellFormedTable(items, form);
    }
    // The 33 per-table results of expectWellFormedTable must add up to 437, which is the sum of
    // the rows column.
    EXPECT_EQ(total, 437);
}

TEST_F(UsCatalogue, OnlyTwoNodesAppearUnderTwoMainCategories)
{
    // A node copied into the wrong table shows up here; these two are the storefront's own.
    QMap<QString, int> tablesPerNode;
    for (int i = 0; i < int(std::size(kUsMains)); ++i) {
        for (const QString &link : linksOf(subs(i))) {
            // After the list link, a sub link reads segment/node/ref=…, so part 1 is the node.
            // value(1) yields an empty key instead of failing when a link has no slash.
            const QStringList parts = link.mid(AmazonURL.size()).split(u'/');
            ++tablesPerNode[parts.value(1)];
        }
    }
    QStringList shared;
    // QMap iterates in ascending key order, so shared comes out sorted as strings, and the
    // expected list is written in that order.
    for (auto it = tablesPerNode.cbegin(); it != tablesPerNode.cend(); ++it) {
        if (it.value() > 1)
            shared.append(it.key());
    }
    // Any third node shared between tables makes the lists differ.
    EXPECT_EQ(shared, QStringList({S("172574"), S("551242")}));
}

TEST_F(UsCatalogue, KnownRowsAtTheirPositions)
{
    const struct
    {
        int main;
        int row;
        const char *tail; // the item after the list link
    } cases[] = {
        {0, 0, "appliances/3741261/ref=zg_bs_nav_la_1_la</Z>Cooktops"},
        {0, 11, "appliances/2242350011/ref=zg_bs_nav_la_1_la</Z>Appliance Warranties"},
        {4, 0, "beauty/11055991/ref=zg_bs_nav_bt_1_bt</Z>Bath &amp; Shower"},
        {3, 10, "baby-products/166875011/ref=zg_bs_nav_ba_1_ba</Z>Nursery Décor"},
        {5, 1, "books/1/ref=zg_bs_nav_b_1_b</Z>Arts & Photography"},
        {5, 20, "books/301731/ref=zg_bs_nav_b_1_b</Z>Libros en español"},
        {5, 24, "books/68100/ref=zg_bs_nav_b_1_b</Z>Vellamy®"},
        {10, 1, "electronics/502394/ref=zg_bs_nav_e_1_e</Z>Camera & Photo "},
        {10, 5, "electronics/667846011/ref=zg_bs_nav_e_1_e</Z>Home Audio & Theater "},
        {19, 0, "dmusic/digital-music-album/ref=zg_bs_nav_dmusic_1_dmusic</Z>MP3 Albums"},
        {19, 1, "dmusic/digital-music-track/ref=zg_bs_nav_dmusic_1_dmusic</Z>MP3 Songs"},
        {22, 15, "music/34/ref=zg_bs_nav_m_1_m</Z>Jazz"},
        {32, 6, "watches/378527011/ref=zg_bs_nav_watch_1_watch</Z>Accessories"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        // value(row) gives an empty string past the end, so a short table fails as a mismatch and
        // not as a crash. Captions are compared exactly, including the trailing space in "Camera &
        // Photo " and the &amp; entity in the Beauty row.
        EXPECT_EQ(subs(c.main).value(c.row), QStringLiteral("<Z>") + AmazonURL + S(c.tail));
    }

    // The same Jazz row, filled after switching to Top Rated, is composed on the new list link.
    AmazonURL = listLink(0, "/gp/top-rated/");
    EXPECT_EQ(CategoryItemLink(subs(22).value(15)),
              S("http://www.amazon.com/gp/top-rated/music/34/ref=zg_bs_nav_m_1_m"));
}

TEST_F(UsCatalogue, NamedFillersMatchTheDispatchAcrossTheNumberingGaps)
{
    using Filler = void (*)(CategorySelector &);
    // Ordered by dispatch index. The names skip 1 and 19, so index 1 maps to SetSub2, index 18 to
    // SetSub20, and the last filler, SetSub34, serves index 32.
    const Filler fillers[] = {
        SetSub0,  SetSub2,  SetSub3,  SetSub4,  SetSub5,  SetSub6,  SetSub7,  SetSub8,  SetSub9,
        SetSub10, SetSub11, SetSub12, SetSub13, SetSub14, SetSub15, SetSub16, SetSub17, SetSub18,
        SetSub20, SetSub21, SetSub22, SetSub23, SetSub24, SetSub25, SetSub26, SetSub27, SetSub28,
        SetSub29, SetSub30, SetSub31, SetSub32, SetSub33, SetSub34,
    };
    // There are 33 fillers for 33 main categories, so adding or dropping a filler without its main
    // category stops the test here.
    ASSERT_EQ(std::size(fillers), std::size(kUsMains));
    for (int i = 0; i < int(std::size(fillers)); ++i) {
        SCOPED_TRACE(kUsMains[i].caption);
        StringListSelector selector = prefilled();
        fillers[i](selector); // each filler clears on its own
        EXPECT_EQ(selector.items(), subs(i));
    }
}

TEST_F(UsCatalogue, IndexOutsideTheTableLeavesTheSelectorEmpty)
{
    // Valid indices run from 0 to 32. 33 is one past the end, and 34 is the suffix of the last
    // named filler but not an index the dispatch accepts.
    for (int index : {-1, 33, 34, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(subs(index).isEmpty());
    }
}

TEST_F(UsCatalogue, RefillsReplaceInsteadOfAppending)
{
    StringListSelector selector;
    SetSubCategories(0, selector);
    SetSubCategories(5, selector);
    SetSubCategories(0, selector);
    // Appliances has 12 rows. After Books' 36 rows, a selector that appended would hold more.
    EXPECT_EQ(selector.count(), 12);
    SetSub0(selector);
    EXPECT_EQ(selector.count(), 12);

    // Filled again after another list was chosen, the rows are built on the new list link.
    AmazonURL = listLink(0, "/gp/most-gifted/");
    // SetSub0 reads AmazonURL at fill time, so its first row now lies under Most Gifted.
    SetSub0(selector);
    EXPECT_EQ(selector.count(), 12);
    EXPECT_EQ(CategoryItemLink(selector.item(0)),
              S("http://www.amazon.com/gp/most-gifted/appliances/3741261/ref=zg_bs_nav_la_1_la"));
}
