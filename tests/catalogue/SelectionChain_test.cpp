/*
 * Drives a SelectionChain over three selectors: the storefront's lists, the main categories and
 * the sub-categories. Each choice must empty every selector below it before refilling the next
 * one. All three selectors start prefilled, so a missing clear shows. US list choices write the
 * global AmazonURL, which the US fillers compose on; UK and tree-read storefronts build on their
 * own links instead. Calls follow the order site, source, category, since each step fills from the
 * choice above it.
 */
#include "CatalogueTestSupport.h"

#include "ACategories.h"
#include "SelectionChain.h"
#include "Storefronts.h"

using namespace tallyglass;
using namespace tallyglass::test;

namespace {

// Storefront indices as StorefrontAddress numbers them: 0 is amazon.com and 1 is amazon.co.uk.
constexpr int kUs = 0;
constexpr int kUk = 1;

class SelectionChainTest : public ::testing::Test
{
protected:
    SelectionChainTest()
        : sources(prefilled())
        , categories(prefilled())
        , subCategories(prefilled())
        , chain(sources, categories, subCategories)
    {
    }

    // Declared first so that it is built before the chain and destroyed after it, restoring
    // AmazonURL once every member is gone.
    AmazonUrlGuard guard;
    StringListSelector sources;
    StringListSelector categories;
    StringListSelector subCategories;
    // Declared last because members initialise in declaration order and its constructor takes the
    // three selectors, which must already exist.
    SelectionChain chain;
};

} // namespace

TEST_F(SelectionChainTest, SiteChangeEmptiesEverythingAndFillsOnlyTheLists)
{
    const struct
    {
        int site;
        int lists;
    } cases[] = {{kUs, 6}, {kUk, 5}, {-1, 0}, {2, 5}, {int(storefronts().size()), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.site);
        // Fills down to the 12 sub-categories of US main category 0, so the site change has real
        // entries to empty.
        chain.siteChanged(kUs);
        chain.sourceChanged(kUs, 0);
        chain.categoryChanged(kUs, 0);
        ASSERT_EQ(subCategories.count(), 12);

        chain.siteChanged(c.site);
        EXPECT_EQ(sources.count(), c.lists);
        EXPECT_EQ(categories.count(), 0);
        EXPECT_EQ(subCategories.count(), 0);
    }
    // "Hot New Releases" moves up one place on the UK storefront, which has no "Top Rated".
    chain.siteChanged(kUk);
    EXPECT_EQ(CategoryItemCaption(sources.item(1)), S("Hot New Releases"));
    chain.siteChanged(kUs);
    EXPECT_EQ(CategoryItemCaption(sources.item(2)), S("Hot New Releases"));
}

TEST_F(SelectionChainTest, UsListChoiceSetsAmazonUrlAndRefillsTheMainCategories)
{
    chain.siteChanged(kUs);
    chain.sourceChanged(kUs, 0);
    // Main category 5 of the first US list has 36 rows, which gives the list change below a full
    // selector to clear.
    chain.categoryChanged(kUs, 5);
    ASSERT_EQ(subCategories.count(), 36);

    chain.sourceChanged(kUs, 1); // "Top Rated"
    EXPECT_EQ(AmazonURL, S("http://www.amazon.com/gp/top-rated/"));
    EXPECT_EQ(categories.count(), 33); // replaced, not appended
    EXPECT_EQ(categories.item(0),
              S("<Z>http://www.amazon.com/gp/top-rated/appliances/ref=zg_bs_nav_0</Z>Appliances"));
    EXPECT_EQ(subCategories.count(), 0); // a sub-category must be chosen again

    chain.categoryChanged(kUs, 22); // "Music"
    // Row 15 shows the rows are composed on the Top Rated link set just before, not on the list
    // chosen first.
    ASSERT_EQ(subCategories.count(), 27);
    EXPECT_EQ(subCategories.item(15),
              S("<Z>http://www.amazon.com/gp/top-rated/music/34/ref=zg_bs_nav_m_1_m</Z>Jazz"));
}

TEST_F(SelectionChainTest, UkChoicesBuildOnTheirOwnLinksAndLeaveAmazonUrlAlone)
{
    chain.siteChanged(kUs);
    chain.sourceChanged(kUs, 4);
    // Remembered to show that later UK choices never overwrite the URL the US list choice set.
    const QString usList = AmazonURL;

    chain.siteChanged(kUk);
    chain.sourceChanged(kUk, 1); // "Hot New Releases"
    EXPECT_EQ(AmazonURL, usList);
    ASSERT_EQ(categories.count(), 30);
    EXPECT_EQ(CategoryItemLink(categories.item(19)),
              S("http://www.amazon.co.uk/gp/new-releases/music/"));

    chain.categoryChanged(kUk, 19); // "Music"
    ASSERT_EQ(subCategories.count(), 29);
    EXPECT_EQ(CategoryItemLink(subCategories.item(16)),
              S("http://www.amazon.co.uk/gp/new-releases/music/231201/ref=zg_bs_nav_m_h__1_m_h_"));

    chain.categoryChanged(kUk, 18); // "MP3 Downloads", not the Music table
    EXPECT_EQ(captionsOf(subCategories.items()), QStringList({S("MP3 Songs"), S("MP3 Albums")}));
    chain.categoryChanged(kUk, 28); // "Video"
    // The UK Video table has no rows, so the selector is left empty rather than holding the MP3
    // rows from before.
    EXPECT_EQ(subCategories.count(), 0);
}

TEST_F(SelectionChainTest, ChoicesOutsideTheSelectorsOnlyClear)
{
    chain.siteChanged(kUs);
    chain.sourceChanged(kUs, 0);
    chain.categoryChanged(kUs, 0);
    const QString listBefore = AmazonURL;

    // Index -1 empties only the sub-categories; the main categories above keep their 33 entries.
    chain.categoryChanged(kUs, -1);
    EXPECT_EQ(subCategories.count(), 0);
    EXPECT_EQ(categories.count(), 33);

    chain.categoryChanged(kUs, 0);
    // The US storefront fills 6 lists, indices 0 to 5, so 6 lies outside. It clears both lower
    // selectors and leaves AmazonURL as it was.
    chain.sourceChanged(kUs, 6);
    EXPECT_EQ(categories.count(), 0);
    EXPECT_EQ(subCategories.count(), 0);
    EXPECT_EQ(AmazonURL, listBefore);

    // With no storefront chosen a list choice only clears as well.
    chain.sourceChanged(-1, 0);
    // The lists stay at the six US entries, because only a site change refills them.
    EXPECT_EQ(categories.count(), 0);
    EXPECT_EQ(sources.count(), 6);
}

TEST_F(SelectionChainTest, TodaysStorefrontsFillTheirCategoriesFromThePagesTrees)
{
    const int de = storefrontIndex(u"amazon.de");
    QStringList asked;
    bool failNext = false;
    // The lambda records every link asked for and answers with two entries built under that link,
    // or std::nullopt once failNext is set. It also checks that each read is for the German
    // storefront.
    chain.setTreeReader([&](int site, const QString &link) -> std::optional<std::vector<TreeEntry>> {
        EXPECT_EQ(site, de);
        asked << link;
        if (failNext)
            return std::nullopt;
        return std::vector<TreeEntry>{{S("A & B"), link + S("a/")}, {S("C"), link + S("c/")}};
    });

    chain.siteChanged(de);
    ASSERT_EQ(sources.count(), 5);
    EXPECT_EQ(sources.item(0), S("<Z>http://www.amazon.de/gp/bestsellers/</Z>Best Sellers"));
    EXPECT_EQ(CategoryItemCaption(sources.item(4)), S("Most Gifted"));
    EXPECT_TRUE(asked.isEmpty()); // nothing is read before a list is chosen

    chain.sourceChanged(de, 1);
    // Choosing list 1 asks exactly once, for that list's own link.
    EXPECT_EQ(asked, QStringList{S("http://www.amazon.de/gp/new-releases/")});
    ASSERT_EQ(categories.count(), 2);
    EXPECT_EQ(categories.item(0), S("<Z>http://www.amazon.de/gp/new-releases/a/</Z>A & B"));
    EXPECT_EQ(subCategories.count(), 0);

    chain.categoryChanged(de, 1);
    // The category step reads the chosen main category's link, so the second level lies one path
    // segment deeper.
    EXPECT_EQ(asked.last(), S("http://www.amazon.de/gp/new-releases/c/"));
    ASSERT_EQ(subCategories.count(), 2);
    EXPECT_EQ(CategoryItemLink(subCategories.item(1)), S("http://www.amazon.de/gp/new-releases/c/c/"));

    // A page that cannot be read leaves the selector empty; the built-in storefronts never ask.
    failNext = true;
    chain.categoryChanged(de, 0);
    EXPECT_EQ(subCategories.count(), 0);
    const qsizetype asks = asked.size();
    chain.siteChanged(kUk);
    chain.sourceChanged(kUk, 0);
    chain.categoryChanged(kUk, 0);
    // The number of reads is unchanged across the UK choices, which fill from built-in tables.
    EXPECT_EQ(asked.size(), asks);
    EXPECT_GT(subCategories.count(), 0);
}
