// How each storefront's catalogue fillers behave: composition on the chosen link, the named
// fillers against the dispatch, refills and the tables' own consistency. The entries themselves
// are checked once, against the golden dump of `tallyglass-cli catalogue` (CatalogueCli_test).

#include "CatalogueTestSupport.h"

#include "ACategories.h"
#include "AUKCategories.h"

#include <QMap>
#include <QRegularExpression>

#include <climits>
#include <vector>

using namespace tallyglass;
using namespace tallyglass::test;

namespace {

// Every filler in one shape: the US fillers ignore the link and compose on `AmazonURL`.
using Filler = void (*)(const QString &mainLink, CategorySelector &items);

template <void (*F)(CategorySelector &)>
void usFiller(const QString &, CategorySelector &items)
{
    F(items);
}

QStringList usMains(const QString &listLink)
{
    AmazonURL = listLink; // what choosing the list does
    StringListSelector selector;
    SetMainCategories(selector);
    return selector.items();
}

void usDispatch(const QString &listLink, int mainIndex, CategorySelector &items)
{
    AmazonURL = listLink;
    SetSubCategories(mainIndex, items);
}

QStringList ukMains(const QString &listLink)
{
    StringListSelector selector;
    SetMainCategoriesUK(listLink, selector);
    return selector.items();
}

void ukDispatch(const QString &listLink, int mainIndex, CategorySelector &items)
{
    SetSubCategoriesUK(CategoryItemLink(ukMains(listLink).value(mainIndex)), items);
}

struct Storefront
{
    const char *name;
    int site;
    void (*fillLists)(CategorySelector &);
    QStringList (*mains)(const QString &listLink);
    // Fills `items` with the sub-categories of main category `mainIndex` on list `listLink`,
    // through the storefront's own dispatch (by index on the US storefront, by link on the UK).
    void (*dispatch)(const QString &listLink, int mainIndex, CategorySelector &items);
    std::vector<Filler> fillers; // in main-category order
    const char *mainLinkEnd;     // what a main category's link adds after its path segment
    const char *node;            // a numeric node; the MP3 table's nodes are words
    int mp3Index;
    QStringList sharedNodes; // the only nodes standing under two main categories
};

const Storefront kUs{
    "Us",
    0,
    SetAmazonSource,
    usMains,
    usDispatch,
    // numbered with two gaps: there is no SetSub1 and no SetSub19
    {usFiller<SetSub0>,  usFiller<SetSub2>,  usFiller<SetSub3>,  usFiller<SetSub4>,
     usFiller<SetSub5>,  usFiller<SetSub6>,  usFiller<SetSub7>,  usFiller<SetSub8>,
     usFiller<SetSub9>,  usFiller<SetSub10>, usFiller<SetSub11>, usFiller<SetSub12>,
     usFiller<SetSub13>, usFiller<SetSub14>, usFiller<SetSub15>, usFiller<SetSub16>,
     usFiller<SetSub17>, usFiller<SetSub18>, usFiller<SetSub20>, usFiller<SetSub21>,
     usFiller<SetSub22>, usFiller<SetSub23>, usFiller<SetSub24>, usFiller<SetSub25>,
     usFiller<SetSub26>, usFiller<SetSub27>, usFiller<SetSub28>, usFiller<SetSub29>,
     usFiller<SetSub30>, usFiller<SetSub31>, usFiller<SetSub32>, usFiller<SetSub33>,
     usFiller<SetSub34>},
    "/ref=zg_bs_nav_0",
    "[1-9][0-9]{0,9}",
    19,
    {QStringLiteral("172574"), QStringLiteral("551242")},
};

const Storefront kUk{
    "Uk",
    1,
    SetAmazonSourceUK,
    ukMains,
    ukDispatch,
    {SetSub_baby, SetSub_beauty, SetSub_books, SetSub_automotive,
     SetSub_clothing, SetSub_computers, SetSub_diy, SetSub_electronics,
     SetSub_dvd, SetSub_outdoors, SetSub_grocery, SetSub_drugstore,
     SetSub_garden, SetSub_jewelry, SetSub_digital, SetSub_kitchen,
     SetSub_appliances, SetSub_lighting, SetSub_dmusic, SetSub_music,
     SetSub_musical, SetSub_officeproduct, SetSub_videogames, SetSub_pet,
     SetSub_shoes, SetSub_software, SetSub_sports, SetSub_kids,
     SetSub_video, SetSub_watch},
    "/",
    "[1-9][0-9]{1,9}",
    18,
    {QStringLiteral("10709361"), QStringLiteral("84123031")},
};

// Names the storefront in failure messages and test listings instead of an address.
void PrintTo(const Storefront *store, std::ostream *os)
{
    *os << store->name;
}

class StorefrontCatalogue : public ::testing::TestWithParam<const Storefront *>
{
protected:
    const Storefront &store() const { return *GetParam(); }

    QStringList listLinks() const
    {
        StringListSelector selector;
        store().fillLists(selector);
        return linksOf(selector.items());
    }

    // The sub-categories as the dispatch leaves them in a selector that held entries before.
    QStringList subs(const QString &listLink, int mainIndex) const
    {
        StringListSelector selector = prefilled();
        store().dispatch(listLink, mainIndex, selector);
        return selector.items();
    }

    // The path segment of a main category, read back from its link on `listLink`.
    QString segmentOf(const QString &listLink, const QString &mainItem) const
    {
        QString link = CategoryItemLink(mainItem);
        link.remove(0, listLink.size());
        link.chop(int(qstrlen(store().mainLinkEnd)));
        return link;
    }

    // The form of every row of main category `mainIndex` whose item is `mainItem` on
    // `listLink`. Captures: 1 the node, 2 the table's code, 3 the caption.
    QRegularExpression subForm(const QString &listLink, const QString &mainItem,
                               int mainIndex) const
    {
        const QString node = mainIndex == store().mp3Index
                                 ? QStringLiteral("digital-music-(?:album|track)")
                                 : S(store().node);
        return QRegularExpression(QRegularExpression::anchoredPattern(
            QStringLiteral("<Z>")
            + QRegularExpression::escape(listLink + segmentOf(listLink, mainItem)
                                         + QLatin1Char('/'))
            + QLatin1Char('(') + node
            + QStringLiteral(")/ref=zg_bs_nav_([A-Za-z_]+)_1_\\2</Z>([^<>]+)")));
    }

private:
    AmazonUrlGuard m_guard;
};

TEST_P(StorefrontCatalogue, ListsAreWholeItemsOnTheStorefrontAndRefillsReplace)
{
    StringListSelector fresh;
    store().fillLists(fresh);
    ASSERT_GT(fresh.count(), 0);
    for (const QString &item : fresh.items()) {
        EXPECT_EQ(item, MakeCategoryItem(CategoryItemLink(item), CategoryItemCaption(item)));
        EXPECT_TRUE(CategoryItemLink(item).startsWith(StorefrontAddress(store().site) + u'/'))
            << item.toStdString();
    }

    StringListSelector selector = prefilled();
    store().fillLists(selector);
    store().fillLists(selector); // a refill replaces, never appends
    EXPECT_EQ(selector.items(), fresh.items());
}

TEST_P(StorefrontCatalogue, MainCategoriesComposeOnTheChosenList)
{
    QStringList firstCaptions;
    for (const QString &list : listLinks()) {
        SCOPED_TRACE(list.toStdString());
        const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("<Z>") + QRegularExpression::escape(list) + QStringLiteral("[a-z-]+")
            + QRegularExpression::escape(S(store().mainLinkEnd)) + QStringLiteral("</Z>[^<>]+")));
        const QStringList items = store().mains(list);
        ASSERT_EQ(items.size(), qsizetype(store().fillers.size()));
        QStringList segments;
        for (const QString &item : items) {
            EXPECT_TRUE(form.match(item).hasMatch()) << item.toStdString();
            segments.append(segmentOf(list, item));
        }
        EXPECT_TRUE(repeated(segments).isEmpty()) << repeated(segments).join(u',').toStdString();

        // Only the link changes with the list.
        if (firstCaptions.isEmpty())
            firstCaptions = captionsOf(items);
        EXPECT_EQ(captionsOf(items), firstCaptions);
    }
}

TEST_P(StorefrontCatalogue, SubCategoryRowsComposeOnTheirMainCategoryOnEveryList)
{
    // Every list, because the UK dispatch searches the whole link, list path included.
    for (const QString &list : listLinks()) {
        SCOPED_TRACE(list.toStdString());
        const QStringList mainItems = store().mains(list);
        for (int i = 0; i < mainItems.size(); ++i) {
            SCOPED_TRACE(CategoryItemCaption(mainItems[i]).toStdString());
            const QRegularExpression form = subForm(list, mainItems[i], i);
            const QStringList items = subs(list, i);
            expectWellFormedTable(items, form); // also: no node or caption twice

            QStringList codes; // one code for the whole table
            for (const QString &item : items)
                codes.append(form.match(item).captured(2));
            codes.removeDuplicates();
            EXPECT_LE(codes.size(), 1) << codes.join(u',').toStdString();
        }
    }
}

TEST_P(StorefrontCatalogue, OnlyTheStorefrontsOwnNodesStandUnderTwoMainCategories)
{
    // A node copied into the wrong table shows up here.
    const QString list = listLinks().value(0);
    const QStringList mainItems = store().mains(list);
    QMap<QString, int> tablesPerNode;
    for (int i = 0; i < mainItems.size(); ++i) {
        const QRegularExpression form = subForm(list, mainItems[i], i);
        QSet<QString> nodes;
        for (const QString &item : subs(list, i))
            nodes.insert(form.match(item).captured(1));
        for (const QString &node : nodes)
            ++tablesPerNode[node];
    }
    QStringList shared;
    for (auto it = tablesPerNode.cbegin(); it != tablesPerNode.cend(); ++it) {
        if (it.value() > 1)
            shared.append(it.key());
    }
    EXPECT_EQ(shared, store().sharedNodes);
}

TEST_P(StorefrontCatalogue, NamedFillersMatchTheDispatchOnEveryList)
{
    for (const QString &list : listLinks()) {
        SCOPED_TRACE(list.toStdString());
        const QStringList mainItems = store().mains(list);
        ASSERT_EQ(mainItems.size(), qsizetype(store().fillers.size()));
        for (int i = 0; i < mainItems.size(); ++i) {
            SCOPED_TRACE(CategoryItemCaption(mainItems[i]).toStdString());
            const QStringList expected = subs(list, i);
            StringListSelector selector = prefilled();
            store().fillers[size_t(i)](CategoryItemLink(mainItems[i]), selector); // clears itself
            EXPECT_EQ(selector.items(), expected);
        }
    }
}

TEST_P(StorefrontCatalogue, RefillsReplaceInsteadOfAppending)
{
    const QStringList lists = listLinks();
    ASSERT_GE(lists.size(), 2);
    const QString list = lists.first();
    const int mainCount = int(store().mains(list).size());
    const QStringList first = subs(list, 0);
    ASSERT_FALSE(first.isEmpty());

    StringListSelector selector;
    store().dispatch(list, 0, selector);
    store().dispatch(list, 5, selector);
    store().dispatch(list, 0, selector);
    EXPECT_EQ(selector.items(), first);
    store().fillers[0](CategoryItemLink(store().mains(list).value(0)), selector);
    EXPECT_EQ(selector.items(), first);

    // Every table, an empty one included, replaces what the one before left.
    for (int i = 0; i < mainCount; ++i) {
        store().dispatch(list, i, selector);
        EXPECT_EQ(selector.items(), subs(list, i)) << i;
    }

    // Filled again after another list was chosen, the rows are built on the new list's link.
    const QString other = lists.last();
    const QStringList otherMains = store().mains(other);
    store().fillers[0](CategoryItemLink(otherMains.value(0)), selector);
    EXPECT_EQ(selector.items(), subs(other, 0));
    EXPECT_TRUE(CategoryItemLink(selector.item(0)).startsWith(other))
        << selector.item(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothStorefronts, StorefrontCatalogue, ::testing::Values(&kUs, &kUk),
                         [](const ::testing::TestParamInfo<const Storefront *> &info) {
                             return std::string(info.param->name);
                         });

// The dispatch's own key differs: the US storefront picks a table by index, the UK storefront by
// the text of the main category's link.

TEST(UsCatalogueDispatch, IndexOutsideTheTableLeavesTheSelectorEmpty)
{
    AmazonUrlGuard guard;
    for (int index : {-1, 33, 34, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        StringListSelector selector = prefilled();
        usDispatch(listLink(0, "/best-sellers/zgbs/"), index, selector);
        EXPECT_EQ(selector.count(), 0);
    }
}

TEST(UkCatalogueDispatch, TakesTheFirstSegmentFoundInTheLink)
{
    const struct
    {
        const char *link;
        Filler table; // whose rows fill the selector; none leaves it empty
    } cases[] = {
        // "dmusic/" also contains "music/"; its own test comes first
        {"http://www.amazon.co.uk/best-sellers/zgbs/dmusic/", SetSub_dmusic},
        {"http://www.amazon.co.uk/gp/new-releases/music/", SetSub_music},
        {"http://www.amazon.co.uk/gp/new-releases/musical-instruments/", SetSub_musical},
        // anywhere in the link, in table order: "baby/" is tried before "kids/"
        {"http://www.amazon.co.uk/gp/most-gifted/kids/baby/", SetSub_baby},
        {"http://www.amazon.co.uk/best-sellers/zgbs/video/", nullptr}, // a table without rows
        {"http://www.amazon.co.uk/best-sellers/zgbs/", nullptr},
        {"http://www.amazon.co.uk/best-sellers/zgbs/unknown/", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        StringListSelector selector = prefilled();
        SetSubCategoriesUK(S(c.link), selector);
        if (!c.table) {
            EXPECT_EQ(selector.count(), 0);
            continue;
        }
        StringListSelector expected;
        c.table(S(c.link), expected);
        ASSERT_GT(expected.count(), 0);
        EXPECT_EQ(selector.items(), expected.items());
        EXPECT_TRUE(selector.item(0).startsWith(QStringLiteral("<Z>") + S(c.link)));
    }
}

} // namespace
