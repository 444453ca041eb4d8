// Sorting 100,000 product rows by "List Price", "Reviews" (link cells) and "Title", next to a
// plain std::stable_sort of the same values already parsed, in one run.

#include "BenchGrid.h"
#include "ProductTable.h"
#include "header.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace tallyglass;

namespace {

// The data rows are 1 to rowCount; every loop below starts at row 1, and each benchmark reports
// rowCount items per iteration.
constexpr int rowCount = 100000;

const StringGrid &sourceGrid()
{
    // Built once, on the first call, and shared by every benchmark in this file; the table sort
    // works on a copy, so each of its iterations starts from the same unsorted rows.
    static const StringGrid grid = testing_support::benchProductGrid(
        rowCount, 200000, 50000, [](int) { return QStringLiteral(" Deluxe &amp; Co"); });
    return grid;
}

void BM_TableSort(benchmark::State &state)
{
    const int col = int(state.range(0));
    std::optional<StringGrid> grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.reset(); // the copies are made and dropped outside the timed part
        grid.emplace(sourceGrid());
        state.ResumeTiming();
        ProductTable::sortRows(*grid, col, true);
        // Reading the first data row of the sorted column keeps the sort's result in use, so the
        // compiler cannot drop it.
        benchmark::DoNotOptimize(grid->cell(col, 1));
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

// The baseline: the same values already parsed, in plain vectors.
void BM_PlainNumberSort(benchmark::State &state)
{
    const int col = int(state.range(0));
    // Parsed once with StripNumber before the loop, so the timed part is the ordering alone, and
    // the gap to TableSort is everything the table sort does beyond ordering numbers that are
    // already parsed.
    std::vector<double> values;
    for (int r = 1; r <= rowCount; ++r)
        values.push_back(StripNumber(sourceGrid().cell(col, r)));
    std::vector<double> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = values;
        state.ResumeTiming();
        // Descending and stable, so rows with equal values keep their original order.
        std::stable_sort(v.begin(), v.end(), std::greater<double>());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void BM_PlainTextSort(benchmark::State &state)
{
    std::vector<QString> values;
    for (int r = 1; r <= rowCount; ++r)
        values.push_back(StripHTML(sourceGrid().cell(product::Title, r)));
    std::vector<QString> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = values;
        state.ResumeTiming();
        std::stable_sort(v.begin(), v.end(), [](const QString &a, const QString &b) {
            // A case-sensitive comparison, reversed, which puts the stripped titles in descending
            // order.
            return QStringView(a).compare(QStringView(b)) > 0;
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

} // namespace

// Each table sort is registered beside its baseline. Reviews reuses the number baseline on its
// link cells, while the Title baseline takes no argument because it always reads the Title column.
BENCHMARK(BM_TableSort)->Arg(product::ListPrice)->Name("TableSort/ListPrice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNumberSort)->Arg(product::ListPrice)->Name("PlainSort/ListPrice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSort)->Arg(product::Reviews)->Name("TableSort/Reviews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNumberSort)->Arg(product::Reviews)->Name("PlainSort/Reviews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSort)->Arg(product::Title)->Name("TableSort/Title")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextSort)->Name("PlainSort/Title")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
