#pragma once

// Turning one Top 100 list page of a storefront into product rows of the results table.
//
// Two readers share the work, chosen by the page itself: the older list markup (zg_list,
// zg_clear, priceblock…) is read exactly as it always has been, by searching fixed marker texts;
// today's pages (product cards and a ranked JSON list) by today's reader. Both give rows in the
// same thirteen-cell format. Reading never touches the grid: rows go to a sink or come back in
// a list, and ExtractAmazonItems appends them one by one as they are read.

#include "PageOutcome.h"
#include "fetch.h"

#include <QString>

#include <functional>
#include <vector>

namespace tallyglass {

class StringGrid;
struct ContinuationSource;
struct ListedProduct;
struct ProductFields;

using RowSink = std::function<void(ProductRow &&row)>;

struct ListPage
{
    std::vector<ProductRow> rows; // in page order; empty when a sink took them
    // The caption the rows carry: the one passed in, or, when that was empty, the one derived
    // from the page's title (empty for an all-categories page or a page that did not arrive).
    QString category;
    PageLayout layout = PageLayout::None;
    int productCount = 0;      // products read
    int highestLinkedPage = 0; // see highestLinkedPage in ListReaders.h
    bool robotCheck = false;   // no products, and the page is the storefront's robot check
    // Products of today's layout that went out without their card's details although a
    // completion was given and wanted them.
    int withoutDetails = 0;
};

// How a page of today's layout gets the cards it lacks while it is read.
struct CardsCompletion
{
    // Asked when the next product to go out has no card, with every product from there on that
    // lacks one and is wanted (in rank order); gives the cards it could get, by product ID.
    std::function<QHash<QString, ProductFields>(const ContinuationSource &source,
                                                const std::vector<const ListedProduct *> &pending)>
        fill;
    // False for a product whose row will not be kept (the category had it already): its card is
    // not asked for. Null: every product is wanted.
    std::function<bool(const ListedProduct &product)> wanted;
};

// Reads the products of one list page. `domain` is the storefront's host without "www."
// ("amazon.com", "amazon.co.uk"); `decimalSeparator` is the user's, used in the savings and the
// commission. Tests the stop flag before every product and handles window events between
// products; a raised flag skips the products not yet read. Linear in the size of the page.
ListPage readListPage(const QString &code, const QString &category, const QString &domain,
                      const QString &decimalSeparator);
// The same, handing each product to `sink` as soon as it is read. With a completion, the
// products of today's layout that have no card in the page wait for it: rows still go out in
// rank order, each once its fields are known.
ListPage readListPage(const QString &code, const QString &category, const QString &domain,
                      const QString &decimalSeparator, const RowSink &sink,
                      const CardsCompletion *completion = nullptr);

// Appends the rows at the end of the grid. A grid that holds no data (cell (0, 1) empty) takes
// its first row in row 1; a grid that shows only its header row (a filter hides every data row)
// gets a new row rather than a product in its header.
void appendProductRows(StringGrid &grid, const std::vector<ProductRow> &rows);
// One row; returns the grid row it went into.
int appendProductRow(StringGrid &grid, const ProductRow &row);

struct PageReadOptions
{
    QString domain;           // the storefront's host without "www."
    QString decimalSeparator; // the user's
    // Limits, identity and cookie session of the fetch; an empty Accept-Language becomes the
    // storefront's.
    FetchSettings fetch;
    // Reads a page of today's layout in a browser when its continuation does not complete it;
    // null: no such reading.
    BrowserReader browser;
    // Told of every row right after it went into the grid.
    std::function<void(int gridRow, const ProductRow &row)> rowAppended;
};

// Reads the page text `code` into the grid, one row as soon as its product is read, so that
// commands run from the window's events in the middle of the page see the rows so far and are
// not undone by the rest of the page. A product the request's category has had already in this
// run (same rank and product ID) is not appended again. When the request asks for it, the
// page's category tree is read as well, its links made absolute against the request's address.
PageOutcome appendListPage(StringGrid &grid, const QString &code, const PageRequest &request,
                           const PageReadOptions &options);

// Fetches the page at `request.url` and reads it into the grid: one page of an analysis run. A
// page that could not be fetched, or whose server answered with an error, is a failed page:
// nothing of it is read (the fetcher has told the user when it could not connect at all). A
// page of today's layout gets the cards it lacks from the storefront as its own script would
// (CardsCompleter), and its rows go into the grid in rank order once their fields are known.
// When the request's category is empty the outcome's category is the caption derived from the
// page, which the window shows beside "Category name:".
PageOutcome ExtractAmazonItems(StringGrid &grid, const PageRequest &request,
                               const PageReadOptions &options);

// The same without a grid, for a run that reads several pages at once: the rows stay in the
// outcome's `appended` (its `gridRows` empty) until appendPageRows puts them into the grid in
// the run's order. Touches nothing but the request's sets and its own fetches, so it may run on
// any thread that has a host of its own (or none).
PageOutcome readPageRows(const PageRequest &request, const PageReadOptions &options);
// Appends the rows of a page that readPageRows read, in order, filling `page.gridRows` and
// telling `options.rowAppended` of each.
void appendPageRows(StringGrid &grid, PageOutcome &page, const PageReadOptions &options);

} // namespace tallyglass
