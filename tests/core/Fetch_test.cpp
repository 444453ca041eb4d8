/*
 * Checks the program's HTTP fetching against a local loopback server that is reached through
 * http_proxy. It covers the browser-like first attempt made by httpGet, the fallback attempt that
 * MyGetContents and DownloadSource add, how fetchListPage classifies failures, and how
 * ExtractAmazonItems reacts to them. Each FetchTest starts a server with serve(); its handler
 * returns an HttpReply that can redirect, trickle, stall, send a chunked body or set cookies, and
 * the test then inspects the recorded requests. Warnings and the global abort flag are checked
 * through RecordingHost, because a connection that cannot be made must warn once and stop the run.
 * The free tests cover charset decoding and the window services.
 */
#include "Extractor.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "StringGrid.h"
#include "header.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

const std::string browserAgent = kBrowserAgent;

// Builds an ordinary page reply with the given body and Content-Type; callers change the status or
// other fields afterwards.
HttpReply page(const std::string &body, const std::string &contentType = "text/html")
{
    HttpReply r;
    r.headers = {{"Content-Type", contentType}};
    r.body = body;
    return r;
}

// The Location stays on a storefront address, which the proxy setting also routes back to the
// loopback server.
HttpReply redirect(const std::string &to)
{
    HttpReply r;
    r.status = 302;
    r.headers = {{"Location", to}};
    r.body = "moved";
    return r;
}

// Fallback requests are told apart by a User-Agent that starts with "SoftApp"; rfind at position 0
// is a prefix test.
bool fromFallback(const HttpRequest &r)
{
    return r.header("user-agent").rfind("SoftApp", 0) == 0;
}

int countFallback(const std::vector<HttpRequest> &requests)
{
    return int(std::count_if(requests.begin(), requests.end(), fromFallback));
}

// Every test talks to its own loopback storefront through http_proxy, so that the program's
// real addresses are requested unchanged, and none of them leaves the machine.
class FetchTest : public ::testing::Test
{
protected:
    // Setting tuid to "0.5" makes the fallback's User-Agent "SoftApp0.5", as the later checks
    // expect. quick shortens the time-outs, so the stall cases end after 0.4 s of silence.
    void SetUp() override
    {
        clearOtherProxies();
        tallyglass::abort = 0;
        tuid = QStringLiteral("0.5");
        setCurrentHost(&host);
        quick.connectTimeoutMs = 2000;
        quick.readTimeoutMs = 400;
    }

    void TearDown() override
    {
        setCurrentHost(nullptr);
        // The server is stopped and http_proxy unset, so the next test starts with neither.
        server.reset();
        ::unsetenv("http_proxy");
        tallyglass::abort = 0;
    }

    // Replaces any earlier server and points http_proxy at the new port. The tests that loop over
    // cases repeat these two steps by hand.
    void serve(LoopbackServer::Handler handler)
    {
        server = std::make_unique<LoopbackServer>(std::move(handler));
        proxyThrough(server->port());
    }

    RecordingHost host;
    std::unique_ptr<LoopbackServer> server;
    FetchSettings quick;
};

} // namespace

TEST_F(FetchTest, FirstAttemptAsksLikeABrowser)
{
    serve([](const HttpRequest &) { return page("<html>hello</html>"); });

    // Through a proxy, the request target must be the whole absolute address, sent unchanged.
    const FetchResult r = httpGet(QStringLiteral("http://www.amazon.com/gp/bestsellers/books/ref=zg_bs_nav_0&pg=2"));
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(r.text, u"<html>hello</html>");
    EXPECT_EQ(r.httpStatus, 200);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "http://www.amazon.com/gp/bestsellers/books/ref=zg_bs_nav_0&pg=2");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].header("host"), "www.amazon.com");
    EXPECT_EQ(requests[0].header("user-agent"), browserAgent);
    EXPECT_EQ(requests[0].header("accept"), kBrowserAccept);
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(FetchTest, WindowEventsAreHandledWhileWaiting)
{
    // 3000 bytes arrive in six pieces of 500, 60 ms apart. The whole read takes longer than the
    // 400 ms read time-out, but no single gap does.
    HttpReply slow = page(std::string(3000, 'x'));
    slow.trickleSize = 500;
    slow.trickleDelayMs = 60;
    serve([&](const HttpRequest &) { return slow; });

    const FetchResult r = httpGet(QStringLiteral("http://www.amazon.com/slow"), quick);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString(); // steady bytes never hit the read time-out
    EXPECT_EQ(r.text.size(), 3000);
    // Events are handled repeatedly while the pieces are awaited, not just once per fetch.
    EXPECT_GT(host.eventCalls, 5);
}

TEST_F(FetchTest, RedirectLimitOfTheFirstAttempt)
{
    const struct
    {
        int hops;
        bool firstAttemptFails;
    } cases[] = {{20, false}, {21, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hops);
        // /hop/N redirects N times before the page.
        server = std::make_unique<LoopbackServer>([](const HttpRequest &req) {
            // The hop count is parsed from the path; each reply points to the count minus one
            // until 0 serves the page.
            const int left = std::stoi(req.path().substr(std::string("/hop/").size()));
            return left == 0 ? page("landed") : redirect("http://www.amazon.com/hop/" + std::to_string(left - 1));
        });
        proxyThrough(server->port());
        const QString url = QStringLiteral("http://www.amazon.com/hop/%1").arg(c.hops);

        const FetchResult first = httpGet(url);
        EXPECT_EQ(first.ok(), !c.firstAttemptFails);
        if (c.firstAttemptFails) {
            EXPECT_EQ(first.error, FetchError::TooManyRedirects);
        }

        // Whichever route, the page arrives; the fallback asks again from the start.
        EXPECT_EQ(MyGetContents(url), u"landed");
        const auto requests = server->requests();
        // The fallback starts again at /hop/21 and needs 21 redirects plus the page, 22 requests
        // in all, so its redirect limit is higher than the first attempt's.
        EXPECT_EQ(countFallback(requests), c.firstAttemptFails ? c.hops + 1 : 0);
        if (c.firstAttemptFails) {
            const auto fallback = std::find_if(requests.begin(), requests.end(), fromFallback);
            ASSERT_TRUE(fallback != requests.end());
            EXPECT_EQ(fallback->path(), "/hop/21");
        }
        EXPECT_TRUE(host.warnings.isEmpty());
        EXPECT_EQ(tallyglass::abort.load(), 0);
    }
}

TEST_F(FetchTest, ErrorStatusFailsFirstAttemptAndFallbackReturnsTheBody)
{
    serve([](const HttpRequest &) {
        HttpReply r = page("<html><body>No such list</body></html>");
        // The status is changed after page(), so the error reply still carries the full body.
        r.status = 404;
        return r;
    });
    const QString url = QStringLiteral("http://www.amazon.com/gp/bestsellers/nothing");

    const FetchResult first = httpGet(url);
    EXPECT_EQ(first.error, FetchError::HttpStatus);
    EXPECT_EQ(first.httpStatus, 404);
    EXPECT_EQ(first.text, u"<html><body>No such list</body></html>"); // kept to tell a block notice

    EXPECT_EQ(MyGetContents(url), u"<html><body>No such list</body></html>");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u); // httpGet, then MyGetContents' two attempts
    EXPECT_FALSE(fromFallback(requests[1]));
    ASSERT_TRUE(fromFallback(requests[2]));
    // The fallback's User-Agent is "SoftApp" followed by tuid.
    EXPECT_EQ(requests[2].header("user-agent"), "SoftApp0.5");
    EXPECT_EQ(requests[2].header("cache-control"), "no-cache");
    EXPECT_EQ(requests[2].header("pragma"), "no-cache");
    EXPECT_EQ(requests[2].target, "http://www.amazon.com/gp/bestsellers/nothing");
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_EQ(tallyglass::abort.load(), 0);
}

TEST_F(FetchTest, UnreachableServerTellsTheUserOnceAndStops)
{
    const struct
    {
        int abortBefore;
        QString message;
    } cases[] = {
        {0, QStringLiteral("There was an error connecting to the internet. Please check your connection and try again.")},
        {1, QStringLiteral("The process has been aborted.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.abortBefore);
        // A port that refuses connections, used as the proxy, so every attempt fails to connect.
        const RefusingPort refusing;
        proxyThrough(refusing.port());
        host.warnings.clear();
        // httpGet alone does not warn, and MyGetContents warns once after both attempts fail. When
        // abort is already raised, the warning is the abort notice instead of the connection
        // error; in both cases abort ends at 1.
        tallyglass::abort = c.abortBefore;

        EXPECT_EQ(httpGet(QStringLiteral("http://www.amazon.com/x")).error, FetchError::Connect);
        EXPECT_TRUE(MyGetContents(QStringLiteral("http://www.amazon.com/x")).isEmpty());
        EXPECT_EQ(host.warnings, QStringList{c.message});
        EXPECT_EQ(tallyglass::abort.load(), 1);
    }
}

TEST_F(FetchTest, ServerThatStopsSending)
{
    const std::string body(6000, 'b');
    const struct
    {
        const char *name;
        long stallAfter; // bytes of the response sent before the server falls silent
        bool fallbackKeepsPart;
    } cases[] = {
        {"silent before the response", 0, false},
        {"silent in the middle of the body", 2000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler captures the case by reference, and the server is rebuilt for each case, so
        // it always serves the current one.
        server = std::make_unique<LoopbackServer>([&](const HttpRequest &) {
            HttpReply r = page(body);
            r.stallAfter = c.stallAfter;
            return r;
        });
        proxyThrough(server->port());
        host.warnings.clear();
        tallyglass::abort = 0;
        const QString url = QStringLiteral("http://www.amazon.com/stall");

        // Both stalls leave the first attempt waiting longer than the 400 ms read time-out.
        EXPECT_EQ(httpGet(url, quick).error, FetchError::Timeout);

        // The fallback keeps what it read before the connection broke, as any reader of a
        // half-sent page would; with no response at all it fails like an unreachable server.
        const QString text = MyGetContents(url, quick);
        if (c.fallbackKeepsPart) {
            EXPECT_FALSE(text.isEmpty());
            // stallAfter counts the head too, so fewer than 2000 body characters can arrive.
            EXPECT_LT(text.size(), 2000);
            EXPECT_TRUE(QString::fromStdString(body).startsWith(text));
            EXPECT_TRUE(host.warnings.isEmpty());
            EXPECT_EQ(tallyglass::abort.load(), 0);
        } else {
            EXPECT_TRUE(text.isEmpty());
            EXPECT_EQ(host.warnings.size(), 1);
            EXPECT_EQ(tallyglass::abort.load(), 1);
        }
    }
}

TEST_F(FetchTest, CookiesFollowRedirectsButNotTheNextPage)
{
    serve([](const HttpRequest &req) {
        if (req.path() == "/login") {
            HttpReply r = redirect("http://www.amazon.com/whoami");
            // The cookie is set on the redirect itself, so it must be carried to the next hop of
            // the same fetch.
            r.headers.emplace_back("Set-Cookie", "session-id=123-456; Path=/");
            return r;
        }
        return page("cookie:" + req.header("cookie"));
    });

    EXPECT_EQ(MyGetContents(QStringLiteral("http://www.amazon.com/login")), u"cookie:session-id=123-456");
    // A new fetch starts without the cookie that the previous fetch received.
    EXPECT_EQ(MyGetContents(QStringLiteral("http://www.amazon.com/whoami")), u"cookie:");
}

TEST_F(FetchTest, BodyOverTheSizeLimitIsAFailedAttempt)
{
    FetchSettings small = quick;
    small.maxBodyBytes = 1000;
    const struct
    {
        const char *name;
        size_t size;
        bool chunked;
        bool fits;
    } cases[] = {
        {"announced length", 1001, false, false},
        {"chunked", 5000, true, false},
        {"exactly the limit", 1000, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<LoopbackServer>([&](const HttpRequest &) {
            HttpReply r = page(std::string(c.size, 'x'));
            r.chunked = c.chunked;
            return r;
        });
        proxyThrough(server->port());
        host.warnings.clear();
        tallyglass::abort = 0;

        const FetchResult first = httpGet(QStringLiteral("http://www.amazon.com/big"), small);
        EXPECT_EQ(first.error, c.fits ? FetchError::None : FetchError::TooLarge);
        // DownloadSource applies the same limit as the first attempt.
        EXPECT_EQ(DownloadSource(QStringLiteral("http://www.amazon.com/big"), small).error,
                  c.fits ? FetchError::None : FetchError::TooLarge);
        // MyGetContents turns a body that is too large into an empty text and one warning.
        const QString text = MyGetContents(QStringLiteral("http://www.amazon.com/big"), small);
        EXPECT_EQ(text.size(), c.fits ? qsizetype(c.size) : 0);
        EXPECT_EQ(host.warnings.size(), c.fits ? 0 : 1);
    }
}

TEST_F(FetchTest, FallbackReadsInPiecesAndAZeroByteCutsItsPiece)
{
    // 10000 bytes arrive as reads of 4097, 4097 and 1806 bytes; the zero byte at 5000 lies in
    // the second read, whose text ends there.
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body.push_back(char('a' + i % 26));
    // The first read covers bytes 0 to 4096 and the second 4097 to 8193, so the zero at 5000 cuts
    // the second piece to 4097 to 4999.
    body[5000] = '\0';
    serve([&](const HttpRequest &) { return page(body, "text/plain; charset=us-ascii"); });

    const FetchResult r = DownloadSource(QStringLiteral("http://www.amazon.com/long"), quick);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    // The third read, 8194 to 9999, is kept whole after the cut piece.
    const std::string expected = body.substr(0, 5000) + body.substr(8194);
    EXPECT_EQ(r.text.toStdString(), expected);
    EXPECT_GE(host.eventCalls, 2 * 4); // before and after each of the four reads
}

TEST_F(FetchTest, AbortEndsTheFallbackReadAndKeepsWhatWasJoined)
{
    const std::string body(20000, 'q');
    serve([&](const HttpRequest &) {
        HttpReply r = page(body);
        r.stallAfter = 200 + 2 * 4097; // head plus two full reads, then silence
        return r;
    });
    FetchSettings patient = quick;
    patient.readTimeoutMs = 20000; // the stop flag, not the time-out, must end the wait
    // Abort is pressed well into the wait for the third read (each wait hands over to the
    // window every few milliseconds); the two full reads are in by then.
    int callsWhileStalled = 0;
    int callsAfterAbort = 0;
    // Counts calls while the server is silent and raises abort on the 20th. Few calls may follow
    // it, so the wait must end soon after.
    host.onProcessEvents = [&] {
        if (tallyglass::abort == 1)
            ++callsAfterAbort;
        else if (server->stalling() && ++callsWhileStalled == 20)
            tallyglass::abort = 1;
    };

    const FetchResult r = DownloadSource(QStringLiteral("http://www.amazon.com/stall"), patient);
    EXPECT_TRUE(r.ok()); // the address was opened: no failure, no message
    EXPECT_EQ(r.text, QString(2 * 4097, u'q')); // the part of the third read is dropped
    EXPECT_LE(callsAfterAbort, 3);
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(FetchTest, DeclaredCharsetDecodesTheBody)
{
    // The same pound sign is sent as Latin-1 bytes with a declared charset, as UTF-8, and as
    // Latin-1 bytes with no charset. All three must decode to the same text.
    serve([](const HttpRequest &req) {
        if (req.path() == "/latin1")
            return page("Price: \xA3" "5", "text/html; charset=ISO-8859-1");
        if (req.path() == "/utf8")
            return page("Price: \xC2\xA3" "5", "text/html");
        return page("Price: \xA3" "5", "text/html"); // not UTF-8, no charset
    });
    for (const char *path : {"/latin1", "/utf8", "/broken"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MyGetContents(QStringLiteral("http://www.amazon.co.uk") + QString::fromLatin1(path)),
                  u"Price: £5");
    }
}

TEST_F(FetchTest, OtherModesOfMyDownloadFetchNothing)
{
    serve([](const HttpRequest &) { return page("x"); });
    // "SILENT" returns empty without sending any request.
    EXPECT_TRUE(MyDownload(QStringLiteral("SILENT"), QStringLiteral("http://www.amazon.com/")).isEmpty());
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(MyDownload(QStringLiteral("NORMAL"), QStringLiteral("http://www.amazon.com/")), u"x");
}

TEST_F(FetchTest, ExtractAmazonItemsReadsAListPageIntoTheGrid)
{
    const QByteArray listPage = ListPageFixture::instance().page(20).toUtf8();
    serve([&](const HttpRequest &) { return page(listPage.toStdString(), "text/html; charset=utf-8"); });

    StringGrid grid(product::ColumnCount, 2);
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    PageRequest request;
    request.url = QStringLiteral("http://www.amazon.com/Best-Sellers-Books/zgbs/books/ref=zg_bs_nav_0&pg=1");
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.decimalSeparator = QStringLiteral(".");

    // The category is read from the page, and the twenty rows fill rows 1 to 20 of the empty grid.
    const PageOutcome first = ExtractAmazonItems(grid, request, options);
    EXPECT_EQ(first.category, u"Books");
    EXPECT_EQ(first.layout, PageLayout::Classic);
    EXPECT_FALSE(first.failed);
    ASSERT_EQ(grid.rowCount(), 21);
    EXPECT_EQ(grid.cell(product::Category, 1), u"Books");
    EXPECT_EQ(grid.cell(product::ProductId, 20), u"<a href=\"http://www.amazon.com/dp/B000000020/?\">B000000020</a>");
    EXPECT_EQ(first.gridRows.front(), 1);
    EXPECT_EQ(first.gridRows.back(), 20);

    // A given category overrides the page's own. No seen record is set, so the same products are
    // appended again as rows 21 to 40.
    request.category = QStringLiteral("Best Sellers");
    ExtractAmazonItems(grid, request, options);
    ASSERT_EQ(grid.rowCount(), 41);
    EXPECT_EQ(grid.cell(product::Category, 40), u"Best Sellers");

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, request.url.toStdString());
}

// What a list page's fetch makes of a server in trouble. An error page, or a page cut short,
// is never read as a list; only a connection that cannot be made at all is told at once and
// stops the run.
TEST_F(FetchTest, FailedListPages)
{
    const std::string listPage = ListPageFixture::instance().page(2).toStdString();
    const struct
    {
        const char *name;
        std::function<HttpReply()> reply; // null: the proxy refuses the connection
        PageFetch::Failure failure;
        QString reason;
        int requests;
        bool told;
    } cases[] = {
        {"HTTP 500", [&] { HttpReply r = page(listPage); r.status = 500; return r; },
         PageFetch::Failure::HttpStatus, QStringLiteral("HTTP 500"), 2, false},
        {"HTTP 404", [&] { HttpReply r = page(listPage); r.status = 404; return r; },
         PageFetch::Failure::HttpStatus, QStringLiteral("HTTP 404"), 2, false},
        {"silent before the response", [&] { HttpReply r = page(listPage); r.stallAfter = 0; return r; },
         PageFetch::Failure::NoAnswer, QStringLiteral("no answer within 0.4 s"), 2, false},
        {"silent in the middle of the page", [&] { HttpReply r = page(listPage); r.stallAfter = 3000; return r; },
         PageFetch::Failure::NoAnswer, QStringLiteral("no answer within 0.4 s"), 2, false},
        {"refused", nullptr, PageFetch::Failure::NoConnection, QStringLiteral("no connection"), 0, true},
        {"fine", [&] { return page(listPage); }, PageFetch::Failure::None, QString(), 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RefusingPort> refusing;
        if (c.reply) {
            serve([&](const HttpRequest &) { return c.reply(); });
        } else {
            // The server is dropped, so server stays null and the request count below is skipped
            // for this case.
            server.reset();
            refusing = std::make_unique<RefusingPort>();
            proxyThrough(refusing->port());
        }
        host.warnings.clear();
        tallyglass::abort = 0;

        const PageFetch fetched = fetchListPage(QStringLiteral("http://www.amazon.com/x&pg=1"), quick);
        EXPECT_EQ(fetched.failure, c.failure);
        EXPECT_EQ(fetched.reason, c.reason);
        EXPECT_EQ(fetched.text.isEmpty(), c.failure != PageFetch::Failure::None);
        if (server) {
            EXPECT_EQ(int(server->requests().size()), c.requests);
        }
        // Only the refused connection warns, and it does so with the standard connection message.
        EXPECT_EQ(host.warnings, c.told ? QStringList{connectionErrorMessage()} : QStringList());
        EXPECT_EQ(tallyglass::abort.load(), c.told ? 1 : 0);
    }

    // Through the extractor: a failed page says why and appends nothing.
    serve([&](const HttpRequest &) { HttpReply r = page(listPage); r.status = 500; return r; });
    StringGrid grid(product::ColumnCount, 2);
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    PageRequest request;
    request.url = QStringLiteral("http://www.amazon.com/x&pg=3");
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.fetch = quick;
    const PageOutcome read = ExtractAmazonItems(grid, request, options);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.failure, u"HTTP 500");
    EXPECT_FALSE(read.failureStopsRun);
    // holdsData is false: the grid still has only its header and the empty row.
    EXPECT_FALSE(ProductTable::holdsData(grid));
}

// The first attempt's User-Agent can be replaced; both attempts ask for the storefront's
// language.
TEST_F(FetchTest, IdentityOfAListPageFetch)
{
    // Every first attempt is answered with 500, so the fallback is sent too and its headers can be
    // checked.
    serve([](const HttpRequest &r) {
        HttpReply reply = page("<html></html>");
        if (!fromFallback(r))
            reply.status = 500; // so that the fallback asks too
        return reply;
    });
    FetchSettings settings = quick;
    settings.userAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) Test/1.0");
    settings.acceptLanguage = storefrontLanguage(QStringLiteral("amazon.co.uk"));
    fetchListPage(QStringLiteral("http://www.amazon.co.uk/x?pg=1"), settings);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("user-agent"), "Mozilla/5.0 (X11; Linux x86_64) Test/1.0");
    EXPECT_EQ(requests[1].header("user-agent"), "SoftApp0.5");
    for (const HttpRequest &r : requests)
        EXPECT_EQ(r.header("accept-language"), "en-GB,en;q=0.9");

    EXPECT_EQ(storefrontLanguage(QStringLiteral("amazon.com")), "en-US,en;q=0.9");
    EXPECT_TRUE(isUsableUserAgent(QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")));
    // Values that are empty, only blanks, or that hold CR, LF, tab or other control characters are
    // refused, since they would break the header line or add new ones.
    for (const char *bad : {"", "   ", "Agent\r\nX-Injected: 1", "tab\tbell\a"})
        EXPECT_FALSE(isUsableUserAgent(QString::fromLatin1(bad))) << bad;

    // The extractor asks in the storefront's language by itself.
    StringGrid grid(product::ColumnCount, 2);
    PageRequest request;
    request.url = QStringLiteral("http://www.amazon.com/x&pg=1");
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.fetch = quick;
    ExtractAmazonItems(grid, request, options);
    // The 500 sends the extractor to its fallback as well. Request 2 uses the default browser
    // agent, and request 3, the fallback, asks in the US storefront's language.
    ASSERT_EQ(server->requests().size(), 4u);
    EXPECT_EQ(server->requests()[2].header("user-agent"), browserAgent);
    EXPECT_EQ(server->requests()[3].header("accept-language"), "en-US,en;q=0.9");
}

TEST_F(FetchTest, FailedPageAddsNothingAndTheRunStops)
{
    const RefusingPort refusing;
    proxyThrough(refusing.port());
    StringGrid grid(product::ColumnCount, 2);
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);

    PageRequest request;
    request.url = QStringLiteral("http://www.amazon.com/x?pg=1");
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    // A refused connection stops the run: the category is empty, the grid keeps its two rows, and
    // one warning is shown with abort raised.
    const PageOutcome page = ExtractAmazonItems(grid, request, options);
    EXPECT_TRUE(page.failed);
    EXPECT_TRUE(page.failureStopsRun);
    EXPECT_TRUE(page.appended.empty());
    EXPECT_TRUE(page.category.isEmpty());
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_FALSE(ProductTable::holdsData(grid));
    EXPECT_EQ(host.warnings.size(), 1);
    EXPECT_EQ(tallyglass::abort.load(), 1);
}

TEST(DecodeBody, CharsetRules)
{
    const struct
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"declared Latin-1", "text/html; charset=ISO-8859-1", "\xA3" "5", QStringLiteral("£5")},
        {"declared and quoted", "text/html; charset=\"iso-8859-1\"", "\xE9", QStringLiteral("é")},
        {"declared windows-1252", "text/html;charset=windows-1252", "\x80", QStringLiteral("€")},
        {"UTF-8 by default", "text/html", "\xC2\xA3" "5", QStringLiteral("£5")},
        {"invalid UTF-8 reads as Latin-1", "text/html", "caf\xE9", QStringLiteral("café")},
        {"meta charset", "text/html", "<meta charset=\"iso-8859-1\">\xC2\xA3",
         QStringLiteral("<meta charset=\"iso-8859-1\">Â£")},
        {"meta http-equiv", "",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">\xC2\xA3",
         QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">Â£")},
        {"header wins over meta", "text/html; charset=utf-8", "<meta charset=\"iso-8859-1\">\xC2\xA3",
         QStringLiteral("<meta charset=\"iso-8859-1\">£")},
        {"byte order mark wins", "text/html; charset=iso-8859-1", "\xEF\xBB\xBF\xC2\xA3", QStringLiteral("£")},
        {"unknown charset falls back", "text/html; charset=x-nonsense", "\xC2\xA3", QStringLiteral("£")},
        {"empty body", "text/html", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBody(c.body, c.contentType), c.expected);
    }
}

TEST(WindowServices, ShowWebpageOpensOnlyWebAddresses)
{
    RecordingHost host;
    setCurrentHost(&host);
    // http and https addresses with a host, written in any letter case, are opened.
    for (const char *url : {"http://www.amazon.com/dp/B000000001", "https://www.amazon.co.uk/", "HTTP://example.com/x"})
        ShowWebpage(QString::fromLatin1(url));
    // Other schemes, bare host names, an address with no host, an empty string and local paths are
    // all refused.
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "ftp://x/y", "", "www.amazon.com",
                            "http://", "/usr/bin/xterm"})
        ShowWebpage(QString::fromLatin1(url));
    EXPECT_EQ(host.openedUrls, (QStringList{QStringLiteral("http://www.amazon.com/dp/B000000001"),
                                            QStringLiteral("https://www.amazon.co.uk/"),
                                            QStringLiteral("HTTP://example.com/x")}));

    ShowWarningMessage(QStringLiteral("Careful"));
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("Careful")});

    setCurrentHost(nullptr);
    ShowWarningMessage(QStringLiteral("nobody listens")); // no host: nothing happens
    ShowWebpage(QStringLiteral("http://www.amazon.com/"));
}

// A run is one visit: the cookies the storefront sets go with every later request of the same
// session, and with no request outside it.
TEST_F(FetchTest, SessionKeepsTheRunsCookies)
{
    serve([](const HttpRequest &req) {
        if (req.path() == "/first") {
            HttpReply r = page("set");
            r.headers.emplace_back("Set-Cookie", "session-id=123-456; Path=/");
            return r;
        }
        return page("cookie:" + req.header("cookie"));
    });
    // The session lasts across calls, and every call given it through settings sends back the
    // cookies that were set earlier.
    FetchSession session;
    FetchSettings settings = quick;
    settings.session = &session;
    ASSERT_TRUE(httpGet(QStringLiteral("http://www.amazon.com/first"), settings).ok());
    EXPECT_EQ(httpGet(QStringLiteral("http://www.amazon.com/next"), settings).text, u"cookie:session-id=123-456");
    EXPECT_EQ(httpPost(QStringLiteral("http://www.amazon.com/post"), {}, "{}", settings).text,
              u"cookie:session-id=123-456");
    EXPECT_EQ(fetchListPage(QStringLiteral("http://www.amazon.com/list"), settings).text,
              u"cookie:session-id=123-456");
    // Without the session pointer, the same address gets no cookie.
    EXPECT_EQ(httpGet(QStringLiteral("http://www.amazon.com/next"), quick).text, u"cookie:");
}

// The storefront blocks automated access with 503 (or 429) and a notice, besides the captcha it
// serves with 200: such an answer stops at once, without the fallback. A plain 429 or 503 is
// asked once more after its Retry-After.
TEST_F(FetchTest, BlockingAndBusyAnswers)
{
    const std::string notice =
        "<html><body><h1>Sorry! Something went wrong!</h1><p>To discuss automated access to Amazon "
        "data please contact api-services-support@amazon.com.</p></body></html>";
    const std::string captcha = "<html><head><title>Robot Check</title></head><body>"
                                "<form action=\"/errors/validateCaptcha\"></form></body></html>";
    const struct
    {
        const char *name;
        std::vector<HttpReply> replies; // in order; the last one repeats
        PageFetch::Failure failure;
        QString reason;
        size_t requests;
        int fallbacks = 0;
    } cases[] = {
        {"503 notice", {[&] { HttpReply r = page(notice); r.status = 503; return r; }()},
         PageFetch::Failure::Blocked, QStringLiteral("robot check"), 1},
        {"429 captcha", {[&] { HttpReply r = page(captcha); r.status = 429; return r; }()},
         PageFetch::Failure::Blocked, QStringLiteral("robot check"), 1},
        {"503, then the page",
         {[] { HttpReply r = page("busy"); r.status = 503; r.headers.emplace_back("Retry-After", "1"); return r; }(),
          page("<html>the page</html>")},
         PageFetch::Failure::None, QString(), 2},
        {"429 twice",
         {[] { HttpReply r = page("busy"); r.status = 429; r.headers.emplace_back("Retry-After", "0"); return r; }()},
         PageFetch::Failure::HttpStatus, QStringLiteral("HTTP 429"), 2},
        {"503, then the notice",
         {[] { HttpReply r = page("busy"); r.status = 503; r.headers.emplace_back("Retry-After", "0"); return r; }(),
          [&] { HttpReply r = page(notice); r.status = 503; return r; }()},
         PageFetch::Failure::Blocked, QStringLiteral("robot check"), 2},
        {"500, then the fallback's notice",
         {[] { HttpReply r = page("oops"); r.status = 500; return r; }(),
          [&] { HttpReply r = page(notice); r.status = 503; return r; }()},
         PageFetch::Failure::Blocked, QStringLiteral("robot check"), 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is atomic because the server handler may run on another thread than the
        // test.
        std::atomic<size_t> served{0};
        serve([&](const HttpRequest &) {
            const size_t n = served++;
            // The index is clamped, so the last reply repeats for any later request.
            return c.replies[std::min(n, c.replies.size() - 1)];
        });
        const auto started = std::chrono::steady_clock::now();
        const PageFetch fetched = fetchListPage(QStringLiteral("http://www.amazon.com/x&pg=1"), quick);
        EXPECT_EQ(fetched.failure, c.failure);
        EXPECT_EQ(fetched.reason, c.reason);
        EXPECT_EQ(server->requests().size(), c.requests);
        EXPECT_EQ(countFallback(server->requests()), c.fallbacks);
        if (c.failure == PageFetch::Failure::None) {
            EXPECT_EQ(fetched.text, u"<html>the page</html>");
            // Retry-After of 1 s makes the retry wait about that long; 900 ms leaves room for
            // timer precision.
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
        }
        EXPECT_TRUE(host.warnings.isEmpty());
        EXPECT_EQ(tallyglass::abort.load(), 0);
    }

    // Without Retry-After the wait is 2000 ms, and a request to wait 600 s is capped at 30000 ms.
    EXPECT_EQ(retryWaitMs(FetchResult{}), 2000);
    FetchResult later;
    later.retryAfterSeconds = 600;
    EXPECT_EQ(retryWaitMs(later), 30000);

    // Through the extractor the block is a robot check: nothing appended, nothing failed.
    serve([&](const HttpRequest &) { HttpReply r = page(notice); r.status = 503; return r; });
    StringGrid grid(product::ColumnCount, 2);
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    PageRequest request;
    request.url = QStringLiteral("http://www.amazon.com/x&pg=1");
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.fetch = quick;
    const PageOutcome read = ExtractAmazonItems(grid, request, options);
    EXPECT_TRUE(read.robotCheck);
    EXPECT_FALSE(read.failed);
    // One request only: a block is neither retried nor sent to the fallback.
    EXPECT_EQ(server->requests().size(), 1u);
}
