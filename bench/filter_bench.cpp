// Applying a condition list of three conditions (a number column, a text "Contains" and a
// "Greater than" on the "Reviews" link cells) to 100,000 product rows with SetFilters, next to the
// floor: one plain pass over the same rows that only reads each tested cell's text.

#include "FilterEngine.h"
#include "ProductTable.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tallyglass;

namespace {

constexpr int rowCount = 100000;

const int testedColumns[] = {product::ListPrice, product::Title, product::Reviews};

StringGrid &productGrid()
{
    static StringGrid grid = [] {
        StringGrid g;
        ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 768);
        g.setRowCount(rowCount + 1);
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> cents(1, 20000);
        std::uniform_int_distribution<int> count(0, 5000);
        std::uniform_int_distribution<int> letter(0, 51);
        for (int r = 1; r <= rowCount; ++r) {
            const QString id = QStringLiteral("B0%1").arg(r, 8, 10, QLatin1Char('0'));
            g.setCell(product::LinkMark, r,
                      QStringLiteral("<Z>http://www.amazon.com/dp/") + id + QStringLiteral("</Z>"));
            g.setCell(product::Rank, r, QString::number(r % 100 + 1));
            // One row in ten without a price, one in seven without a review count.
            g.setCell(product::ListPrice, r,
                      r % 10 == 0 ? QStringLiteral("NA")
                                  : QString::number(cents(rng) / 100.0, 'f', 2));
            g.setCell(product::Reviews, r,
                      r % 7 == 0 ? QStringLiteral("NA")
                                 : QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/%1\">%2</a>")
                                       .arg(id)
                                       .arg(count(rng)));
            QString title;
            for (int i = 0; i < 24; ++i) {
                const int l = letter(rng);
                title += QChar(l < 26 ? u'A' + l : u'a' + (l - 26));
            }
            // Every third title holds the word the condition looks for, somewhere in the middle.
            g.setCell(product::Title, r,
                      title + (r % 3 == 0 ? QStringLiteral(" Tool Kit") : QStringLiteral(" Tool Set"))
                          + QStringLiteral(" Deluxe &amp; Co"));
        }
        return g;
    }();
    return grid;
}

void BM_SetFilters(benchmark::State &state)
{
    StringGrid &grid = productGrid();
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, QStringLiteral("List Price"), QStringLiteral("Greater than"),
                    QStringLiteral("10"));
    AddConditionRow(list, QStringLiteral("Title"), QStringLiteral("Contains"), QStringLiteral("kit"));
    AddConditionRow(list, QStringLiteral("Reviews"), QStringLiteral("Greater than"),
                    QStringLiteral("100"));
    for (auto _ : state) {
        SetFilters(grid, list);
        benchmark::DoNotOptimize(grid.rowCount());
    }
    state.counters["shown"] = grid.rowCount() - 1;
    state.SetItemsProcessed(state.iterations() * rowCount);
    grid.setFilterActive(false);
}

// The floor: every tested cell of every row read once, each character touched.
void BM_ReadTestedCells(benchmark::State &state)
{
    const StringGrid &grid = productGrid();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int r = 1; r <= rowCount; ++r) {
            const QList<QString> &cells = grid.rowCells(r);
            for (const int c : testedColumns) {
                for (const QChar ch : cells.at(c))
                    sum += ch.unicode();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

} // namespace

BENCHMARK(BM_SetFilters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTestedCells)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
