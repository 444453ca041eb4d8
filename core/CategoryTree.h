#pragma once

// The category tree that every list page of today carries in a card of its own (the card whose
// data-card-metrics-id names the nav tree): the page's own category, its parents and its
// sub-categories, with links. The page's category is the one item marked as selected (or as
// aria-current="page"); the first group or list that follows it, before any other link, holds
// its sub-categories, one link each. A category without sub-categories has no group after its
// item: the links around it are its siblings and are not read.
//
// The reader keys on what has stayed from one year's markup to the next (the nav-tree card, the
// selected item, the group or list after it, the links), not on one year's elements or
// generated class names. Everything in the tree is outside input: only links on the page's own
// host over http or https are kept, each once; names are plain text on one line.

#include "fetch.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace tallyglass {

// One category of a tree: its name as the tree gives it and its absolute link.
struct TreeEntry
{
    QString caption;
    QString link;
};

struct CategoryTree
{
    // The page has a nav-tree card with a selected item.
    bool found = false;
    // The selected item's name: the page's own category ("Tools & Home Improvement").
    QString name;
    // Its sub-categories in page order; empty for a category without any.
    std::vector<TreeEntry> subCategories;
};

// Reads the tree of `page`, whose address (after redirects) is `pageUrl`: links are made
// absolute against it and kept only on its host. Linear in the size of the card; the rest of
// the page is searched, not read.
CategoryTree readCategoryTree(QStringView page, const QString &pageUrl);

// "The page … has no category tree.", for a page without a tree.
QString noCategoryTreeMessage(const QString &url);

struct TreeFetch
{
    CategoryTree tree; // found only when the page was read and had a tree
    QString error;     // why not, for the user; empty when the tree was read
    bool ok() const { return error.isEmpty(); }
};

// Fetches the category page at `url` (one attempt, in the language of the storefront on its
// host unless `settings` names one) and reads its tree against the address it came from. A
// failed fetch, a robot check and a page without a tree are errors; a tree whose category has
// no sub-categories is not.
TreeFetch fetchCategoryTree(const QString &url, FetchSettings settings = {});

} // namespace tallyglass
