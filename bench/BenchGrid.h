#pragma once

// A results table of made-up product rows for the table benchmarks: the same seed gives the same
// rows on every run. One row in ten has no price and one in seven no review count, as on real
// pages; titles are 24 random letters followed by `titleEnd(row)`.

#include "ListPageFixture.h"
#include "ProductCells.h"
#include "ProductTable.h"

#include <QString>

#include <functional>
#include <random>

namespace testing_support {

inline tallyglass::StringGrid benchProductGrid(int rows, int maxCents, int maxReviews,
                                               const std::function<QString(int)> &titleEnd)
{
    using namespace tallyglass;
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    grid.setRowCount(rows + 1);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> cents(1, maxCents);
    std::uniform_int_distribution<int> count(0, maxReviews);
    std::uniform_int_distribution<int> letter(0, 51);
    for (int r = 1; r <= rows; ++r) {
        // Drawn in this order, so that a seed keeps giving the same rows.
        const QString price = r % 10 == 0 ? QStringLiteral("NA") : QString::number(cents(rng) / 100.0, 'f', 2);
        const QString reviews = r % 7 == 0 ? QStringLiteral("NA") : QString::number(count(rng));
        QString title;
        for (int i = 0; i < 24; ++i) {
            const int l = letter(rng);
            title += QChar(l < 26 ? u'A' + l : u'a' + (l - 26));
        }
        ProductCells()
            .linkMark(asinOf(r))
            .rank(r % 100 + 1)
            .listPrice(price)
            .reviews(reviews)
            .title(title + titleEnd(r))
            .writeTo(grid, r);
    }
    return grid;
}

} // namespace testing_support
