// What the run history costs.
//
// BM_RunRecording: the all-categories run of run_bench (US Best Sellers, 33 main categories, five
// pages each, from a loopback storefront that waits 20 ms before every reply), run twice per
// iteration: once without a history (--no-history) and once recording every page into a history
// in a temporary folder, waiting at the end until the history holds the whole run, as
// tallyglass-cli does. Counter "vs_no_history" (recording ÷ no history) should stay ≤ 1.05.
//
// BM_Changes/<runs>: what `tallyglass-cli history changes` does for one category (open the
// history, read the changes of one category, close), in a history of 5 and of 365 all-categories
// runs (33 categories × 100 products per run; 365 runs hold about 1.2 million product rows),
// generated here first. Counter "vs_5_runs" on the 365-run line should stay ≤ 3: the lookups are
// indexed, not scans. BM_Runs/<runs> (`history runs`, which counts every run's rows) is shown for
// comparison, without a target.

#include "AnalysisRun.h"
#include "BenchStorefront.h"
#include "Extractor.h"
#include "HistoryService.h"
#include "HistoryStore.h"
#include "Host.h"
#include "ProductTable.h"
#include "RunRecording.h"
#include "StringGrid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

using namespace tallyglass;
using namespace testing_support;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// One run; its rows and wall time. With a history, every page goes to it as the fronts record
// it, and the time includes waiting until the history holds the whole run.
Seconds timedRun(const RunChoices &choices, HeadlessHost &host, HistoryService *history, int &rows)
{
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    const auto start = Clock::now();
    {
        RunRecording recording(history, QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"),
                               choices.siteIndex);
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        const RunOutcome outcome = runAnalysis(choices, host, [&](const PageRequest &request) {
            PageOutcome page = ExtractAmazonItems(grid, request, options);
            recording.pageRead(request, page);
            return page;
        });
        recording.finish(outcome);
        if (history)
            history->waitForIdle();
    }
    rows = grid.rowCount() - 1;
    return Clock::now() - start;
}

void BM_RunRecording(benchmark::State &state)
{
    const RunChoices choices = allBestSellers();
    const int pages = 5 * int(choices.categories.size());
    const BenchStorefront storefront;

    QTemporaryDir dir;
    HistoryService history(dir.filePath(QStringLiteral("history.sqlite")));
    HeadlessHost host;
    setCurrentHost(&host);
    Seconds plain{0}, recorded{0};
    int plainRows = 0, recordedRows = 0;
    for (auto _ : state) {
        plain += timedRun(choices, host, nullptr, plainRows);
        recorded += timedRun(choices, host, &history, recordedRows);
    }
    setCurrentHost(nullptr);

    const double n = double(state.iterations());
    state.counters["rows"] = recordedRows;
    state.counters["no_history_s"] = plain.count() / n;
    state.counters["recording_s"] = recorded.count() / n;
    state.counters["vs_no_history"] = recorded.count() / plain.count();
    if (host.warnings > 0 || history.isOff() || plainRows != 20 * pages || recordedRows != 20 * pages)
        state.SkipWithError("the runs did not read or record every page");
}
BENCHMARK(BM_RunRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// Histories of all-categories runs, made once per size. Each category draws its 100 products
// from a pool of 150 in an order of its own every run, so products come, go and move.
constexpr int categories = 33;
constexpr int poolSize = 150;

QString categoryLink(int c)
{
    return QStringLiteral("http://www.amazon.com/best-sellers/zgbs/category-%1/ref=zg_bs_nav_0").arg(c);
}

struct GeneratedHistory
{
    QString path;
    qint64 rows = 0;
    double seconds = 0;
};

const GeneratedHistory &history(int runs)
{
    static QTemporaryDir dir;
    static std::map<int, GeneratedHistory> made;
    auto it = made.find(runs);
    if (it != made.end())
        return it->second;

    GeneratedHistory h;
    h.path = dir.filePath(QStringLiteral("history-%1.sqlite").arg(runs));
    const auto start = Clock::now();
    HistoryStore store;
    if (!store.open(h.path))
        qFatal("%s", qPrintable(store.error().message));
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-runs);
    std::mt19937 random(runs);
    std::vector<int> pool(poolSize);
    for (int r = 0; r < runs; ++r) {
        std::optional<qint64> id;
        for (int c = 0; c < categories; ++c) {
            for (int k = 0; k < poolSize; ++k)
                pool[size_t(k)] = k;
            std::shuffle(pool.begin(), pool.end(), random);
            for (int p = 1; p <= 5; ++p) {
                PageRecord page;
                page.categoryLink = categoryLink(c);
                page.categoryCaption = QStringLiteral("Category %1").arg(c);
                page.page = p;
                for (int rank = (p - 1) * 20 + 1; rank <= p * 20; ++rank) {
                    const int k = pool[size_t(rank - 1)];
                    StoredRow row;
                    row.rank = rank;
                    row.productId = QStringLiteral("B%1%2").arg(c, 3, 10, QLatin1Char('0')).arg(k, 6, 10, QLatin1Char('0'));
                    row.title = QStringLiteral("A product title of some length, number %1 of category %2").arg(k).arg(c);
                    row.days = QString::number(rank + r % 30);
                    row.listPrice = QStringLiteral("25.00");
                    row.salePrice = QStringLiteral("19.99");
                    row.savings = QStringLiteral("5.01");
                    row.savingsPercent = QStringLiteral("20");
                    row.comm = QStringLiteral("0.80");
                    row.rating = QStringLiteral("4.5");
                    row.reviews = QString::number(1000 + k);
                    page.rows.push_back(row);
                }
                h.rows += qint64(page.rows.size());
                const bool ok = id ? store.recordPage(*id, page)
                                   : bool(id = store.recordFirstPage(
                                              {first.addDays(r), QStringLiteral("amazon.com"),
                                               QStringLiteral("Best Sellers")},
                                              page));
                if (!ok)
                    qFatal("%s", qPrintable(store.error().message));
            }
        }
        store.finishRun(*id, RunEnd::Done, first.addDays(r).addSecs(600));
    }
    store.close();
    h.seconds = Seconds(Clock::now() - start).count();
    return made.emplace(runs, h).first->second;
}

std::map<int, double> changesSeconds; // per iteration, by history size

void BM_Changes(benchmark::State &state)
{
    const int runs = int(state.range(0));
    const GeneratedHistory &h = history(runs);
    const CategoryKey key{QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"), categoryLink(7)};
    size_t changes = 0;
    Seconds spent{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        HistoryStore store;
        HistoryStore::Options options;
        options.create = false;
        if (!store.open(h.path, options))
            qFatal("%s", qPrintable(store.error().message));
        const auto result = store.changes(key);
        if (!result)
            qFatal("%s", qPrintable(store.error().message));
        changes = result->changes.size();
        benchmark::DoNotOptimize(result->changes.data());
        store.close();
        spent += Clock::now() - start;
    }
    const double perIteration = spent.count() / double(state.iterations());
    changesSeconds[runs] = perIteration;
    state.counters["rows_in_history"] = double(h.rows);
    state.counters["generated_s"] = h.seconds;
    state.counters["changes"] = double(changes);
    if (runs != 5 && changesSeconds.count(5))
        state.counters["vs_5_runs"] = perIteration / changesSeconds[5];
}
BENCHMARK(BM_Changes)->Arg(5)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Runs(benchmark::State &state)
{
    const GeneratedHistory &h = history(int(state.range(0)));
    for (auto _ : state) {
        HistoryStore store;
        if (!store.open(h.path))
            qFatal("%s", qPrintable(store.error().message));
        const auto runs = store.runs();
        benchmark::DoNotOptimize(runs->data());
    }
}
BENCHMARK(BM_Runs)->Arg(5)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The run's event handling and the history service need an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
