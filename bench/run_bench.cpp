// Wall time of an all-categories run: the US Best Sellers list (33 main categories, five pages
// each) read from a loopback storefront that waits 20 ms before every reply, through the same run,
// fetcher and extractor as the window, with a headless host that lets events run. The storefront
// alone accounts for 165 × 20 ms = 3.3 s; the run should add at most a quarter to that
// (counter "vs_storefront" ≤ 1.25). With the argument 1 the recovery journal follows the grid
// as in the window (a flush at every turn of the event loop); its run should take at most 1.05
// times the run without it (argument 0).

#include "AnalysisRun.h"
#include "BenchStorefront.h"
#include "Extractor.h"
#include "Host.h"
#include "ProductTable.h"
#include "RecoveryJournal.h"
#include "StringGrid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace tallyglass;
using namespace testing_support;

namespace {

void BM_AllCategoriesRun(benchmark::State &state)
{
    const RunChoices choices = allBestSellers();
    const int pages = 5 * int(choices.categories.size());

    const BenchStorefront store;

    HeadlessHost host;
    setCurrentHost(&host);
    int rows = 0;
    std::chrono::duration<double> wall{0};
    const bool journalOn = state.range(0) == 1;
    QTemporaryDir journalDir;
    int journalRows = 0;
    for (auto _ : state) {
        StringGrid grid;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        std::unique_ptr<RecoveryJournal> journal;
        const QString journalPath = journalDir.filePath(QStringLiteral("journal.tgj"));
        if (journalOn) {
            journal = std::make_unique<RecoveryJournal>(grid, journalPath, [&journal] {
                QTimer::singleShot(0, [&journal] { journal->flush(); });
            });
        }
        const auto start = std::chrono::steady_clock::now();
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        runAnalysis(choices, host, [&](const PageRequest &request) {
            return ExtractAmazonItems(grid, request, options);
        });
        if (journal)
            journal->flush(); // the last page's rows, as the window's next turn would
        wall += std::chrono::steady_clock::now() - start;
        rows = grid.rowCount() - 1;
        if (journal) {
            journalRows = RecoveryJournal::read(journalPath).dataRows();
            journal->discard();
        }
    }
    setCurrentHost(nullptr);

    const double storefront = std::chrono::duration<double>(pageDelay).count() * pages;
    const double perRun = wall.count() / double(state.iterations());
    state.counters["pages"] = double(store.requests()) / double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["warnings"] = host.warnings;
    state.counters["storefront_s"] = storefront;
    state.counters["vs_storefront"] = perRun / storefront;
    if (host.warnings > 0 || rows != 20 * pages)
        state.SkipWithError("the run did not read every page");
    if (journalOn && journalRows != rows)
        state.SkipWithError("the journal does not hold every row");
}
BENCHMARK(BM_AllCategoriesRun)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // The host's event handling needs an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
