/*
 * Checks how catalogue items are encoded and read back, how storefronts are looked up by index,
 * and how a StringListSelector treats positions. An item puts a link between <Z> and </Z> and the
 * caption after it. The readers split at the first </Z>. When the markup is missing or has no
 * closing marker, they fall back to the whole text. Storefront indices outside the table give an
 * empty address, and selector reads or writes outside the entries do nothing.
 */
#include "CatalogueTestSupport.h"

#include "CategoryItem.h"
#include "CategorySelector.h"

using namespace tallyglass;
using namespace tallyglass::test;

TEST(Storefronts, DomainsAndAddressesByIndex)
{
    const QStringList domains = StorefrontDomains();
    // The table holds 21 domains, so indices run from 0 to 20; the last two checks probe one step
    // past each end.
    ASSERT_EQ(domains.size(), 21);
    EXPECT_EQ(domains.mid(0, 3), QStringList({S("amazon.com"), S("amazon.co.uk"), S("amazon.de")}));
    EXPECT_EQ(StorefrontAddress(0), S("http://www.amazon.com"));
    EXPECT_EQ(StorefrontAddress(1), S("http://www.amazon.co.uk"));
    EXPECT_EQ(StorefrontAddress(2), S("http://www.amazon.de"));
    EXPECT_EQ(StorefrontAddress(-1), QString());
    EXPECT_EQ(StorefrontAddress(21), QString());
}

TEST(CategoryItem, ReadsLinkAndCaptionBack)
{
    // Each case pairs an item with the link and caption the readers must return. Without a closing
    // marker the link drops only the leading <Z>, while the caption keeps the whole text.
    const struct
    {
        const char *item;
        const char *link;
        const char *caption;
    } cases[] = {
        {"<Z>http://www.amazon.com/gp/top-rated/</Z>Top Rated",
         "http://www.amazon.com/gp/top-rated/", "Top Rated"},
        // the caption keeps blanks, entities and later markup as they are
        {"<Z>http://a/b</Z>Camera & Photo ", "http://a/b", "Camera & Photo "},
        {"<Z>http://a/b</Z>Bath &amp; Shower", "http://a/b", "Bath &amp; Shower"},
        {"<Z>http://a/b</Z>x</Z>y", "http://a/b", "x</Z>y"},
        {"<Z>http://a/b</Z>", "http://a/b", ""},
        // no markup: a plain entry such as a storefront's domain name
        {"amazon.co.uk", "amazon.co.uk", "amazon.co.uk"},
        {"<Z>http://a/b", "http://a/b", "<Z>http://a/b"}, // no closing marker
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // One loop covers every case, so the trace names the item in any failure message.
        SCOPED_TRACE(c.item);
        EXPECT_EQ(CategoryItemLink(S(c.item)), S(c.link));
        EXPECT_EQ(CategoryItemCaption(S(c.item)), S(c.caption));
    }
}

TEST(CategoryItem, MakeAndReadBackRoundTrip)
{
    const QString item = MakeCategoryItem(S("http://www.amazon.com/x/"), S("Libros en español"));
    EXPECT_EQ(item, S("<Z>http://www.amazon.com/x/</Z>Libros en español"));
    EXPECT_EQ(CategoryItemLink(item), S("http://www.amazon.com/x/"));
    EXPECT_EQ(CategoryItemCaption(item), S("Libros en español"));
}

TEST(StringListSelector, IgnoresPositionsOutsideItsEntries)
{
    StringListSelector selector;
    selector.add(S("a"));
    // Position 1 is one past the single entry and -1 is before it, so neither write may change or
    // grow the list.
    selector.setItem(1, S("b"));
    selector.setItem(-1, S("b"));
    EXPECT_EQ(selector.items(), QStringList({S("a")}));
    EXPECT_EQ(selector.item(1), QString());
    EXPECT_EQ(selector.item(-1), QString());
    selector.clear();
    EXPECT_EQ(selector.count(), 0);
}
