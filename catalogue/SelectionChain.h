#pragma once

// The chain in which each selector refills the ones below it: storefront -> list -> main
// category -> sub-category. The main window's change handlers and the command-line front both
// drive it, so the order of clearing and filling lives in one place.
//
// Every step empties the selectors below the one that changed and refills only the next one;
// nothing is selected afterwards, so the selectors further down stay empty until the user picks
// in the one above. The storefront index is passed to each step (0 US, 1 UK, then today's other
// storefronts, -1 none) because the caller owns the storefront selector.
//
// The US and UK storefronts fill from the built-in tables. Today's other storefronts have the
// five lists of every storefront, and their main and sub-categories are the sub-categories that
// the category tree of the list's page, then of the main category's page, names: read through
// the chain's tree reader, which fetches and reads the page (and tells the user when it cannot).
// Without a reader their category selectors stay empty.

#include "CategorySelector.h"
#include "CategoryTree.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tallyglass {


class SelectionChain
{
public:
    // The selectors are not owned and must outlive the chain.
    SelectionChain(CategorySelector &sources, CategorySelector &categories,
                   CategorySelector &subCategories);

    // A storefront was chosen: clears the list, main-category and sub-category selectors (in
    // that order), then fills the lists of storefront `siteIndex`.
    void siteChanged(int siteIndex);

    // List `sourceIndex` was chosen: clears the main and sub-category selectors, then fills the
    // main categories on that list's link. On the US storefront the link becomes `AmazonURL`
    // first; a UK choice leaves `AmazonURL` alone.
    void sourceChanged(int siteIndex, int sourceIndex);

    // Main category `categoryIndex` was chosen: clears the sub-category selector, then fills it,
    // by index on the US storefront and by the main category's link on the UK storefront.
    void categoryChanged(int siteIndex, int categoryIndex);

    // An index outside the selector it names (or no storefront) only clears.

    // Reads the sub-categories of the category page at `link` of storefront `siteIndex`; no
    // value when the page could not be read or held no tree (the reader has said so).
    using TreeReader =
        std::function<std::optional<std::vector<TreeEntry>>(int siteIndex, const QString &link)>;
    void setTreeReader(TreeReader reader) { m_treeReader = std::move(reader); }

private:
    void fillFromTree(int siteIndex, const QString &link, CategorySelector &into);

    TreeReader m_treeReader;
    CategorySelector &m_sources;
    CategorySelector &m_categories;
    CategorySelector &m_subCategories;
};

} // namespace tallyglass
