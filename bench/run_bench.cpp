// Wall time of an all-categories run: the US Best Sellers list (33 main categories, five pages
// each) read from a loopback storefront that waits 20 ms before every reply, through the same run,
// fetcher and extractor as the window, with a headless host that lets events run. The storefront
// alone accounts for 165 × 20 ms = 3.3 s; the run should add at most a quarter to that
// (counter "vs_storefront" ≤ 1.25).

#include "AnalysisRun.h"
#include "CategorySelector.h"
#include "Extractor.h"
#include "Host.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProductTable.h"
#include "SelectionChain.h"
#include "StringGrid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace tallyglass;
using namespace testing_support;

namespace {

constexpr auto pageDelay = std::chrono::milliseconds(20);

class HeadlessHost : public Host
{
public:
    int warnings = 0;

    void processEvents() override { QCoreApplication::processEvents(); }
    void showWarning(const QString &) override { ++warnings; }
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &) override {}
    void setProgress(int, int) override {}
};

void BM_AllCategoriesRun(benchmark::State &state)
{
    StringListSelector sources, mains, subs;
    SelectionChain chain(sources, mains, subs);
    chain.siteChanged(0);
    chain.sourceChanged(0, 0); // Best Sellers
    RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.categoryItems = mains.items();
    choices.allCategories = true;
    const int pages = 5 * int(choices.categoryItems.size());

    // Page n of a category lists ranks 20(n-1)+1 to 20n, as the storefront does.
    std::vector<HttpReply> replies(6);
    for (int n = 1; n <= 5; ++n) {
        QString products;
        for (int k = 1; k <= 20; ++k)
            products += ListPageFixture::instance().product(ProductSpec::numbered((n - 1) * 20 + k));
        replies[size_t(n)].headers = {{"Content-Type", "text/html; charset=utf-8"}};
        replies[size_t(n)].body = ListPageFixture::instance().page(products).toStdString();
    }
    // Outlives every iteration of this repetition; stops by itself if anything hangs.
    LoopbackServer server(
        [&](const HttpRequest &request) {
            std::this_thread::sleep_for(pageDelay);
            const auto at = request.target.rfind("pg=");
            const int n = at == std::string::npos ? 1 : std::atoi(request.target.c_str() + at + 3);
            return replies[size_t(std::clamp(n, 1, 5))];
        },
        std::chrono::minutes(3));
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                             "HTTPS_PROXY", "HTTP_PROXY"})
        ::unsetenv(name);
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);

    HeadlessHost host;
    setCurrentHost(&host);
    int rows = 0;
    std::chrono::duration<double> wall{0};
    for (auto _ : state) {
        StringGrid grid;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        const auto start = std::chrono::steady_clock::now();
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        runAnalysis(choices, host, [&](const PageRequest &request) {
            return ExtractAmazonItems(grid, request, options);
        });
        wall += std::chrono::steady_clock::now() - start;
        rows = grid.rowCount() - 1;
    }
    setCurrentHost(nullptr);
    ::unsetenv("http_proxy");

    const double storefront = std::chrono::duration<double>(pageDelay).count() * pages;
    const double perRun = wall.count() / double(state.iterations());
    state.counters["pages"] = double(server.requests().size()) / double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["warnings"] = host.warnings;
    state.counters["storefront_s"] = storefront;
    state.counters["vs_storefront"] = perRun / storefront;
    if (host.warnings > 0 || rows != 20 * pages)
        state.SkipWithError("the run did not read every page");
}
BENCHMARK(BM_AllCategoriesRun)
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
