#pragma once

// The chain in which each selector refills the ones below it: storefront -> list -> main
// category -> sub-category. The main window's change handlers and the command-line front both
// drive it, so the order of clearing and filling lives in one place.
//
// Every step empties the selectors below the one that changed and refills only the next one;
// nothing is selected afterwards, so the selectors further down stay empty until the user picks
// in the one above. The storefront index is passed to each step (0 US, 1 UK, anything else
// none) because the caller owns the storefront selector.

#include "CategorySelector.h"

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

private:
    CategorySelector &m_sources;
    CategorySelector &m_categories;
    CategorySelector &m_subCategories;
};

} // namespace tallyglass
