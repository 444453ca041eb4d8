// Speed of reading list pages into product rows: a normal 20-product page, and pages of 100 KB,
// 1 MB and 4 MB filled with products, which show whether reading stays linear in page size
// (the 4 MB page may take at most 4.5 times as long as the 1 MB page).

#include "Extractor.h"
#include "ListPageFixture.h"
#include "StringGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tallyglass;
using testing_support::ListPageFixture;

namespace {

const QString category = QStringLiteral("Books");
const QString domain = QStringLiteral("amazon.com");
const QString separator = QStringLiteral(".");

void setThroughput(benchmark::State &state, const QString &page, const ListPage &read)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * page.toUtf8().size());
    state.counters[QStringLiteral("products").toStdString()] = double(read.rows.size());
}

void BM_TwentyProductPage(benchmark::State &state)
{
    const QString page = ListPageFixture::instance().page(20);
    ListPage read;
    for (auto _ : state) {
        read = readListPage(page, category, domain, separator);
        benchmark::DoNotOptimize(read);
    }
    setThroughput(state, page, read);
}
BENCHMARK(BM_TwentyProductPage)->Unit(benchmark::kMicrosecond);

// The same page as a manual-link run reads it: the caption comes from the page, and the rows go
// into the results grid.
void BM_TwentyProductPageIntoGrid(benchmark::State &state)
{
    const QString page = ListPageFixture::instance().page(20);
    ListPage read;
    for (auto _ : state) {
        StringGrid grid(product::ColumnCount, 2);
        read = readListPage(page, QString(), domain, separator);
        appendProductRows(grid, read.rows);
        benchmark::DoNotOptimize(grid);
    }
    setThroughput(state, page, read);
}
BENCHMARK(BM_TwentyProductPageIntoGrid)->Unit(benchmark::kMicrosecond);

void BM_PageOfSize(benchmark::State &state)
{
    const QString page = ListPageFixture::instance().pageOfSize(state.range(0));
    ListPage read;
    for (auto _ : state) {
        read = readListPage(page, category, domain, separator);
        benchmark::DoNotOptimize(read);
    }
    setThroughput(state, page, read);
}
BENCHMARK(BM_PageOfSize)->Arg(100 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Times the 1 MB and the 4 MB page side by side and reports the ratio of the two (linear: 4).
void BM_ScalingFrom1MBTo4MB(benchmark::State &state)
{
    const QString small = ListPageFixture::instance().pageOfSize(1 << 20);
    const QString large = ListPageFixture::instance().pageOfSize(4 << 20);
    using Clock = std::chrono::steady_clock;
    Clock::duration smallTime{};
    Clock::duration largeTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(readListPage(small, category, domain, separator));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(readListPage(large, category, domain, separator));
        auto t2 = Clock::now();
        smallTime += t1 - t0;
        largeTime += t2 - t1;
    }
    state.counters["ratio_4MB_to_1MB"] = double(largeTime.count()) / double(smallTime.count());
}
BENCHMARK(BM_ScalingFrom1MBTo4MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
