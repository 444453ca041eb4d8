#pragma once

// The cells of one product row of the results table, as the extractor writes them, for tests and
// benchmarks that fill a table without reading a page. Each cell is set by name (or by column for
// any other); a cell left unset stays as the table has it, empty in a new row.

#include "ProductColumns.h"
#include "StringGrid.h"

#include <QString>

#include <array>
#include <optional>

namespace testing_support {

class ProductCells
{
public:
    // Product n as the table tests list it: ID "B00<n>" on amazon.com, rank n, title "Title <n>".
    static ProductCells numbered(int n);

    // The link mark "<Z>http://www.<domain>/dp/<id></Z>" and the Product ID cell linking to the
    // same address.
    ProductCells &product(const QString &id, const QString &domain = QStringLiteral("amazon.com"));
    // The link mark alone.
    ProductCells &linkMark(const QString &id, const QString &domain = QStringLiteral("amazon.com"));
    ProductCells &rank(int rank);
    ProductCells &rank(const QString &rank);
    ProductCells &title(const QString &title);
    ProductCells &listPrice(const QString &price);
    ProductCells &rating(const QString &rating);
    // The review count as the link to the reviews of `id` (by default the row's product), or "NA"
    // as it is.
    ProductCells &reviews(const QString &count, const QString &id = QString());
    // "NA", as the extractor writes a missing review count.
    ProductCells &noReviews();
    ProductCells &set(tallyglass::product::Column column, const QString &cell);

    // Appends the row as the extractor does: into the empty row 1 of a table without products,
    // else as a new last row. Returns the row's index.
    int appendTo(tallyglass::StringGrid &grid) const;
    // Writes the cells that are set into `row`.
    void writeTo(tallyglass::StringGrid &grid, int row) const;

private:
    QString m_id;
    QString m_domain = QStringLiteral("amazon.com");
    std::array<std::optional<QString>, tallyglass::product::ColumnCount> m_cells;
};

} // namespace testing_support
