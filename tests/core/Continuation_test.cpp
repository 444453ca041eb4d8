// The rest of today's list pages: the request a page's own script makes for the cards it lacks,
// built from the page, sent to a loopback storefront that answers it with cards in the page's
// markup, and what a storefront in trouble or a hostile answer makes of the rows.

#include "AnalysisRun.h"
#include "CardsContinuation.h"
#include "Extractor.h"
#include "ListReaders.h"
#include "LoopbackServer.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "StringGrid.h"
#include "TodaysStorefront.h"
#include "header.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <memory>
#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

const QString pageUrl = QStringLiteral("http://www.amazon.com/gp/bestsellers/books&pg=1");

HttpReply html(std::string body)
{
    HttpReply r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = std::move(body);
    return r;
}

std::vector<const ListedProduct *> pointers(const std::vector<ListedProduct> &products, size_t from, size_t n)
{
    std::vector<const ListedProduct *> out;
    for (size_t i = from; i < from + n && i < products.size(); ++i)
        out.push_back(&products[i]);
    return out;
}

class ContinuationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOtherProxies();
        tallyglass::abort = 0;
        setCurrentHost(&host);
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        options.fetch.connectTimeoutMs = 2000;
        options.fetch.readTimeoutMs = 400;
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    }
    void TearDown() override
    {
        setCurrentHost(nullptr);
        server.reset();
        ::unsetenv("http_proxy");
        tallyglass::abort = 0;
    }

    // The page for GETs; continuation requests go to `answer`.
    void serve(std::string page, std::function<HttpReply(const HttpRequest &)> answer)
    {
        server = std::make_unique<LoopbackServer>([page = std::move(page), answer](const HttpRequest &r) {
            return isContinuation(r) ? answer(r) : html(page);
        });
        proxyThrough(server->port());
    }

    PageOutcome readPage(QSet<QString> *asked = nullptr, SeenProducts *seen = nullptr)
    {
        PageRequest request;
        request.url = pageUrl;
        request.category = QStringLiteral("Books");
        request.askedCards = asked;
        request.seen = seen;
        return ExtractAmazonItems(grid, request, options);
    }

    std::vector<HttpRequest> continuations() const
    {
        std::vector<HttpRequest> out;
        for (const HttpRequest &r : server->requests())
            if (isContinuation(r))
                out.push_back(r);
        return out;
    }

    // The grid holds ranks 1..n in order, the made card's fields where `filled` says so and
    // "NA" for the others.
    void expectRows(int n, const std::function<bool(int rank)> &filled)
    {
        ASSERT_EQ(grid.rowCount(), n + 1);
        for (int rank = 1; rank <= n; ++rank) {
            SCOPED_TRACE(rank);
            const MadeCard f = madeFields(rank);
            EXPECT_EQ(grid.cell(product::Rank, rank), QString::number(rank));
            EXPECT_TRUE(grid.cell(product::ProductId, rank).contains(QString::fromStdString(f.id)));
            const bool full = filled(rank);
            EXPECT_EQ(grid.cell(product::Title, rank),
                      full ? QString::fromStdString(f.title) : nothingText);
            EXPECT_EQ(grid.cell(product::SalePrice, rank), full ? QString::fromStdString(f.price) : nothingText);
            EXPECT_EQ(grid.cell(product::Rating, rank), full ? QString::fromStdString(f.rating) : nothingText);
        }
    }

    RecordingHost host;
    std::unique_ptr<LoopbackServer> server;
    StringGrid grid{product::ColumnCount, 2};
    PageReadOptions options;
};

} // namespace

// The request is the one the captured page's script makes: its path on the page's host, its
// token in a header, and the ranks' own list entries as JSON strings.
TEST(ContinuationRequest, OfTheCapturedPage)
{
    const QString page = QString::fromStdString(capturedUsPage());
    const ContinuationSource source = findContinuation(page);
    EXPECT_EQ(source.path, u"/acp/p13n-zg-list-grid-desktop/p13n-zg-list-grid-desktop-4d670a9a-5aed-4e1d-9122-125244cb5857-1668606215623/");
    EXPECT_EQ(source.params, u"tok=HXvTm9H4U5fzbjsVWpMiMyYW0rMsFPLBEGhADg_uGOQ;ts=1669569455721;rid=EFDCR21NX3C1AJ1E5R1T;d1=500;d2=0");
    EXPECT_EQ(source.refTagPrefix, u"zg_bs_hi");

    const QString lower = asciiLower(page);
    const std::vector<ListedProduct> products = readCardsListing(ListText{page, lower}, PriceFormat{});
    ASSERT_EQ(products.size(), 50u);
    EXPECT_EQ(std::count_if(products.begin(), products.end(), [](const ListedProduct &p) { return p.hasCard; }), 30);
    EXPECT_FALSE(products[30].hasCard);

    const auto request = continuationRequest(QStringLiteral("https://www.amazon.com/Best-Sellers/zgbs/hi"),
                                             source, pointers(products, 30, 8), 1700000000123);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, u"https://www.amazon.com/acp/p13n-zg-list-grid-desktop/p13n-zg-list-grid-desktop-"
                            u"4d670a9a-5aed-4e1d-9122-125244cb5857-1668606215623/nextPage?page-type=zeitgeist"
                            u"&stamp=1700000000123");
    EXPECT_EQ(request->headers,
              (QList<QByteArray>{"x-amz-acp-params: tok=HXvTm9H4U5fzbjsVWpMiMyYW0rMsFPLBEGhADg_uGOQ;ts=1669569455721;"
                                 "rid=EFDCR21NX3C1AJ1E5R1T;d1=500;d2=0",
                                 "x-requested-with: XMLHttpRequest", "content-type: application/json",
                                 "accept: text/html, application/json"}));
    const QByteArray firstEntry =
        R"({\"id\":\")" + products[30].id.toUtf8()
        + R"(\",\"metadataMap\":{\"render.zg.rank\":\"31\",\"render.zg.bsms.currentSalesRank\":\"\",)"
          R"(\"render.zg.bsms.percentageChange\":\"\",\"render.zg.bsms.twentyFourHourOldSalesRank\":\"\",)"
          R"(\"disablePercolateLinkParams\":\"true\"},\"linkParameters\":{}})";
    EXPECT_TRUE(request->body.startsWith(R"({"faceoutkataname":"GeneralFaceout","ids":[")" + firstEntry + "\","))
        << request->body.toStdString();
    EXPECT_TRUE(request->body.endsWith(
        R"("],"indexes":[30,31,32,33,34,35,36,37],"linkparameters":"","offset":"30","reftagprefix":"zg_bs_hi"})"))
        << request->body.toStdString();
    const QJsonArray ids = QJsonDocument::fromJson(request->body).object().value(QStringLiteral("ids")).toArray();
    ASSERT_EQ(ids.size(), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(QJsonDocument::fromJson(ids[k].toString().toUtf8()).object().value(QStringLiteral("id")).toString(),
                  products[size_t(30 + k)].id);
}

// What the page names is data: a path that would lead anywhere but the page's own host, or a
// token that would add headers, is not followed.
TEST(ContinuationRequest, RefusesWhatIsNotAPlainPath)
{
    for (const char *good : {"/acp/list/list-1/", "/acp/a-b_c.d~e/%41/x:y@z;v=1/"})
        EXPECT_TRUE(isFollowablePath(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", "/", "acp/list/", "http://evil.example/acp/", "//evil.example/acp/",
                            "https:/acp/", "/acp/../admin/", "/acp/%2e%2E/x/", "/acp/./x", "/acp/a b/",
                            "/acp/x?y=1", "/acp/x#y", "/acp\\x/", "/acp/%zz/", "/acp/\xc3\xa9/",
                            "javascript:alert(1)"})
        EXPECT_FALSE(isFollowablePath(QString::fromUtf8(bad))) << bad;

    ListedProduct p{31, QStringLiteral("B000000031"), QStringLiteral("{\"id\":\"B000000031\"}"), false, {}};
    const std::vector<const ListedProduct *> batch{&p};
    ContinuationSource source{QStringLiteral("/acp/x/"), QStringLiteral("tok=1"), QString()};
    EXPECT_TRUE(continuationRequest(pageUrl, source, batch, 1));
    EXPECT_FALSE(continuationRequest(QStringLiteral("file:///etc/passwd"), source, batch, 1));
    source.params = QStringLiteral("tok=1\r\nX-Injected: 1");
    EXPECT_FALSE(continuationRequest(pageUrl, source, batch, 1));
    source.params = QString();
    EXPECT_FALSE(continuationRequest(pageUrl, source, batch, 1));
}

// 20 ranks without a card: three requests of 8, 8 and 4 in rank order, each exactly what the
// page's script sends, with the page answer's cookies; every row in rank order with its card.
TEST_F(ContinuationTest, AnswersFillTheRowsInRankOrder)
{
    server = std::make_unique<LoopbackServer>([](const HttpRequest &r) {
        if (isContinuation(r))
            return continuationAnswer(r);
        HttpReply page = html(todaysPage(22, 2));
        page.headers.emplace_back("Set-Cookie", "session-id=131-7; Path=/");
        return page;
    });
    proxyThrough(server->port());
    FetchSession session;
    options.fetch.session = &session;
    std::vector<int> appendedRanks;
    options.rowAppended = [&](int, const ProductRow &row) { appendedRanks.push_back(row[product::Rank].toInt()); };

    const PageOutcome read = readPage();
    EXPECT_FALSE(read.failed);
    EXPECT_FALSE(read.robotCheck);
    EXPECT_EQ(read.withoutDetails, 0);
    EXPECT_EQ(read.productsRead, 22);
    std::vector<int> ranks(22);
    std::iota(ranks.begin(), ranks.end(), 1);
    EXPECT_EQ(appendedRanks, ranks);
    expectRows(22, [](int) { return true; });
    EXPECT_EQ(grid.cell(product::Reviews, 3),
              u"<a href=\"http://www.amazon.com/product-reviews/C000000003\">3103</a>");

    const std::vector<HttpRequest> asked = continuations();
    ASSERT_EQ(asked.size(), 3u);
    const size_t sizes[] = {8, 8, 4};
    int nextRank = 3;
    const QRegularExpression target(QStringLiteral("^http://www\\.amazon\\.com") + QRegularExpression::escape(QString::fromLatin1(kAcpPath))
                                    + QStringLiteral("nextPage\\?page-type=zeitgeist&stamp=\\d{13}$"));
    for (size_t k = 0; k < asked.size(); ++k) {
        SCOPED_TRACE(k);
        const HttpRequest &r = asked[k];
        EXPECT_TRUE(target.match(QString::fromStdString(r.target)).hasMatch()) << r.target;
        EXPECT_EQ(r.header("x-amz-acp-params"), kAcpParams);
        EXPECT_EQ(r.header("x-requested-with"), "XMLHttpRequest");
        EXPECT_EQ(r.header("content-type"), "application/json");
        EXPECT_EQ(r.header("accept"), "text/html, application/json");
        EXPECT_EQ(r.header("user-agent"), kBrowserAgent);
        EXPECT_EQ(r.header("accept-language"), "en-US,en;q=0.9");
        EXPECT_EQ(r.header("cookie"), "session-id=131-7");
        const auto products = askedProducts(r);
        ASSERT_EQ(products.size(), sizes[k]);
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
        EXPECT_EQ(body.value(QStringLiteral("offset")).toString(), QString::number(nextRank - 1));
        EXPECT_EQ(body.value(QStringLiteral("reftagprefix")).toString(), u"zg_bs_books");
        const QJsonArray indexes = body.value(QStringLiteral("indexes")).toArray();
        ASSERT_EQ(size_t(indexes.size()), products.size());
        for (size_t i = 0; i < products.size(); ++i) {
            EXPECT_EQ(products[i].first, nextRank);
            EXPECT_EQ(products[i].second, madeId(nextRank));
            EXPECT_EQ(indexes[qsizetype(i)].toInt(), nextRank - 1);
            ++nextRank;
        }
    }
}

// A page with a card for every rank, and a page of the older layout, ask nothing; a page that
// names no continuation, or names one that leads elsewhere, keeps its ranks without details
// and says why.
TEST_F(ContinuationTest, PagesThatAskNothing)
{
    const struct
    {
        const char *name;
        std::string page;
        int withoutDetails;
        QString failure;
    } cases[] = {
        {"every card in the page", todaysPage(6, 6), 0, QString()},
        {"no continuation named", todaysPage(6, 2, false), 4, QStringLiteral("the page names no continuation")},
        {"absolute path", todaysPage(6, 2, true, "http://www.amazon.com/acp/x/"), 4,
         QStringLiteral("continuation address not followed")},
        {"another host", todaysPage(6, 2, true, "//evil.example/acp/x/"), 4,
         QStringLiteral("continuation address not followed")},
        {"not a path", todaysPage(6, 2, true, "javascript:fetch('x')"), 4,
         QStringLiteral("continuation address not followed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid = StringGrid(product::ColumnCount, 2);
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        serve(c.page, continuationAnswer);
        const PageOutcome read = readPage();
        EXPECT_EQ(read.withoutDetails, c.withoutDetails);
        EXPECT_EQ(read.detailsFailure, c.failure);
        EXPECT_EQ(server->requests().size(), 1u);
        expectRows(6, [&](int rank) { return rank <= 6 - c.withoutDetails; });
    }
}

// The continuation's answer is outside input: whatever it holds, no row gets another rank's
// card, nothing hangs, and the ranks it does not complete are told.
TEST_F(ContinuationTest, HostileAnswers)
{
    const auto answerWith = [](std::function<std::string(const HttpRequest &)> body) {
        return [body](const HttpRequest &r) { return html(body(r)); };
    };
    const struct
    {
        const char *name;
        std::function<HttpReply(const HttpRequest &)> answer;
        int withoutDetails;
        QString failure;
    } cases[] = {
        {"cards of IDs not asked", answerWith([](const HttpRequest &) {
             return cardFor(3, madeId(40)) + cardFor(4, madeId(1)) + cardFor(5, "B0BADBAD00");
         }),
         4, QStringLiteral("answer without their cards")},
        {"cards repeated, the first wins", answerWith([](const HttpRequest &r) {
             std::string out;
             for (const auto &[rank, id] : askedProducts(r))
                 out += cardFor(rank, id) + cardFor(rank + 10, id);
             return out;
         }),
         0, QString()},
        {"10 MB answer", answerWith([](const HttpRequest &r) {
             return continuationAnswer(r).body + std::string(10 << 20, ' ');
         }),
         4, QStringLiteral("answer too large")},
        {"HTML cut in the third card", answerWith([](const HttpRequest &r) {
             const std::string all = continuationAnswer(r).body;
             const size_t third = all.find("id=\"gridItemRoot\"", all.find("id=\"gridItemRoot\"", all.find("id=\"gridItemRoot\"") + 1) + 1);
             return all.substr(0, third + 100);
         }),
         2, QStringLiteral("answer without their cards")},
        {"JSON instead of HTML", answerWith([](const HttpRequest &) {
             return std::string(R"({"cards":[{"id":"C000000003","title":"x"}]})");
         }),
         4, QStringLiteral("answer without their cards")},
        {"empty 200", answerWith([](const HttpRequest &) { return std::string(); }), 4,
         QStringLiteral("answer without their cards")},
        {"HTTP 500", [](const HttpRequest &) { HttpReply r = html("oops"); r.status = 500; return r; }, 4,
         QStringLiteral("HTTP 500")},
        {"no answer", [](const HttpRequest &) { HttpReply r = html("x"); r.stallAfter = 0; return r; }, 4,
         QStringLiteral("no answer within 0.4 s")},
        {"a redirect elsewhere", [](const HttpRequest &) {
             HttpReply r = html("moved");
             r.status = 302;
             r.headers.emplace_back("Location", "http://evil.example/cards");
             return r;
         },
         4, QStringLiteral("HTTP 302")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid = StringGrid(product::ColumnCount, 2);
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        serve(todaysPage(6, 2), c.answer);
        const PageOutcome read = readPage();
        EXPECT_FALSE(read.robotCheck);
        EXPECT_EQ(read.withoutDetails, c.withoutDetails);
        EXPECT_EQ(read.detailsFailure, c.failure);
        EXPECT_EQ(continuations().size(), 1u);
        // Which ranks stay without details: the last ones for a cut answer, all four otherwise.
        expectRows(6, [&](int rank) { return rank <= 6 - c.withoutDetails; });
        EXPECT_TRUE(host.warnings.isEmpty());
        EXPECT_EQ(tallyglass::abort.load(), 0);
    }
}

// A robot check or a block notice in the answer stops the run as a robot check on a page does:
// one request, the rows before the ranks asked for are kept.
TEST_F(ContinuationTest, BlockedAnswerIsARobotCheck)
{
    for (const int status : {200, 503}) {
        SCOPED_TRACE(status);
        grid = StringGrid(product::ColumnCount, 2);
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        tallyglass::abort = 0;
        serve(todaysPage(6, 2), [status](const HttpRequest &) {
            HttpReply r = html("<html><body><h1>Sorry! Something went wrong!</h1>To discuss automated access to "
                               "Amazon data please contact api-services-support@amazon.com.</body></html>");
            r.status = status;
            return r;
        });
        const PageOutcome read = readPage();
        EXPECT_TRUE(read.robotCheck);
        EXPECT_EQ(continuations().size(), 1u);
        EXPECT_EQ(read.appended.size(), 2u);
        EXPECT_EQ(grid.rowCount(), 3);
    }
}

// Within a run of a category no product ID is asked for twice: a page that repeats the ranks
// of the one before asks for nothing.
TEST_F(ContinuationTest, NoProductAskedTwiceInACategory)
{
    // The page links page 5, so the category goes on to page 2, which the storefront answers
    // with the same page.
    serve(todaysPage(12, 2) + "<a href=\"/zgbs/books?pg=5\">5</a>", continuationAnswer);
    RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.mode = RunMode::ManualLink;
    choices.link = QStringLiteral("http://www.amazon.com/gp/bestsellers/books?x=1");
    const RunOutcome run = runAnalysis(choices, host, [&](const PageRequest &request) {
        return ExtractAmazonItems(grid, request, options);
    });
    EXPECT_EQ(run.status, RunStatus::Done);
    EXPECT_EQ(run.pagesRead, 2); // the second adds nothing and ends the category
    ASSERT_EQ(continuations().size(), 2u);
    EXPECT_EQ(askedProducts(continuations()[0]).size(), 8u);
    EXPECT_EQ(askedProducts(continuations()[1]).size(), 2u);
    expectRows(12, [](int) { return true; });
}

// What the continuation leaves, a page reader (the browser engine in the window) is asked for
// once per page, with the page's address and the run's fetch settings; its document's cards
// fill the rest. A reader that fails is told along with the continuation's failure.
TEST_F(ContinuationTest, BrowserReadsWhatTheContinuationLeft)
{
    const struct
    {
        const char *name;
        bool named;        // the page names a continuation (that fails with 500)
        BrowserPage shown; // what the browser gives
        int withoutDetails;
        QString failure;
    } cases[] = {
        {"continuation failed", true, {[] {
             std::string cards = "<html><body><div class=\"shown\">";
             for (int rank = 1; rank <= 6; ++rank)
                 cards += cardFor(rank, madeId(rank));
             return QString::fromStdString(cards + "</div></body></html>");
         }(), QString()}, 0, QString()},
        {"no continuation, the browser's time limit", false,
         {QString(), QStringLiteral("not complete within 15 s")}, 4, QStringLiteral("the page names no continuation; not complete within 15 s")},
        {"the browser shows no more cards", true, {QStringLiteral("<html><body></body></html>"), QString()}, 4,
         QStringLiteral("HTTP 500; not shown in the browser")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid = StringGrid(product::ColumnCount, 2);
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        serve(todaysPage(6, 2, c.named), [](const HttpRequest &) {
            HttpReply r = html("oops");
            r.status = 500;
            return r;
        });
        int reads = 0;
        options.browser = [&](const QString &url, const FetchSettings &settings) {
            ++reads;
            EXPECT_EQ(url, pageUrl);
            EXPECT_EQ(settings.acceptLanguage, "en-US,en;q=0.9");
            return c.shown;
        };
        const PageOutcome read = readPage();
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(read.withoutDetails, c.withoutDetails);
        EXPECT_EQ(read.detailsFailure, c.failure);
        expectRows(6, [&](int rank) { return rank <= 6 - c.withoutDetails; });
    }
}
