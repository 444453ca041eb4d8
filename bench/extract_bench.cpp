// Speed of reading list pages into product rows: a normal 20-product page, and pages of 100 KB,
// 1 MB and 4 MB filled with products, which show whether reading stays linear in page size
// (the 4 MB page may take at most 4.5 times as long as the 1 MB page).
//
// Today's layout: the captured US page (about 380 KB, 30 cards, 50 ranks) next to a page of the
// older layout of the same size (target: within twice its time, counter "ratio_to_classic"), and
// pages of 1 MB and 4 MB of cards with a list of every card.
//
// The category tree of the captured page next to reading its products (target: at most 0.2 of
// that time, counter "ratio_to_products").

#include "CategoryTree.h"
#include "Extractor.h"
#include "ListPageFixture.h"
#include "StringGrid.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRegularExpression>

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

// Reads `first` and then `second` in every iteration and gives the time each took in all.
struct PairTimes
{
    double first = 0;
    double second = 0;
};

PairTimes readBothInTurn(benchmark::State &state, const QString &first, const QString &second)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime{};
    Clock::duration secondTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(readListPage(first, category, domain, separator));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(readListPage(second, category, domain, separator));
        auto t2 = Clock::now();
        firstTime += t1 - t0;
        secondTime += t2 - t1;
    }
    return {double(firstTime.count()), double(secondTime.count())};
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
    const PairTimes times = readBothInTurn(state, small, large);
    state.counters["ratio_4MB_to_1MB"] = times.second / times.first;
}
BENCHMARK(BM_ScalingFrom1MBTo4MB)->Unit(benchmark::kMillisecond);

const QString &capturedPage()
{
    static const QString page = [] {
        QFile f(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/bestsellers-us-tools.html"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    return page;
}

// The captured page with its first card repeated (each with an ID and badge of its own) until
// the page holds about `bytes`, and a list that ranks every card.
QString cardsPageOfSize(qsizetype bytes)
{
    const QString &page = capturedPage();
    const QString marker = QStringLiteral("<div id=\"gridItemRoot\"");
    const qsizetype from = page.indexOf(marker);
    const QString card = page.mid(from, page.indexOf(marker, from + 1) - from);
    QString cards;
    QStringList entries;
    for (int n = 1; page.size() + cards.size() + 60 * entries.size() < bytes; ++n) {
        const QString id = QStringLiteral("B%1").arg(n, 9, 10, QLatin1Char('0'));
        cards += QString(card).replace(QStringLiteral("B08N5NQ869"), id)
                     .replace(QStringLiteral("#1<"), QStringLiteral("#%1<").arg(n));
        entries << QStringLiteral("{&quot;id&quot;:&quot;%1&quot;,&quot;metadataMap&quot;:{&quot;"
                                  "render.zg.rank&quot;:&quot;%2&quot;}}").arg(id).arg(n);
    }
    static const QRegularExpression list(QStringLiteral("data-client-recs-list=\"[^\"]*\""));
    QString big = page;
    big.replace(list, QStringLiteral("data-client-recs-list=\"[%1]\"").arg(entries.join(u',')));
    big.insert(big.indexOf(marker), cards);
    return big;
}

void BM_CapturedTodaysPage(benchmark::State &state)
{
    const QString &page = capturedPage();
    ListPage read;
    for (auto _ : state) {
        read = readListPage(page, category, domain, separator);
        benchmark::DoNotOptimize(read);
    }
    setThroughput(state, page, read);
    if (read.rows.size() != 50)
        state.SkipWithError("the captured page did not give its 50 products");
}
BENCHMARK(BM_CapturedTodaysPage)->Unit(benchmark::kMicrosecond);

void BM_OlderPageOfTheCapturedSize(benchmark::State &state)
{
    const QString page = ListPageFixture::instance().pageOfSize(capturedPage().toUtf8().size());
    ListPage read;
    for (auto _ : state) {
        read = readListPage(page, category, domain, separator);
        benchmark::DoNotOptimize(read);
    }
    setThroughput(state, page, read);
}
BENCHMARK(BM_OlderPageOfTheCapturedSize)->Unit(benchmark::kMicrosecond);

// Both pages side by side: today's reader's time over the older reader's (target at most 2).
void BM_TodaysReaderVsOlderReader(benchmark::State &state)
{
    const QString &today = capturedPage();
    const QString older = ListPageFixture::instance().pageOfSize(today.toUtf8().size());
    const PairTimes times = readBothInTurn(state, today, older);
    state.counters["ratio_to_classic"] = times.first / times.second;
}
BENCHMARK(BM_TodaysReaderVsOlderReader)->Unit(benchmark::kMillisecond);

void BM_CardsPageOfSize(benchmark::State &state)
{
    const QString page = cardsPageOfSize(state.range(0));
    ListPage read;
    for (auto _ : state) {
        read = readListPage(page, category, domain, separator);
        benchmark::DoNotOptimize(read);
    }
    setThroughput(state, page, read);
}
BENCHMARK(BM_CardsPageOfSize)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_CardsScalingFrom1MBTo4MB(benchmark::State &state)
{
    const QString small = cardsPageOfSize(1 << 20);
    const QString large = cardsPageOfSize(4 << 20);
    const PairTimes times = readBothInTurn(state, small, large);
    state.counters["ratio_4MB_to_1MB"] = times.second / times.first;
}
BENCHMARK(BM_CardsScalingFrom1MBTo4MB)->Unit(benchmark::kMillisecond);

const QString capturedUrl =
    QStringLiteral("https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/");

void BM_CapturedPageTree(benchmark::State &state)
{
    const QString &page = capturedPage();
    CategoryTree tree;
    for (auto _ : state) {
        tree = readCategoryTree(page, capturedUrl);
        benchmark::DoNotOptimize(tree);
    }
    if (tree.subCategories.size() != 13)
        state.SkipWithError("the captured page did not give its 13 sub-categories");
}
BENCHMARK(BM_CapturedPageTree)->Unit(benchmark::kMicrosecond);

// The tree's time over the products' time on the same page, in turn.
void BM_TreeVsProducts(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString &page = capturedPage();
    Clock::duration treeTime{};
    Clock::duration productsTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(readCategoryTree(page, capturedUrl));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(readListPage(page, category, domain, separator));
        auto t2 = Clock::now();
        treeTime += t1 - t0;
        productsTime += t2 - t1;
    }
    state.counters["ratio_to_products"] = double(treeTime.count()) / double(productsTime.count());
}
BENCHMARK(BM_TreeVsProducts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
