// A page of today's layout that names no continuation: its own small script fetches the missing
// cards only once the end of the grid is scrolled into view. The run reads it once more in the
// real browser engine (offscreen, loaded from its module as the program loads it), which must
// scroll for them. One loopback storefront serves both the fetcher (through http_proxy) and the
// engine (whose resolver sends every host name to it), so nothing leaves the machine.

#include "Extractor.h"
#include "LoopbackServer.h"
#include "PageBrowser.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "StringGrid.h"
#include "TodaysStorefront.h"
#include "WebEngineSanitizerOptions.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <mutex>

using namespace tallyglass;
using namespace testing_support;

class BrowserFallbackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        clearOtherProxies();
        m_server = std::make_unique<LoopbackServer>(
            [this](const HttpRequest &request) {
                HttpReply reply;
                reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                const std::string path = request.path();
                if (path == "/more-cards") {
                    reply.body = lateCards();
                } else if (path.rfind("/gp/bestsellers/books", 0) == 0) {
                    reply.body = todaysPageFetchingLate();
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_pageAnswers++ == 0) // the fetcher's request: the visit starts here
                        reply.headers.emplace_back("Set-Cookie", "visit=started-by-the-run; Path=/");
                } else {
                    reply.status = 404;
                }
                return reply;
            },
            std::chrono::seconds(110));
        proxyThrough(m_server->port());
        // Read by the engine when it starts, which is not before the first page it reads.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + QByteArrayLiteral(" --host-resolver-rules=\"MAP * 127.0.0.1:")
                    + QByteArray::number(m_server->port()) + '"');
        AmazonItemURL = QStringLiteral("/dp/");
        AmazonReviewsURL = QStringLiteral("/product-reviews/");
        nothingText = QStringLiteral("NA");
    }

    void cleanupTestCase() { ::unsetenv("http_proxy"); }

    void scrollsForTheCardsThePageFetchesLate()
    {
        StringGrid grid(product::ColumnCount, 2);
        ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
        PageRequest request;
        request.url = QStringLiteral("http://www.amazon.com/gp/bestsellers/books/ref=zg_bs_nav_0&pg=1");
        request.category = QStringLiteral("Books");
        PageReadOptions options;
        options.domain = QStringLiteral("amazon.com");
        options.decimalSeparator = QStringLiteral(".");
        FetchSession session;
        options.fetch.session = &session;
        options.browser = readPageInBrowser;

        const PageOutcome read = ExtractAmazonItems(grid, request, options);
        QCOMPARE(read.withoutDetails, 0);
        QVERIFY(!read.robotCheck);
        QCOMPARE(grid.rowCount(), 1 + 6);
        for (int rank = 1; rank <= 6; ++rank) {
            QCOMPARE(grid.cell(product::Rank, rank), QString::number(rank));
            QCOMPARE(grid.cell(product::Title, rank), QString::fromStdString(madeFields(rank).title));
            QCOMPARE(grid.cell(product::SalePrice, rank), QString::fromStdString(madeFields(rank).price));
        }

        // The engine came as the run's visitor: same identity, language and cookies.
        bool engineAskedForMore = false;
        for (const HttpRequest &r : m_server->requests()) {
            if (r.path() != "/more-cards")
                continue;
            engineAskedForMore = true;
            QCOMPARE(r.header("user-agent"), std::string(kBrowserAgent));
            QCOMPARE(r.header("accept-language").rfind("en-US", 0), size_t(0));
            QVERIFY2(r.header("cookie").find("visit=started-by-the-run") != std::string::npos,
                     r.header("cookie").c_str());
        }
        QVERIFY(engineAskedForMore);
    }

private:
    std::unique_ptr<LoopbackServer> m_server;
    std::mutex m_mutex;
    int m_pageAnswers = 0;
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserFallbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BrowserFallbackTest.moc"
