/*
 * Checks the UK storefront catalogue, which composes links differently from the US one. Its main
 * categories are built on a list link passed in rather than on a global, each main link ends at
 * its own segment plus a slash, and the sub-category table is chosen by searching the main link
 * for a known segment. The helpers below chain these steps: subsOf builds the main items for one
 * list, takes one item's link and hands it to the dispatch. The per-category table supplies the
 * expected captions, row counts and link codes.
 */
#include "CatalogueTestSupport.h"

#include "AUKCategories.h"

#include <QMap>
#include <QRegularExpression>

#include <iterator>

using namespace tallyglass;
using namespace tallyglass::test;

namespace {

// Five lists, because the UK storefront has no Top Rated list. Indices therefore shift against the
// US table after Best Sellers.
const char *const kUkListPaths[] = {"/best-sellers/zgbs/", "/gp/new-releases/",
                                    "/gp/movers-and-shakers/", "/gp/most-gifted/",
                                    "/gp/most-wished-for/"};

// Per main-category index: its caption, the rows its sub-category table adds and the code in
// every one of those links (none for "Video", which has no rows).
const struct
{
    const char *caption;
    // The 30 values add up to 343, the total checked on every list.
    int rows;
    // Appears twice after the node. For Film And TV this gives "ref=zg_bs_nav_d_h__1_d_h_", where
    // the code's trailing underscore doubles up.
    const char *code;
} kUkMains[] = {
    {"Baby", 14, "by"},
    {"Beauty", 7, "beauty"},
    {"Books", 31, "b"},
    {"Automotive", 8, "auto"},
    {"Clothing", 3, "ap"},
    {"Computers And Accessories", 15, "computers"},
    {"DYI And Tools", 9, "diy"},
    {"Electronics", 8, "ce"},
    {"Film And TV", 19, "d_h_"},
    {"Garden And Outdoors", 12, "lp"},
    {"Grocery", 8, "grocery"},
    {"Health And Beauty", 4, "d"},
    {"Home And Garden", 2, "hg"},
    {"Jewellery", 9, "jewelry"},
    {"Kindle Store", 4, "kinc"},
    {"Kitchen And Home", 5, "kh"},
    {"Large Appliances", 18, "la"},
    {"Lighting", 5, "light"},
    {"MP3 Downloads", 2, "dmusic"},
    {"Music", 29, "m_h_"},
    {"Musical Instruments", 13, "MI"},
    {"Office Products", 8, "office"},
    {"PC And Video Games", 9, "vg_h_"},
    {"Pet Supplies", 10, "petsupplies"},
    {"Shoes And Accessories", 2, "sh"},
    {"Software", 13, "sw_h_"},
    {"Sports And Outdoors", 43, "sg"},
    {"Toys And Games", 29, "k_h_b_cs"},
    {"Video", 0, ""},
    {"Watches", 4, "watches"},
};
// MP3 Downloads, whose nodes are words. Its segment "dmusic/" contains "music/", which the
// dispatch test relies on.
constexpr int kMp3Index = 18;
constexpr int kMusicIndex = 19;
// Video keeps its place among the main categories but has no rows, so a link dispatched to it
// leaves the selector empty.
constexpr int kVideoIndex = 28;

QStringList mains(const QString &sourceUrl)
{
    StringListSelector selector;
    SetMainCategoriesUK(sourceUrl, selector);
    return selector.items();
}

QStringList subs(const QString &mainCatUrl)
{
    StringListSelector selector = prefilled();
    SetSubCategoriesUK(mainCatUrl, selector);
    return selector.items();
}

// The sub-categories of main category `index` on list `path`.
QStringList subsOf(int index, const char *path = "/best-sellers/zgbs/")
{
    // The main items are rebuilt on the chosen list on each call, so the sub links carry that
    // list's path, as in ".../gp/new-releases/music/231201/...".
    return subs(CategoryItemLink(mains(listLink(1, path)).value(index)));
}

} // namespace

TEST(UkLists, FiveWholeItemsWithoutTopRated)
{
    const char *const captions[] = {"Best Sellers", "Hot New Releases", "Movers and Shakers",
                                    "Most Gifted", "Most Wished For"};
    StringListSelector selector = prefilled();
    SetAmazonSourceUK(selector);
    SetAmazonSourceUK(selector); // a refill replaces, never appends
    // Two fills still give five items, so a refill replaces the earlier ones.
    ASSERT_EQ(selector.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(selector.item(i), MakeCategoryItem(listLink(1, kUkListPaths[i]), S(captions[i])));
}

TEST(UkMainCategories, ComposeOnTheListLinkPassedIn)
{
    for (const char *path : kUkListPaths) {
        SCOPED_TRACE(path);
        const QString source = listLink(1, path);
        // Unlike the US form, the main link ends at its segment and slash with no ref suffix. The
        // captured segment is collected to check for repeats.
        const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("<Z>") + QRegularExpression::escape(source)
            + QStringLiteral("([a-z-]+/)</Z>[^<>]+")));
        const QStringList items = mains(source);
        ASSERT_EQ(items.size(), int(std::size(kUkMains)));
        QStringList segments;
        for (int i = 0; i < items.size(); ++i) {
            const QRegularExpressionMatch match = form.match(items[i]);
            EXPECT_TRUE(match.hasMatch()) << items[i].toStdString();
            segments.append(match.captured(1));
            EXPECT_EQ(CategoryItemCaption(items[i]), S(kUkMains[i].caption));
        }
        EXPECT_TRUE(repeated(segments).isEmpty()) << repeated(segments).join(u',').toStdString();
    }
    // Pins the first main item's link whole: Baby on Best Sellers.
    EXPECT_EQ(CategoryItemLink(mains(listLink(1, "/best-sellers/zgbs/")).first()),
              S("http://www.amazon.co.uk/best-sellers/zgbs/baby/"));
}

TEST(UkSubCategories, EveryTableHasItsRowsAndLinkFormOnEveryList)
{
    // Every list, because the dispatch searches the whole link, list path included.
    for (const char *path : kUkListPaths) {
        SCOPED_TRACE(path);
        const QStringList mainItems = mains(listLink(1, path));
        ASSERT_EQ(mainItems.size(), int(std::size(kUkMains)));
        int total = 0;
        for (int i = 0; i < mainItems.size(); ++i) {
            SCOPED_TRACE(kUkMains[i].caption);
            const QString mainLink = CategoryItemLink(mainItems[i]);
            const QString code = S(kUkMains[i].code);
            // Node 2-10 digits without a leading zero; the MP3 table's nodes are words.
            const QString node = i == kMp3Index
                                     ? QStringLiteral("(digital-music-(?:album|track))")
                                     : QStringLiteral("([1-9][0-9]{1,9})");
            const QRegularExpression form(QRegularExpression::anchoredPattern(
                QStringLiteral("<Z>") + QRegularExpression::escape(mainLink) + node
                + QRegularExpression::escape(QStringLiteral("/ref=zg_bs_nav_") + code
                                             + QStringLiteral("_1_") + code
                                             + QStringLiteral("</Z>"))
                + QStringLiteral("([^<>]+)")));

            const QStringList items = subs(mainLink);
            // This includes Video, whose expected count is 0.
            EXPECT_EQ(items.size(), kUkMains[i].rows);
            total += expectWellFormedTable(items, form);
        }
        // Checked per list: each of the five lists must give the same 343 rows, the sum of the
        // rows column.
        EXPECT_EQ(total, 343);
    }
}

TEST(UkSubCategories, OnlyTwoNodesAppearUnderTwoMainCategories)
{
    QMap<QString, int> tablesPerNode;
    for (int i = 0; i < int(std::size(kUkMains)); ++i) {
        // section(-2, -2) takes the next-to-last slash field, the node before "ref=…". For
        // example, ".../baby/63026031/ref=zg_bs_nav_by_1_by" is counted under "63026031". Only
        // Best Sellers links are used.
        for (const QString &link : linksOf(subsOf(i)))
            ++tablesPerNode[link.section(u'/', -2, -2)];
    }
    QStringList shared;
    for (auto it = tablesPerNode.cbegin(); it != tablesPerNode.cend(); ++it) {
        if (it.value() > 1)
            shared.append(it.key());
    }
    // QMap's key ordering puts the two shared nodes in ascending string order.
    EXPECT_EQ(shared, QStringList({S("10709361"), S("84123031")}));
}

TEST(UkSubCategories, DispatchTakesTheFirstSegmentFoundInTheLink)
{
    const struct
    {
        const char *link;
        int table; // main-category index whose rows fill the selector; -1 none
    } cases[] = {
        // "dmusic/" also contains "music/"; its own test comes first
        {"http://www.amazon.co.uk/best-sellers/zgbs/dmusic/", kMp3Index},
        {"http://www.amazon.co.uk/gp/new-releases/music/", kMusicIndex},
        {"http://www.amazon.co.uk/gp/new-releases/musical-instruments/", 20},
        // anywhere in the link, in table order: "baby/" is tried before "kids/"
        {"http://www.amazon.co.uk/gp/most-gifted/kids/baby/", 0},
        {"http://www.amazon.co.uk/best-sellers/zgbs/video/", kVideoIndex},
        {"http://www.amazon.co.uk/best-sellers/zgbs/", -1},
        {"http://www.amazon.co.uk/best-sellers/zgbs/unknown/", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const QStringList items = subs(S(c.link));
        // Out-of-table links and Video both give an empty selector, so only tables with rows are
        // checked further.
        if (c.table < 0 || kUkMains[c.table].rows == 0) {
            EXPECT_TRUE(items.isEmpty());
            continue;
        }
        ASSERT_EQ(items.size(), kUkMains[c.table].rows);
        // Sub rows are composed on exactly the link passed in, even one such as ".../kids/baby/"
        // that no main item produces.
        EXPECT_TRUE(items.first().startsWith(QStringLiteral("<Z>") + S(c.link)));
        // The link ends with the table's code, as in "…_1_by" for Baby, which shows which table
        // filled the selector.
        EXPECT_TRUE(CategoryItemLink(items.first()).endsWith(S(kUkMains[c.table].code)));
    }

    // The UK MP3 table lists songs before albums, the reverse of rows 0 and 1 in the US table.
    EXPECT_EQ(captionsOf(subsOf(kMp3Index)), QStringList({S("MP3 Songs"), S("MP3 Albums")}));
}

TEST(UkSubCategories, KnownRowsAtTheirPositions)
{
    const struct
    {
        int main;
        int row;
        const char *tail; // the item after the main category's link
    } cases[] = {
        {0, 0, "60046031/ref=zg_bs_nav_by_1_by</Z>Activity &amp; Entertainment"},
        {0, 5, "63026031/ref=zg_bs_nav_by_1_by</Z>Christening"},
        {8, 0, "501778/ref=zg_bs_nav_d_h__1_d_h_</Z>Action And Adventure"},
        {9, 3, "11082851/ref=zg_bs_nav_lp_1_lp</Z>Garden Building And Décor"},
        {18, 0, "digital-music-track/ref=zg_bs_nav_dmusic_1_dmusic</Z>MP3 Songs"},
        {19, 16, "231201/ref=zg_bs_nav_m_h__1_m_h_</Z>Jazz"},
        {26, 42, "671791011/ref=zg_bs_nav_sg_1_sg</Z>Wrestling"},
        {29, 3, "199485031/ref=zg_bs_nav_watches_1_watches</Z>Accessories"},
    };
    const QStringList mainItems = mains(listLink(1, "/best-sellers/zgbs/"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        const QString mainLink = CategoryItemLink(mainItems.value(c.main));
        // The exact comparison keeps entity and accent forms as stored, such as "Activity &amp;
        // Entertainment" alongside "Garden Building And Décor".
        EXPECT_EQ(subs(mainLink).value(c.row), QStringLiteral("<Z>") + mainLink + S(c.tail));
    }

    EXPECT_EQ(CategoryItemLink(subsOf(0).value(5)),
              S("http://www.amazon.co.uk/best-sellers/zgbs/baby/63026031/ref=zg_bs_nav_by_1_by"));
    // Music under New Releases: the row links carry the list path that was passed to the main
    // categories.
    EXPECT_EQ(
        CategoryItemLink(subsOf(kMusicIndex, "/gp/new-releases/").value(16)),
        S("http://www.amazon.co.uk/gp/new-releases/music/231201/ref=zg_bs_nav_m_h__1_m_h_"));
}

TEST(UkSubCategories, NamedFillersMatchTheDispatch)
{
    using Filler = void (*)(const QString &, CategorySelector &);
    // Ordered by main-category index. The names do not follow the captions (SetSub_digital is
    // Kindle Store, SetSub_drugstore is Health And Beauty), so position, not name, ties each
    // filler to its table.
    const Filler fillers[] = {
        SetSub_baby,      SetSub_beauty,    SetSub_books,      SetSub_automotive,
        SetSub_clothing,  SetSub_computers, SetSub_diy,        SetSub_electronics,
        SetSub_dvd,       SetSub_outdoors,  SetSub_grocery,    SetSub_drugstore,
        SetSub_garden,    SetSub_jewelry,   SetSub_digital,    SetSub_kitchen,
        SetSub_appliances, SetSub_lighting, SetSub_dmusic,     SetSub_music,
        SetSub_musical,   SetSub_officeproduct, SetSub_videogames, SetSub_pet,
        SetSub_shoes,     SetSub_software,  SetSub_sports,     SetSub_kids,
        SetSub_video,     SetSub_watch,
    };
    ASSERT_EQ(std::size(fillers), std::size(kUkMains));
    // Uses Most Wished For, so the fillers are compared on a list other than Best Sellers.
    const QStringList mainItems = mains(listLink(1, "/gp/most-wished-for/"));
    for (int i = 0; i < int(std::size(fillers)); ++i) {
        SCOPED_TRACE(kUkMains[i].caption);
        const QString mainLink = CategoryItemLink(mainItems.value(i));
        StringListSelector selector = prefilled();
        fillers[i](mainLink, selector); // each filler clears on its own
        EXPECT_EQ(selector.items(), subs(mainLink));
    }
}

TEST(UkSubCategories, RefillsReplaceInsteadOfAppending)
{
    const QStringList mainItems = mains(listLink(1, "/best-sellers/zgbs/"));
    StringListSelector selector;
    SetSubCategoriesUK(CategoryItemLink(mainItems[0]), selector);
    SetSubCategoriesUK(CategoryItemLink(mainItems[26]), selector);
    SetSubCategoriesUK(CategoryItemLink(mainItems[0]), selector);
    // Back to Baby's 14 rows after Sports' 43, so none of the second fill's rows stayed behind.
    EXPECT_EQ(selector.count(), 14);
    SetSub_baby(CategoryItemLink(mainItems[0]), selector);
    EXPECT_EQ(selector.count(), 14);
    SetSubCategoriesUK(CategoryItemLink(mainItems[kVideoIndex]), selector);
    // Dispatching to Video empties the selector rather than leaving Baby's rows in it.
    EXPECT_EQ(selector.count(), 0);
}
