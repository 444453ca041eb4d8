// Sorting 100,000 product rows by "List Price", "Reviews" (link cells) and "Title", next to a
// plain std::stable_sort of the same values already parsed, in one run.

#include "ProductTable.h"
#include "header.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

using namespace tallyglass;

namespace {

constexpr int rowCount = 100000;

StringGrid makeGrid()
{
    StringGrid grid;
    ProductTable table(grid);
    table.SetDataGrid(QStringLiteral("FULL"), 768);
    grid.setRowCount(rowCount + 1);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> cents(1, 200000);
    std::uniform_int_distribution<int> count(0, 50000);
    std::uniform_int_distribution<int> letter(0, 51);
    for (int r = 1; r <= rowCount; ++r) {
        const QString id = QStringLiteral("B0%1").arg(r, 8, 10, QLatin1Char('0'));
        grid.setCell(product::LinkMark, r, QStringLiteral("<Z>http://www.amazon.com/dp/") + id + QStringLiteral("</Z>"));
        grid.setCell(product::Rank, r, QString::number(r % 100 + 1));
        // One row in ten has no price, as on real pages.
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
        grid.setCell(product::Title, r, title + QStringLiteral(" Deluxe &amp; Co"));
    }
    return grid;
}

const StringGrid &sourceGrid()
{
    static const StringGrid grid = makeGrid();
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
        benchmark::DoNotOptimize(grid->cell(col, 1));
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

// The baseline: the same values already parsed, in plain vectors.
void BM_PlainNumberSort(benchmark::State &state)
{
    const int col = int(state.range(0));
    std::vector<double> values;
    for (int r = 1; r <= rowCount; ++r)
        values.push_back(StripNumber(sourceGrid().cell(col, r)));
    std::vector<double> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = values;
        state.ResumeTiming();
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
            return QStringView(a).compare(QStringView(b)) > 0;
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

} // namespace

BENCHMARK(BM_TableSort)->Arg(product::ListPrice)->Name("TableSort/ListPrice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNumberSort)->Arg(product::ListPrice)->Name("PlainSort/ListPrice")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSort)->Arg(product::Reviews)->Name("TableSort/Reviews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNumberSort)->Arg(product::Reviews)->Name("PlainSort/Reviews")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSort)->Arg(product::Title)->Name("TableSort/Title")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextSort)->Name("PlainSort/Title")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
