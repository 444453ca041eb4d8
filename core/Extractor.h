#pragma once

// Turning one Top 100 list page of a storefront into product rows of the results table.
//
// The page is read as text by searching the fixed marker texts that the storefront puts around
// each listed product, not by parsing the HTML, so that the rows come out exactly as they always
// have for the same page. Reading never touches the grid: it returns the rows, and
// appendProductRows puts them into a grid.

#include "ProductTable.h"
#include "fetch.h"

#include <QString>

#include <array>
#include <vector>

namespace tallyglass {

class StringGrid;

// One product: the thirteen cell texts in the column order of product::Column.
using ProductRow = std::array<QString, product::ColumnCount>;

struct ListPage
{
    std::vector<ProductRow> rows; // in page order
    // The caption the rows carry: the one passed in, or, when that was empty, the one derived
    // from the page's title (empty for an all-categories page or a page that did not arrive).
    QString category;
};

// Reads the products of one list page. `domain` is the storefront's host without "www."
// ("amazon.com", "amazon.co.uk"); `decimalSeparator` is the user's, used in the savings and the
// commission. Tests the stop flag before every product and handles window events between the
// fields; a raised flag skips the products not yet read. Linear in the size of the page.
ListPage readListPage(const QString &code, const QString &category, const QString &domain,
                      const QString &decimalSeparator);

// Appends the rows at the end of the grid. A grid that holds no data (cell (0, 1) empty) takes
// its first row in row 1; a grid that shows only its header row (a filter hides every data row)
// gets a new row rather than a product in its header.
void appendProductRows(StringGrid &grid, const std::vector<ProductRow> &rows);

// Fetches the page at `curl`, reads it and appends its rows to `grid`: one page of an analysis
// run. A page that could not be fetched yields no rows (the fetcher has told the user). When
// `category` is empty the result's category is the caption derived from the page, which the
// window shows beside "Category name:".
ListPage ExtractAmazonItems(StringGrid &grid, const QString &curl, const QString &category,
                            const QString &domain, const QString &decimalSeparator,
                            const FetchSettings &settings = {});

} // namespace tallyglass
