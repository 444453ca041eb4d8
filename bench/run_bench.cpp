// Wall time of an all-categories run: the US Best Sellers list (33 main categories, five pages
// each) read from a loopback storefront that waits 20 ms before every reply, through the same run,
// fetcher and extractor as the window, with a headless host that lets events run. The storefront
// alone accounts for 165 × 20 ms = 3.3 s; the run should add at most a quarter to that
// (counter "vs_storefront" ≤ 1.25). With the argument 1 the recovery journal follows the grid
// as in the window (a flush at every turn of the event loop); its run should take at most 1.05
// times the run without it (argument 0).
//
// BM_TodaysCapturedPage: one category of today's layout, the captured US Tools page (50 ranks,
// 30 cards), from a loopback storefront that waits 50 ms before every reply and answers the
// page's requests for its other 20 cards. The run reads page 1, asks for the cards in three
// requests and ends at page 2, which adds nothing. The floor is the storefront's own time, the
// sum of its waits; the run should take at most 1.15 times that (counter "vs_floor").
//
// BM_ParallelAllCategories/connections:N: the all-categories run with N connections against a
// storefront that answers each page in 100 ms, from as many connections at once as it is given.
// The floor is the storefront's time shared among the connections, 165 × 100 ms / N; the run
// should take at most 1.2 times that (counter "vs_floor"), and never have more than N requests
// on hand at the storefront (counter "most_at_once").

#include "AnalysisRun.h"
#include "BenchStorefront.h"
#include "Extractor.h"
#include "Host.h"
#include "ProductTable.h"
#include "RecoveryJournal.h"
#include "StringGrid.h"
#include "TodaysStorefront.h"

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

void BM_TodaysCapturedPage(benchmark::State &state)
{
    constexpr int delayMs = 50;
    const std::string page = capturedUsPage();
    LoopbackServer server([&](const HttpRequest &request) {
        HttpReply reply;
        if (isContinuation(request)) {
            reply = continuationAnswer(request);
        } else {
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body = page;
        }
        reply.delayMs = delayMs;
        return reply;
    });
    clearOtherProxies();
    proxyThrough(server.port());

    RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.mode = RunMode::ManualLink;
    choices.link = QStringLiteral("http://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/"
                                      "ref=zg_bs_nav_0?_encoding=UTF8");
    HeadlessHost host;
    setCurrentHost(&host);
    std::chrono::duration<double> wall{0};
    int rows = 0;
    int withoutDetails = 0;
    for (auto _ : state) {
        StringGrid grid;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        FetchSession session;
        options.fetch.session = &session;
        const auto start = std::chrono::steady_clock::now();
        const RunOutcome run = runAnalysis(choices, host, [&](const PageRequest &request) {
            const PageOutcome read = ExtractAmazonItems(grid, request, options);
            withoutDetails += read.withoutDetails;
            return read;
        });
        wall += std::chrono::steady_clock::now() - start;
        rows = grid.rowCount() - 1;
        if (run.status != RunStatus::Done)
            state.SkipWithError("the run did not end with Done");
    }
    setCurrentHost(nullptr);
    ::unsetenv("http_proxy");

    const double requests = double(server.requests().size()) / double(state.iterations());
    const double floor = requests * delayMs / 1000.0;
    state.counters["requests"] = requests;
    state.counters["rows"] = rows;
    state.counters["floor_s"] = floor;
    state.counters["vs_floor"] = wall.count() / double(state.iterations()) / floor;
    if (rows != 50 || withoutDetails > 0)
        state.SkipWithError("not every rank got its card");
}
BENCHMARK(BM_TodaysCapturedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

void BM_ParallelAllCategories(benchmark::State &state)
{
    constexpr int delayMs = 100;
    const int connections = int(state.range(0));
    RunChoices choices = allBestSellers();
    choices.connections = connections;
    const int pages = 5 * int(choices.categories.size());

    const BenchStorefront store{std::chrono::milliseconds(delayMs)};

    HeadlessHost host;
    setCurrentHost(&host);
    std::chrono::duration<double> wall{0};
    int rows = 0;
    for (auto _ : state) {
        StringGrid grid;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        RunPages run;
        run.grid = &grid;
        run.options.domain = QStringLiteral("amazon.com");
        run.options.decimalSeparator = QStringLiteral(".");
        FetchSession session;
        run.options.fetch.session = &session;
        const auto start = std::chrono::steady_clock::now();
        const RunOutcome outcome = runAnalysis(choices, host, run);
        wall += std::chrono::steady_clock::now() - start;
        rows = grid.rowCount() - 1;
        if (outcome.status != RunStatus::Done)
            state.SkipWithError("the run did not end with Done");
    }
    setCurrentHost(nullptr);

    const double floor = double(pages) * delayMs / 1000.0 / connections;
    state.counters["pages"] = double(store.requests()) / double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["most_at_once"] = store.mostAtOnce();
    state.counters["floor_s"] = floor;
    state.counters["vs_floor"] = wall.count() / double(state.iterations()) / floor;
    if (host.warnings > 0 || rows != 20 * pages)
        state.SkipWithError("the run did not read every page");
    if (store.mostAtOnce() > connections)
        state.SkipWithError("more requests at once than connections");
}
BENCHMARK(BM_ParallelAllCategories)
    ->ArgName("connections")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(2);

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
