// Applying a condition list of three conditions (a number column, a text "Contains" and a
// "Greater than" on the "Reviews" link cells) to 100,000 product rows with SetFilters, next to the
// floor: one plain pass over the same rows that only reads each tested cell's text.

#include "BenchGrid.h"
#include "FilterEngine.h"
#include "ProductTable.h"

#include <benchmark/benchmark.h>


using namespace tallyglass;

namespace {

constexpr int rowCount = 100000;

const int testedColumns[] = {product::ListPrice, product::Title, product::Reviews};

StringGrid &productGrid()
{
    // Every third title holds the word the condition looks for, somewhere in the middle.
    static StringGrid grid = testing_support::benchProductGrid(rowCount, 20000, 5000, [](int r) {
        return (r % 3 == 0 ? QStringLiteral(" Tool Kit") : QStringLiteral(" Tool Set"))
               + QStringLiteral(" Deluxe &amp; Co");
    });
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
