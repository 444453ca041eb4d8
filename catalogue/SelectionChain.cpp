/*
 * Drives the cascade over three borrowed selectors. Each handler clears every selector below the
 * one that changed, then refills the next one: from the built-in tables for the US and UK, or, for
 * any other storefront that storefrontAt knows, from today's lists and the injected tree reader.
 */
#include "SelectionChain.h"

#include "ACategories.h"
#include "AUKCategories.h"
#include "CategoryItem.h"
#include "Storefronts.h"

namespace tallyglass {

namespace {

// These are the only indices with built-in tables; any other index is checked with storefrontAt.
constexpr int kUs = 0;
constexpr int kUk = 1;

bool isEntry(const CategorySelector &selector, int i)
{
    return i >= 0 && i < selector.count();
}

} // namespace

SelectionChain::SelectionChain(CategorySelector &sources, CategorySelector &categories,
                               CategorySelector &subCategories)
    : m_sources(sources)
    , m_categories(categories)
    , m_subCategories(subCategories)
{
}

void SelectionChain::siteChanged(int siteIndex)
{
    m_sources.clear();
    m_categories.clear();
    m_subCategories.clear();
    if (siteIndex == kUs)
        SetAmazonSource(m_sources);
    else if (siteIndex == kUk)
        SetAmazonSourceUK(m_sources);
    else if (storefrontAt(siteIndex)) {
        const QString address = StorefrontAddress(siteIndex);
        // Each list's path is appended to the storefront's address, the same composition that
        // fillListItems uses for the built-in lists.
        for (const StorefrontList &list : todaysLists())
            m_sources.add(MakeCategoryItem(address + QString::fromUtf16(list.path),
                                           QString::fromUtf16(list.caption)));
    }
}

void SelectionChain::fillFromTree(int siteIndex, const QString &link, CategorySelector &into)
{
    // With no reader, or when the reader returns no value, `into` keeps what the caller left,
    // which every caller has just cleared.
    if (!m_treeReader)
        return;
    const std::optional<std::vector<TreeEntry>> entries = m_treeReader(siteIndex, link);
    if (!entries)
        return;
    for (const TreeEntry &entry : *entries)
        into.add(MakeCategoryItem(entry.link, entry.caption));
}

void SelectionChain::sourceChanged(int siteIndex, int sourceIndex)
{
    m_categories.clear();
    m_subCategories.clear();
    if (!isEntry(m_sources, sourceIndex))
        return;
    const QString link = CategoryItemLink(m_sources.item(sourceIndex));
    if (siteIndex == kUs) {
        // AmazonURL is assigned before SetMainCategories runs, since that call gets no link
        // argument.
        AmazonURL = link;
        SetMainCategories(m_categories);
    } else if (siteIndex == kUk) {
        SetMainCategoriesUK(link, m_categories);
    } else if (storefrontAt(siteIndex)) {
        fillFromTree(siteIndex, link, m_categories);
    }
}

void SelectionChain::categoryChanged(int siteIndex, int categoryIndex)
{
    m_subCategories.clear();
    if (!isEntry(m_categories, categoryIndex))
        return;
    // The US filler gets only the position, while the UK filler and the tree reader get the link
    // that CategoryItemLink takes from the chosen entry.
    if (siteIndex == kUs)
        SetSubCategories(categoryIndex, m_subCategories);
    else if (siteIndex == kUk)
        SetSubCategoriesUK(CategoryItemLink(m_categories.item(categoryIndex)), m_subCategories);
    else if (storefrontAt(siteIndex))
        fillFromTree(siteIndex, CategoryItemLink(m_categories.item(categoryIndex)), m_subCategories);
}

} // namespace tallyglass
