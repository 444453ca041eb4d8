#pragma once

// A results table of made-up product rows for the table benchmarks: the same seed gives the same
// rows on every run. One row in ten has no price and one in seven no review count, as on real
// pages; titles are 24 random letters followed by `titleEnd(row)`.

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
        const QString id = QStringLiteral("B0%1").arg(r, 8, 10, QLatin1Char('0'));
        grid.setCell(product::LinkMark, r,
                     QStringLiteral("<Z>http://www.amazon.com/dp/") + id + QStringLiteral("</Z>"));
        grid.setCell(product::Rank, r, QString::number(r % 100 + 1));
        grid.setCell(product::ListPrice, r,
                     r % 10 == 0 ? QStringLiteral("NA") : QString::number(cents(rng) / 100.0, 'f', 2));
        grid.setCell(product::Reviews, r,
                     r % 7 == 0 ? QStringLiteral("NA")
                                : QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/%1\">%2</a>")
                                      .arg(id)
                                      .arg(count(rng)));
        QString title;
        for (int i = 0; i < 24; ++i) {
            const int l = letter(rng);
            title += QChar(l < 26 ? u'A' + l : u'a' + (l - 26));
        }
        grid.setCell(product::Title, r, title + titleEnd(r));
    }
    return grid;
}

} // namespace testing_support
