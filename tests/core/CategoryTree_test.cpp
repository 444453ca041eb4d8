// The category tree of today's list pages. Fixtures: tree_us_tools.html (the tree card of the
// US Tools & Home Improvement page), cards_page_de.html (the German Elektronik & Foto page's
// tree and first cards); the other markups are built here from the same card, as a category
// without sub-categories, a list root and a later year's nested lists would show it.

#include "CategoryTree.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QString>

using namespace tallyglass;

using testing_support::dataFile;

namespace {

// Address of the page each tree is read for. Relative hrefs in the built markups resolve against
// it, which is why every link checked below starts with its scheme and host.
const QString usBase = QStringLiteral("https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/ref=zg_bs_nav_hi_0");

// A tree card in the markup of the shared pages: `items` are the tree's items in order.
QString card(const QString &items)
{
    // The tree card is recognised by its data-card-metrics-id. A list-grid card follows it with a
    // product link, so a reader that went past the tree card's end would pick up "later link" as a
    // sub-category.
    return QStringLiteral("<html><body><div class=\"c\" role=\"tree\" "
                          "data-card-metrics-id=\"p13n-zg-nav-tree-all_zeitgeist-lists_0\">")
           + items + QStringLiteral("</div><div data-card-metrics-id=\"p13n-zg-list-grid\">"
                                    "<a href=\"/dp/B000000001\">later link</a></div></body></html>");
}

QString link(const QString &href, const QString &name)
{
    // href and name go in unescaped, so callers can pass markup, entities and odd schemes on
    // purpose.
    return QStringLiteral("<div role=\"treeitem\"><a href=\"%1\">%2</a></div>").arg(href, name);
}

QString selected(const QString &name)
{
    // The selected span marks the page's own category, and tree.name is read from it.
    return QStringLiteral("<div role=\"treeitem\"><span class=\"_p13n-zg-nav-tree-all_style_zg-"
                          "selected__1SfhQ\">%1</span></div>").arg(name);
}

QString group(const QString &items)
{
    // A role="group" right after the selected item holds its sub-categories. A group whose items
    // include the selected one holds siblings instead.
    return QStringLiteral("<div role=\"group\" class=\"g\">") + items + QStringLiteral("</div>");
}

// Gathers captions in tree order, so a whole expected list can be compared in one EXPECT_EQ.
QStringList captions(const CategoryTree &tree)
{
    QStringList out;
    for (const TreeEntry &e : tree.subCategories)
        out << e.caption;
    return out;
}

TEST(CategoryTree, UsPageGivesItsThirteenSubCategoriesInPageOrder)
{
    const CategoryTree tree = readCategoryTree(dataFile("tree_us_tools.html"), usBase);
    ASSERT_TRUE(tree.found);
    EXPECT_EQ(tree.name, u"Tools & Home Improvement");
    ASSERT_EQ(tree.subCategories.size(), 13u);
    EXPECT_EQ(tree.subCategories[0].caption, u"Air Tools");
    EXPECT_EQ(tree.subCategories[0].link,
              u"https://www.amazon.com/Best-Sellers-Tools-Home-Improvement-Air-Powered-Tools/zgbs/hi/552684/ref=zg_bs_nav_hi_1");
    EXPECT_EQ(tree.subCategories[5].caption, u"Kitchen & Bath Fixtures");
    EXPECT_EQ(tree.subCategories[12].caption, u"Storage & Home Organization");
    // "Any Department" is the upward link standing before the selected item. It is never a
    // sub-category, and neither is a link in the later grid card.
    EXPECT_FALSE(captions(tree).contains(u"Any Department"));
    EXPECT_FALSE(captions(tree).contains(u"later link"));
}

// Base is http on another host: resolved links keep that scheme and host. Names like "Zubehör"
// come out decoded from the page's bytes.
TEST(CategoryTree, GermanPageDecodesItsNamesAndKeepsItsHost)
{
    const CategoryTree tree =
        readCategoryTree(dataFile("cards_page_de.html"), QStringLiteral("http://www.amazon.de/gp/bestsellers/ce-de/"));
    ASSERT_TRUE(tree.found);
    EXPECT_EQ(tree.name, u"Elektronik & Foto");
    ASSERT_EQ(tree.subCategories.size(), 18u);
    EXPECT_EQ(tree.subCategories[1].caption, u"Batterien, Akkus & Zubehör");
    EXPECT_EQ(tree.subCategories[1].link,
              u"http://www.amazon.de/gp/bestsellers/ce-de/569868/ref=zg_bs_nav_ce-de_1");
    EXPECT_EQ(tree.subCategories.back().caption, u"Tragbare Geräte");
}

TEST(CategoryTree, MarkupsOfOtherPagesAndYears)
{
    // Each case gives the expected tree.name in `selected` and the expected captions, in order, in
    // `subs`.
    const struct
    {
        const char *name;
        QString page;
        const char16_t *selected;
        QStringList subs;
    } cases[] = {
        {"a category without sub-categories: its neighbours are siblings",
         card(link(QStringLiteral("/zgbs"), QStringLiteral("Any Department"))
              + link(QStringLiteral("/zgbs/hi"), QStringLiteral("Tools"))
              + group(link(QStringLiteral("/zgbs/hi/1"), QStringLiteral("Air Tools"))
                      + selected(QStringLiteral("Appliances"))
                      + link(QStringLiteral("/zgbs/hi/3"), QStringLiteral("Building Supplies")))),
         u"Appliances", {}},
        {"a list root names the departments",
         card(selected(QStringLiteral("Any Department"))
              + group(link(QStringLiteral("/zgbs/amazon-devices"), QStringLiteral("Amazon Devices &amp; Accessories"))
                      + link(QStringLiteral("/zgbs/appliances"), QStringLiteral("Appliances")))),
         u"Any Department", {QStringLiteral("Amazon Devices & Accessories"), QStringLiteral("Appliances")}},
        {"nested lists without a tree role, the page's own item marked aria-current",
         card(QStringLiteral("<ul><li><a href=\"/zgbs\">‹ Any Department</a><ul><li>"
                             "<span aria-current=\"page\">Tools</span><ul>"
                             "<li><a href=\"/zgbs/hi/1\">Air Tools</a></li>"
                             "<li><a href=\"/zgbs/hi/2\">Appliances</a></li></ul></li>"
                             "<li><a href=\"/zgbs/garden\">Garden</a></li></ul></li></ul>")),
         u"Tools", {QStringLiteral("Air Tools"), QStringLiteral("Appliances")}},
        {"list items left open",
         card(QStringLiteral("<ul><li><span aria-current=page>Tools</span><ul>"
                             "<li><a href=/zgbs/hi/1>Air Tools<li><a href=/zgbs/hi/2>Appliances</a>"
                             "</ul><li><a href=/zgbs/garden>Garden</a></ul>")),
         u"Tools", {QStringLiteral("Air Tools"), QStringLiteral("Appliances")}},
        {"a nested group inside the sub-categories is not theirs",
         card(selected(QStringLiteral("Tools"))
              + group(link(QStringLiteral("/a"), QStringLiteral("A"))
                      + group(link(QStringLiteral("/a/1"), QStringLiteral("A one")))
                      + link(QStringLiteral("/b"), QStringLiteral("B")))),
         u"Tools", {QStringLiteral("A"), QStringLiteral("B")}},
        {"names with markup, line breaks and references",
         card(selected(QStringLiteral("T<b>oo</b>ls\n"))
              + group(link(QStringLiteral("/a"), QStringLiteral("<i>Air</i>\r\n  Tools"))
                      + link(QStringLiteral("/b"), QStringLiteral("&lt;script&gt;x&#233;"))
                      + link(QStringLiteral("/c"), QStringLiteral("  ")))),
         u"Tools", {QStringLiteral("Air Tools"), QStringLiteral("<script>xé")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryTree tree = readCategoryTree(c.page, usBase);
        ASSERT_TRUE(tree.found);
        // The first case's selected "Appliances" sits inside a group with no group after it, so
        // `subs` is empty. Its neighbours Air Tools and Building Supplies are siblings, not
        // children.
        EXPECT_EQ(tree.name, QString::fromUtf16(c.selected));
        // The third and fourth cases mark the page with aria-current instead of the selected
        // class. Only the ul right under that item counts, so "Garden", a sibling one level up,
        // stays out. The fourth also leaves li unclosed and attributes unquoted.
        EXPECT_EQ(captions(tree), c.subs);
        for (const TreeEntry &e : tree.subCategories)
            EXPECT_TRUE(e.link.startsWith(u"https://www.amazon.com/")) << e.link.toStdString();
    }
}

TEST(CategoryTree, OnlyLinksOnThePagesOwnHostAreKeptEachOnce)
{
    // Of twelve items, only links on the base host over http or https survive. javascript in any
    // case, other hosts, scheme-relative, ftp, file, data and an anchor without href are all
    // dropped.
    const QString page = card(
        selected(QStringLiteral("Tools"))
        + group(link(QStringLiteral("javascript:alert(1)"), QStringLiteral("Script"))
                + link(QStringLiteral("JavaScript:alert(1)"), QStringLiteral("Script 2"))
                + link(QStringLiteral("https://evil.example/zgbs"), QStringLiteral("Elsewhere"))
                + link(QStringLiteral("//evil.example/zgbs"), QStringLiteral("Scheme-relative"))
                + link(QStringLiteral("ftp://www.amazon.com/x"), QStringLiteral("Ftp"))
                + link(QStringLiteral("file:///etc/passwd"), QStringLiteral("File"))
                + link(QStringLiteral("data:text/html,x"), QStringLiteral("Data"))
                + link(QStringLiteral("/zgbs/hi/1#top"), QStringLiteral("Air Tools"))
                + link(QStringLiteral("/zgbs/hi/1"), QStringLiteral("Air Tools again"))
                + link(QStringLiteral("http://www.amazon.com/zgbs/hi/2"), QStringLiteral("Plain http"))
                + link(QStringLiteral("/zgbs/hi/3?a=<b>"), QStringLiteral("Odd query"))
                + QStringLiteral("<div role=\"treeitem\"><a>No address</a></div>")));
    const CategoryTree tree = readCategoryTree(page, usBase);
    ASSERT_TRUE(tree.found);
    // "/zgbs/hi/1#top" and "/zgbs/hi/1" count as one link once the fragment is removed. The first
    // one seen keeps its caption, so "Air Tools again" is gone. A plain-http link on the same host
    // is kept.
    EXPECT_EQ(captions(tree), (QStringList{QStringLiteral("Air Tools"), QStringLiteral("Plain http"),
                                           QStringLiteral("Odd query")}));
    // The kept link has no fragment and is made absolute on the https base.
    EXPECT_EQ(tree.subCategories[0].link, u"https://www.amazon.com/zgbs/hi/1");
    // A '<' from the query never reaches the stored link as a raw character.
    EXPECT_FALSE(tree.subCategories[2].link.contains(u'<'));
}

// Every case must give found false and no sub-categories, rather than a partial tree.
TEST(CategoryTree, PagesWithoutATreeOrASelectedItem)
{
    const struct
    {
        const char *name;
        QString page;
    } cases[] = {
        {"no card", QStringLiteral("<html><div role=\"tree\"><span class=\"selected\">X</span>"
                                   "<div role=\"group\"><a href=\"/a\">A</a></div></div></html>")},
        {"a card without a selected item",
         card(link(QStringLiteral("/zgbs"), QStringLiteral("Any Department"))
              + group(link(QStringLiteral("/a"), QStringLiteral("A"))))},
        {"empty", QString()},
        {"cut off in the card's tag", QStringLiteral("<div data-card-metrics-id=\"nav-tree")},
        {"the attribute name in text", QStringLiteral("data-card-metrics-id nav-tree <b>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryTree tree = readCategoryTree(c.page, usBase);
        EXPECT_FALSE(tree.found);
        EXPECT_TRUE(tree.subCategories.empty());
    }
}

// The reader has to cope with size and depth without dropping or reordering entries.
TEST(CategoryTree, TenThousandSubCategoriesAndDeepNesting)
{
    QString items;
    for (int i = 0; i < 10000; ++i)
        items += link(QStringLiteral("/zgbs/x/%1").arg(i), QStringLiteral("Category %1").arg(i));
    // 10000 items in one group must all be kept, in order, with the last one's caption intact.
    CategoryTree tree = readCategoryTree(card(selected(QStringLiteral("Big")) + group(items)), usBase);
    ASSERT_EQ(tree.subCategories.size(), 10000u);
    EXPECT_EQ(tree.subCategories.back().caption, u"Category 9999");

    // Thousands of elements left open and stray end tags: the card is still read to its end.
    const QString open = QStringLiteral("<span>").repeated(20000);
    const QString stray = QStringLiteral("</em>").repeated(20000);
    // The selected item and its group come after all 40000 unbalanced tags, so found and the
    // single caption prove the reader got past them.
    tree = readCategoryTree(card(open + stray + selected(QStringLiteral("Deep"))
                                 + group(link(QStringLiteral("/a"), QStringLiteral("A")))),
                            usBase);
    ASSERT_TRUE(tree.found);
    EXPECT_EQ(captions(tree), QStringList{QStringLiteral("A")});
}

} // namespace
