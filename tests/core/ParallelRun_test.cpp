// Runs that read several pages at once, against a loopback storefront whose pages take their
// time: whatever the number of connections, the grid, the outcome and the pages asked for are
// those of a one-connection run; never more requests are in flight than allowed; the pace
// spaces the starts; Abort ends the requests in flight at once.

#include "AnalysisRun.h"
#include "Extractor.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "TodaysStorefront.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tallyglass;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// The kinds of category the storefront serves, by the category's number modulo 4.
//   0: the older list markup, five pages of 20 products
//   1: today's layout, every card on the page, linking page 2, which repeats page 1 (ends early)
//   2: today's layout with 20 ranks and 5 cards: the rest come through continuation requests
//   3: today's layout, one page with every card and no link to another page
std::string categoryPage(int category, int page)
{
    switch (category % 4) {
    case 0: {
        QString products;
        for (int k = 1; k <= 20; ++k) {
            ProductSpec p = ProductSpec::numbered((page - 1) * 20 + k);
            p.title = QStringLiteral("Category %1 product %2").arg(category).arg(p.n);
            products += ListPageFixture::instance().product(p);
        }
        return ListPageFixture::instance().page(products, QStringLiteral("Cat %1").arg(category)).toStdString();
    }
    case 1: {
        std::string body = todaysPage(12, 12);
        body.insert(body.rfind("</body>"), "<ul class=\"a-pagination\"><li><a href=\"/gp/bestsellers/c"
                                               + std::to_string(category) + "/ref=zg_bs_pg_2?pg=2\">2</a></li></ul>");
        return body;
    }
    case 2:
        return todaysPage(20, 5);
    default:
        return todaysPage(8, 8);
    }
}

// "/gp/bestsellers/c7/ref=x?pg=3" → 7; -1 for anything else.
int categoryOf(const std::string &path)
{
    const auto at = path.find("/gp/bestsellers/c");
    return at == std::string::npos ? -1 : std::atoi(path.c_str() + at + 17);
}

// A storefront that answers each page after a delay of its own, so that pages arrive out of
// the run's order, and counts how many requests it has on hand at once.
class SlowStorefront
{
public:
    using Special = std::function<std::optional<HttpReply>(int category, int page)>;

    explicit SlowStorefront(int delayMs = 40, Special special = {})
        : m_delayMs(delayMs), m_special(std::move(special))
    {
        proxyThrough(m_server.port());
    }
    ~SlowStorefront() { ::unsetenv("http_proxy"); }

    int mostAtOnce() const { return m_onHand.most(); }
    std::vector<TimePoint> starts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_starts;
    }
    // What was asked, sorted: method and address of every request.
    std::vector<std::string> asked() const
    {
        std::vector<std::string> out;
        for (const HttpRequest &r : m_server.requests())
        {
            // A continuation's address carries the time it was made; its body says what it asks.
            if (r.method == "POST") {
                std::string asked;
                for (const auto &[rank, id] : askedProducts(r))
                    asked += ' ' + std::to_string(rank) + ':' + id;
                out.push_back("POST " + r.target.substr(0, r.target.find('?')) + asked);
            } else {
                out.push_back(r.method + ' ' + r.target);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    HttpReply answer(const HttpRequest &request)
    {
        const RequestsOnHand::Held held(m_onHand);
        {
            const std::lock_guard lock(m_mutex);
            m_starts.push_back(std::chrono::steady_clock::now());
        }
        return reply_(request);
    }

    HttpReply reply_(const HttpRequest &request)
    {
        if (isContinuation(request)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs / 2));
            return continuationAnswer(request);
        }
        const int category = categoryOf(request.path());
        const int page = std::max(1, pageNumber(request.target));
        // Pages of one run come back in a shuffled order: each waits a time of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs * ((category * 7 + page * 3) % 5) / 2));
        if (m_special) {
            if (std::optional<HttpReply> reply = m_special(category, page))
                return *reply;
        }
        return htmlReply(categoryPage(category, page));
    }

    int m_delayMs;
    Special m_special;
    RequestsOnHand m_onHand;
    mutable std::mutex m_mutex;
    std::vector<TimePoint> m_starts;
    LoopbackServer m_server{[this](const HttpRequest &r) { return answer(r); }, 90s};
};

// All categories of a list: "Cat 0" to "Cat <count - 1>", every `step`-th from `first`.
RunChoices categories(int count, int first = 0, int step = 1)
{
    RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.mode = RunMode::AllCategories;
    for (int i = first; i < first + count * step; i += step)
        choices.categories.push_back({QStringLiteral("Cat %1").arg(i),
                                      QStringLiteral("http://www.amazon.com/gp/bestsellers/c%1/ref=zg_bs_nav_0").arg(i)});
    return choices;
}

// What a run leaves: the grid's text, the outcome, the pages the recording saw, and the
// messages; all of it must be the same whatever the number of connections.
struct RunResult
{
    std::string grid;
    RunStatus status = RunStatus::Refused;
    std::vector<std::string> failed;
    std::string robot;
    int pagesRead = 0, rowsAppended = 0;
    std::vector<std::string> pagesSeen; // pageRead calls: category, page, rows appended
    std::vector<std::string> warnings;
    std::vector<std::string> journal;   // rowAppended calls
    QStringList statusTexts;

    bool operator==(const RunResult &o) const
    {
        return grid == o.grid && status == o.status && failed == o.failed && robot == o.robot
               && pagesRead == o.pagesRead && rowsAppended == o.rowsAppended && pagesSeen == o.pagesSeen
               && warnings == o.warnings && journal == o.journal;
    }
};

class ParallelRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOtherProxies();
        tallyglass::abort = 0;
    }
    void TearDown() override
    {
        setCurrentHost(nullptr);
        tallyglass::abort = 0;
    }

    RunResult run(RunChoices choices, int connections, RecordingHost &host, int readTimeoutMs = 2000)
    {
        choices.connections = connections;
        setCurrentHost(&host);
        StringGrid grid;
        ProductTable(grid).SetDataGrid(GridReset::Full, 768);
        RunResult result;
        RunPages pages;
        pages.grid = &grid;
        pages.options.domain = QStringLiteral("amazon.com");
        pages.options.decimalSeparator = QStringLiteral(".");
        pages.options.fetch.connectTimeoutMs = 2000;
        pages.options.fetch.readTimeoutMs = readTimeoutMs;
        pages.options.rowAppended = [&](int row, const ProductRow &cells) {
            result.journal.push_back(QStringLiteral("%1 %2").arg(row).arg(cells[product::ProductId]).toStdString());
        };
        pages.pageRead = [&](const PageRequest &request, const PageOutcome &page) {
            result.pagesSeen.push_back(
                QStringLiteral("%1 %2 %3").arg(request.category).arg(request.page).arg(page.appended.size()).toStdString());
        };
        const RunOutcome outcome = runAnalysis(choices, host, pages);
        setCurrentHost(nullptr);
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < product::ColumnCount; ++c)
                cells << grid.cell(c, r);
            result.grid += (cells.join(u'\t') + u'\n').toStdString();
        }
        result.status = outcome.status;
        for (const FailedPage &p : outcome.failedPages)
            result.failed.push_back(
                QStringLiteral("%1 %2 %3 %4").arg(p.category).arg(p.page).arg(p.reason).arg(p.withoutDetails).toStdString());
        if (outcome.robotCheck)
            result.robot = QStringLiteral("%1 %2").arg(outcome.robotCategory).arg(outcome.robotPage).toStdString();
        result.pagesRead = outcome.pagesRead;
        result.rowsAppended = outcome.rowsAppended;
        for (const QString &w : host.warnings)
            result.warnings.push_back(w.toStdString());
        result.statusTexts = host.statusTexts;
        return result;
    }
};

TEST_F(ParallelRunTest, SameRowsSameOrderAndSamePagesAskedForAnyNumberOfConnections)
{
    const RunChoices choices = categories(12);
    std::optional<RunResult> oneAtATime;
    std::vector<std::string> askedByOne;
    for (const int n : {1, 2, 4, 8}) {
        SCOPED_TRACE(n);
        SlowStorefront storefront;
        RecordingHost host;
        const RunResult result = run(choices, n, host);
        EXPECT_EQ(result.status, RunStatus::Done);
        EXPECT_LE(storefront.mostAtOnce(), n);
        if (!oneAtATime) {
            oneAtATime = result;
            askedByOne = storefront.asked();
            // Three classic categories of five pages, three today's of two, six of one.
            EXPECT_EQ(result.pagesRead, 3 * 5 + 3 * 2 + 6);
            EXPECT_GT(result.rowsAppended, 0);
            continue;
        }
        EXPECT_TRUE(result == *oneAtATime);
        EXPECT_EQ(result.grid, oneAtATime->grid);
        EXPECT_EQ(result.pagesSeen, oneAtATime->pagesSeen);
        // Exactly the requests of the one-connection run: no page after a category's end.
        EXPECT_EQ(storefront.asked(), askedByOne);
        // The pages really went side by side.
        EXPECT_GE(storefront.mostAtOnce(), 2);
        EXPECT_TRUE(std::any_of(result.statusTexts.begin(), result.statusTexts.end(),
                                [](const QString &t) { return t.contains(u" at once)"); }));
    }
}

// Sub-categories: every page is the captured US page of today's layout, whose category tree
// names the sub-categories to read next; they are listed in the order a one-connection run
// finds them, so the rows come in the same order whatever the number of connections.
TEST_F(ParallelRunTest, SubCategoriesComeInTheOrderOfOneConnection)
{
    const std::string page = capturedUsPage();
    ASSERT_FALSE(page.empty());
    RunChoices choices = categories(2);
    choices.depth = 1;
    std::optional<RunResult> oneAtATime;
    for (const int n : {1, 4}) {
        SCOPED_TRACE(n);
        LoopbackServer server([&page](const HttpRequest &request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(request.target.size() % 7 * 5));
            return isContinuation(request) ? continuationAnswer(request) : htmlReply(page);
        });
        proxyThrough(server.port());
        RecordingHost host;
        const RunResult result = run(choices, n, host);
        ::unsetenv("http_proxy");
        EXPECT_EQ(result.status, RunStatus::Done);
        if (!oneAtATime) {
            oneAtATime = result;
            EXPECT_GT(result.pagesSeen.size(), 4u); // the trees named more categories
            continue;
        }
        EXPECT_TRUE(result == *oneAtATime);
        EXPECT_EQ(result.pagesSeen, oneAtATime->pagesSeen);
    }
}

// A page the server fails (HTTP 500 on both attempts), a page it takes and never answers, and
// further on a robot check: rows, failures and the stop are those of one connection.
TEST_F(ParallelRunTest, FailingStallingAndRobotPagesEndAsWithOneConnection)
{
    const std::string robot = dataBytes("robot_check.html").toStdString();
    ASSERT_FALSE(robot.empty());
    const SlowStorefront::Special special = [&robot](int category, int page) -> std::optional<HttpReply> {
        HttpReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        if (category == 0 && page == 3) {
            reply.status = 500;
            reply.body = "<html><body>Internal error</body></html>";
            return reply;
        }
        if (category == 4 && page == 2) {
            reply.body = categoryPage(category, page);
            reply.stallAfter = 0;
            return reply;
        }
        if (category == 6 && page == 1) {
            reply.body = robot;
            return reply;
        }
        return std::nullopt;
    };
    const RunChoices choices = categories(10);
    std::optional<RunResult> oneAtATime;
    for (const int n : {1, 3, 8}) {
        SCOPED_TRACE(n);
        SlowStorefront storefront(30, special);
        RecordingHost host;
        const RunResult result = run(choices, n, host, 500);
        EXPECT_LE(storefront.mostAtOnce(), n);
        if (!oneAtATime) {
            oneAtATime = result;
            EXPECT_EQ(result.status, RunStatus::DoneWithErrors);
            EXPECT_EQ(result.robot, "Cat 6 1");
            EXPECT_EQ(result.failed, (std::vector<std::string>{"Cat 0 3 HTTP 500 0", "Cat 4 2 no answer within 0.5 s 0"}));
            continue;
        }
        EXPECT_TRUE(result == *oneAtATime);
        EXPECT_EQ(result.grid, oneAtATime->grid);
        EXPECT_EQ(result.failed, oneAtATime->failed);
        EXPECT_EQ(result.warnings, oneAtATime->warnings);
    }
}

// Abort while every connection waits for its page: the run ends at once with the rows taken so
// far (none), and says so.
TEST_F(ParallelRunTest, AbortCancelsEveryRequestInFlightAtOnce)
{
    for (const int n : {1, 4}) {
        SCOPED_TRACE(n);
        std::atomic<int> waiting{0};
        LoopbackServer server([&waiting](const HttpRequest &) {
            ++waiting;
            std::this_thread::sleep_for(3s);
            --waiting;
            return htmlReply("late");
        }, 60s);
        proxyThrough(server.port());
        RecordingHost host;
        std::chrono::steady_clock::time_point pressed;
        host.onProcessEvents = [&] {
            if (tallyglass::abort == 0 && waiting == n) {
                pressed = std::chrono::steady_clock::now();
                tallyglass::abort = 1;
            }
        };
        const RunResult result = run(categories(12), n, host);
        const auto took = std::chrono::steady_clock::now() - pressed;
        ::unsetenv("http_proxy");
        EXPECT_EQ(result.status, RunStatus::Aborted);
        EXPECT_EQ(result.rowsAppended, 0);
        EXPECT_TRUE(result.failed.empty());
        EXPECT_TRUE(result.warnings.empty());
        // Long before any of the pages would have come.
        EXPECT_LT(took, 2s);
    }
}

// The pace spaces the starts of the requests to the storefront, however many are allowed.
TEST_F(ParallelRunTest, PaceSpacesTheStartsOfRequests)
{
    SlowStorefront storefront(0);
    RunChoices choices = categories(8, 3, 4); // one page each
    choices.paceMs = 150;
    RecordingHost host;
    const RunResult result = run(choices, 4, host);
    EXPECT_EQ(result.status, RunStatus::Done);
    std::vector<std::chrono::steady_clock::time_point> starts = storefront.starts();
    ASSERT_EQ(starts.size(), 8u);
    std::sort(starts.begin(), starts.end());
    // Measured where the requests arrive, a connection's set-up later than where they start:
    // each gap may be that much shorter, the whole span hardly.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], 100ms) << "request " << i;
    EXPECT_GE(starts.back() - starts.front(), 7 * 150ms - 30ms);
}

} // namespace
