/*
 * Builds one product row for tests as a set of optional cells, one slot per product column, which
 * the chained setters fill and appendTo or writeTo copy into a StringGrid. linkMark records the ID
 * and domain; product sets them through it, and reviews reuses them. So when reviews relies on its
 * default ID, it must come after product or linkMark, or it links with an empty ID on the default
 * domain. Only cells that were set are written, so the others keep what the grid holds.
 */
#include "ProductCells.h"

#include "ProductTable.h"

namespace testing_support {

using namespace tallyglass;

ProductCells ProductCells::numbered(int n)
{
    ProductCells cells;
    // For n = 7 this sets ID "B007" on amazon.com, rank "7" and title "Title 7".
    cells.product(QStringLiteral("B00%1").arg(n)).rank(n).title(QStringLiteral("Title %1").arg(n));
    return cells;
}

ProductCells &ProductCells::product(const QString &id, const QString &domain)
{
    // The ID and domain are stored first, so a later reviews() call links to this product.
    linkMark(id, domain);
    return set(product::ProductId,
               QStringLiteral("<a href=\"http://www.%1/dp/%2/?\">%2</a>").arg(domain, id));
}

ProductCells &ProductCells::linkMark(const QString &id, const QString &domain)
{
    m_id = id;
    m_domain = domain;
    return set(product::LinkMark, QStringLiteral("<Z>http://www.%1/dp/%2</Z>").arg(domain, id));
}

ProductCells &ProductCells::rank(int rank)
{
    return set(product::Rank, QString::number(rank));
}

ProductCells &ProductCells::rank(const QString &rank)
{
    return set(product::Rank, rank);
}

ProductCells &ProductCells::title(const QString &title)
{
    return set(product::Title, title);
}

ProductCells &ProductCells::listPrice(const QString &price)
{
    return set(product::ListPrice, price);
}

ProductCells &ProductCells::rating(const QString &rating)
{
    return set(product::Rating, rating);
}

ProductCells &ProductCells::reviews(const QString &count, const QString &id)
{
    if (count == u"NA")
        return noReviews();
    // Only a null `id` falls back to the stored ID; an empty but non-null one is used as given.
    return set(product::Reviews, QStringLiteral("<a href=\"http://www.%1/product-reviews/%2\">%3</a>")
                                     .arg(m_domain, id.isNull() ? m_id : id, count));
}

ProductCells &ProductCells::noReviews()
{
    return set(product::Reviews, QStringLiteral("NA"));
}

ProductCells &ProductCells::set(product::Column column, const QString &cell)
{
    // The column indexes the array unchecked, so it must be below ColumnCount.
    m_cells[size_t(column)] = cell;
    return *this;
}

int ProductCells::appendTo(StringGrid &grid) const
{
    // With no product data yet, the grid's existing last row is reused instead of adding one.
    if (ProductTable::holdsData(grid))
        grid.addRow();
    const int row = grid.rowCount() - 1;
    writeTo(grid, row);
    return row;
}

void ProductCells::writeTo(StringGrid &grid, int row) const
{
    for (int c = 0; c < product::ColumnCount; ++c)
        if (m_cells[size_t(c)])
            grid.setCell(c, row, *m_cells[size_t(c)]);
}

} // namespace testing_support
