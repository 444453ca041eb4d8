#pragma once

// What the analysis run asks of one list page and what reading it gave: shared by the run,
// the extractor and whoever watches a run (the window, the command line, the run history).

#include "CategoryTree.h"
#include "ProductTable.h"

#include <QSet>
#include <QString>

#include <array>
#include <vector>

namespace tallyglass {

// One product: the thirteen cell texts in the column order of product::Column.
using ProductRow = std::array<QString, product::ColumnCount>;

// Which reader read a page, chosen by the page's own markup.
enum class PageLayout {
    None,    // neither layout's markers: no products
    Classic, // the list markup of the storefront's older pages (zg_list, zg_clear, …)
    Cards,   // today's pages: product cards and the ranked list in a JSON attribute
};

// The products a category has had in one run, as "rank" "\n" "product link". A product whose
// key is already here is not appended again.
using SeenProducts = QSet<QString>;

struct PageRequest
{
    QString url;
    QString category; // the caption for the rows; empty: derived from the page itself
    int page = 1;     // page number within its category, 1 to 5
    // Owned by the run, one per category; null turns the duplicate check off.
    SeenProducts *seen = nullptr;
    // Also read the page's category tree (a run with sub-categories, on a category's first page).
    bool readTree = false;
    // The product IDs whose cards this category's pages asked the storefront for; owned by the
    // run like `seen`, so that no ID is asked for twice.
    QSet<QString> *askedCards = nullptr;
};

struct PageOutcome
{
    PageLayout layout = PageLayout::None;
    // The caption the rows carry: the request's, or the one derived from the page.
    QString category;
    // Products the page held, duplicates of earlier pages included.
    int productsRead = 0;
    // The rows appended to the grid, in order, and the grid row each went into at the moment
    // it was appended (commands run during the page may move or remove rows afterwards).
    std::vector<ProductRow> appended;
    std::vector<int> gridRows;
    // The highest page number the page links to ("pg=N"); 0 when it links none.
    int highestLinkedPage = 0;
    // The page is the storefront's robot check, not a list, or the storefront answered the
    // request for the page's missing cards with one.
    bool robotCheck = false;
    // Rows appended without the details of their card (title, rating, reviews, price), because
    // neither the page's continuation nor the browser gave it, and why ("HTTP 500").
    int withoutDetails = 0;
    QString detailsFailure;
    // The page could not be read: why, for the user ("HTTP 500", …). Its body was not read.
    bool failed = false;
    QString failure;
    // The failure also raised the stop flag (the fallback could not connect at all).
    bool failureStopsRun = false;
    // The run stopped while the page was awaited (FetchSettings::cancel): not the page's fault,
    // and nothing of it was read.
    bool cancelled = false;
    // With PageRequest::readTree: the page's category tree (see CategoryTree.h).
    CategoryTree tree;
};

} // namespace tallyglass
