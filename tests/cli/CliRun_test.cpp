// tallyglass-cli run against a loopback storefront. The built front (TALLYGLASS_CLI_PATH) is
// started with http_proxy pointing at a server in this process, so the storefront's real
// addresses arrive here unchanged and nothing leaves the machine.

#include "CategoryItem.h"
#include "CategorySelector.h"
#include "CliProcess.h"
#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProductTable.h"
#include "SelectionChain.h"
#include "TestFiles.h"
#include "TodaysStorefront.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tallyglass;
using namespace testing_support;

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Started processes, for a server handler that has to signal the one it is serving.
std::atomic<qint64> runningCliPid{0};

// `tallyglass-cli run` with `args`, the pages coming from the server on `proxyPort`.
CliResult cliRun(const QStringList &args, int proxyPort)
{
    CliOptions options;
    options.proxyPort = proxyPort;
    options.runningPid = &runningCliPid;
    return runCli(QStringList{QStringLiteral("run")} + args, options);
}

// A list page whose products continue the numbering of the pages before it: product n is
// ranked n, so the rows show which page they came from and in what order.
std::string listPage(int page, int perPage, const QString &titleCategory,
                     const QString &firstTitle = QString())
{
    const ListPageFixture &fixture = ListPageFixture::instance();
    QString products;
    for (int k = 1; k <= perPage; ++k) {
        ProductSpec p = ProductSpec::numbered((page - 1) * perPage + k);
        if (p.n == 1 && !firstTitle.isEmpty())
            p.title = firstTitle;
        products += fixture.product(p);
    }
    return fixture.page(products, titleCategory).toStdString();
}

// The line the run prints for product n of the standard form (25.00 list, 19.99 sale,
// "1,234" reviews, 12 days), its title already escaped.
QString productLine(int n, const QString &domain, const QString &category, const QString &title)
{
    const QString link = QStringLiteral("http://www.") + domain + QStringLiteral("/dp/") + asinOf(n);
    return QStringList{QStringLiteral("<Z>") + link + QStringLiteral("</Z>"),
                       QString::number(n),
                       category,
                       QStringLiteral("<a href=\"") + link + QStringLiteral("/?\">") + asinOf(n)
                           + QStringLiteral("</a>"),
                       title,
                       QStringLiteral("12"),
                       QStringLiteral("25.00"),
                       QStringLiteral("19.99"),
                       QStringLiteral("5.01"),
                       QStringLiteral("20"),
                       QStringLiteral("0.80"),
                       QStringLiteral("4.5"),
                       QStringLiteral("<a href=\"http://www.") + domain
                           + QStringLiteral("/product-reviews/") + asinOf(n)
                           + QStringLiteral("\">1234</a>")}
        .join(u'\t');
}

QString headerLine()
{
    return ProductTable::headerTexts().join(u'\t');
}

std::vector<std::string> targetsOf(const std::vector<HttpRequest> &requests)
{
    std::vector<std::string> targets;
    for (const HttpRequest &r : requests)
        targets.push_back(r.target);
    return targets;
}

std::vector<std::string> fivePages(const QString &link)
{
    std::vector<std::string> targets;
    for (int page = 1; page <= 5; ++page)
        targets.push_back(link.toStdString() + std::to_string(page));
    return targets;
}


const QString connectionError = S(
    "There was an error connecting to the internet. Please check your connection and try again.");

} // namespace

// One category, one sub-category or one pasted link: five pages, composed per storefront, and
// the grid printed exactly, its cells separated by tabs with tabs, backslashes and line ends
// inside a cell escaped.
TEST(CliRun, ReadsFivePagesAndPrintsTheGrid)
{
    const QString rawTitle = S("Tab\there, back\\slash\r\nnext line");
    const QString printedTitle = S("Tab\\there, back\\\\slash\\r\\nnext line");
    struct Case
    {
        const char *name;
        QStringList args;
        QString expectedLink; // every page's address up to its number
        QString domain;
        QString category;     // as printed in the category column
        QString pageCategory = S("Books"); // the caption in the pages' title
    };
    const Case cases[] = {
        {"US category",
         {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"), S("--category"), S("Books")},
         S("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg="),
         S("amazon.com"), S("Books")},
        {"UK category",
         {S("--site"), S("amazon.co.uk"), S("--list"), S("Hot New Releases"), S("--category"), S("Baby")},
         S("http://www.amazon.co.uk/gp/new-releases/baby/?pg="), S("amazon.co.uk"), S("Baby")},
        {"US sub-category",
         {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"), S("--category"), S("Books"),
          S("--sub"), S("Arts & Photography")},
         S("http://www.amazon.com/best-sellers/zgbs/books/1/ref=zg_bs_nav_b_1_b&pg="),
         S("amazon.com"), S("Arts & Photography")},
        {"UK sub-category",
         {S("--site"), S("amazon.co.uk"), S("--list"), S("Best Sellers"), S("--category"), S("Baby"),
          S("--sub"), S("Baby Clothing")},
         S("http://www.amazon.co.uk/best-sellers/zgbs/baby/60037031/ref=zg_bs_nav_by_1_by?pg="),
         S("amazon.co.uk"), S("Baby Clothing")},
        // A pasted link is trimmed and used as it is, query part or not; the caption comes
        // from each page's title.
        {"US link",
         {S("--site"), S("amazon.com"), S("--list"), S("Most Gifted"), S("--link"),
          S("  http://www.amazon.com/gp/most-gifted/kitchen/ref=zg_mg_nav_0?ie=UTF8 \t")},
         S("http://www.amazon.com/gp/most-gifted/kitchen/ref=zg_mg_nav_0?ie=UTF8&pg="),
         S("amazon.com"), S("Kitchen and Dining"), S("Kitchen &amp; Dining")},
        {"UK link",
         {S("--site"), S("amazon.co.uk"), S("--list"), S("Best Sellers"), S("--link"),
          S("http://www.amazon.co.uk/gp/bestsellers/kitchen")},
         S("http://www.amazon.co.uk/gp/bestsellers/kitchen?pg="), S("amazon.co.uk"),
         S("Kitchen"), S("Kitchen")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString pageCategory = c.pageCategory;
        LoopbackServer server([&](const HttpRequest &request) {
            return htmlReply(listPage(pageNumber(request.target), 2, pageCategory, rawTitle));
        });

        const CliResult run = cliRun(c.args, server.port());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(targetsOf(server.requests()), fivePages(c.expectedLink));

        const QStringList lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 11) << run.out.toStdString();
        EXPECT_EQ(lines[0], headerLine());
        EXPECT_EQ(lines[1], productLine(1, c.domain, c.category, printedTitle));
        for (int n = 2; n <= 10; ++n)
            EXPECT_EQ(lines[n], productLine(n, c.domain, c.category, QStringLiteral("Product %1").arg(n)));

        EXPECT_TRUE(run.err.contains(S("Processing page 5 of 5\n"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(S("Done\n"))) << run.err.toStdString();
        if (c.args.contains(S("--link"))) {
            EXPECT_TRUE(run.err.contains(S("Category name: ") + c.category + u'\n'))
                << run.err.toStdString();
        }
    }
}

// --all reads five pages of every main category of the list, in selector order, and counts its
// pages across the whole run.
TEST(CliRun, AllCategoriesReadsEveryMainCategory)
{
    StringListSelector sources, mains, subs;
    SelectionChain chain(sources, mains, subs);
    chain.siteChanged(1);
    chain.sourceChanged(1, 1); // Hot New Releases
    ASSERT_EQ(CategoryItemCaption(sources.item(1)), S("Hot New Releases"));
    const int mainCount = mains.count();
    ASSERT_GT(mainCount, 1);
    const int pages = 5 * mainCount;

    LoopbackServer server([](const HttpRequest &request) {
        return htmlReply(listPage(pageNumber(request.target), 1, S("Baby")));
    });
    const CliResult run = cliRun({S("--site"), S("amazon.co.uk"), S("--list"), S("Hot New Releases"),
                               S("--all")},
                              server.port());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    std::vector<std::string> expected;
    for (int m = 0; m < mainCount; ++m) {
        for (const std::string &t : fivePages(CategoryItemLink(mains.item(m)) + S("?pg=")))
            expected.push_back(t);
    }
    // Two connections by default: the categories are read side by side, so the requests come
    // in another order, but they are these and no others, and the rows below keep the order.
    std::vector<std::string> asked = targetsOf(server.requests());
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);

    // One product per page, ranked by its page number, under its main category's caption.
    const QStringList lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 1 + pages);
    for (int row = 1; row <= pages; ++row) {
        const QStringList cells = lines[row].split(u'\t');
        ASSERT_EQ(cells.size(), product::ColumnCount) << lines[row].toStdString();
        EXPECT_EQ(cells[product::Rank], QString::number((row - 1) % 5 + 1));
        EXPECT_EQ(cells[product::Category], CategoryItemCaption(mains.item((row - 1) / 5)));
    }

    const QStringList err = linesOf(run.err);
    EXPECT_EQ(err.first(), QStringLiteral("progress 1/%1").arg(pages)); // starts at 1, not 0
    EXPECT_TRUE(err.contains(QStringLiteral("Processing page 1 of %1").arg(pages)));
    EXPECT_TRUE(err.contains(QStringLiteral("Processing page %1 of %1").arg(pages)));
    EXPECT_EQ(err.last(), S("Done"));
}

// --connections N reads up to N pages at once, across the categories: whatever N, the output is
// byte for byte that of one connection, though the pages arrive in another order. A number of
// connections or a pace out of range is refused before anything is fetched.
TEST(CliRun, ConnectionsKeepTheOutputByteForByte)
{
    LoopbackServer server([](const HttpRequest &request) {
        const int page = pageNumber(request.target);
        // Each page waits a time of its own, so that they come back shuffled.
        std::this_thread::sleep_for(std::chrono::milliseconds((request.target.size() * 7 + size_t(page) * 13) % 40));
        return htmlReply(listPage(page, 3, S("Baby")));
    });
    const QStringList args = {S("--site"), S("amazon.co.uk"), S("--list"), S("Hot New Releases"), S("--all")};
    const CliResult one = cliRun(args + QStringList{S("--connections"), S("1")}, server.port());
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const size_t asked = server.requests().size();
    ASSERT_GT(linesOf(one.out).size(), 10);
    for (const char *n : {"2", "4", "8"}) {
        SCOPED_TRACE(n);
        const CliResult run = cliRun(args + QStringList{S("--connections"), S(n), S("--pace"), S("1")},
                                     server.port());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, one.out);
        EXPECT_EQ(linesOf(run.err).last(), S("Done"));
    }
    EXPECT_EQ(server.requests().size(), 4 * asked);

    const struct
    {
        QStringList args;
        QString message;
    } refused[] = {
        {{S("--connections"), S("0")}, S("tallyglass-cli: --connections must be from 1 to 8, not 0\nusage: ")},
        {{S("--connections"), S("9")}, S("tallyglass-cli: --connections must be from 1 to 8, not 9\nusage: ")},
        {{S("--connections"), S("all")}, S("tallyglass-cli: --connections needs a number (N), not \"all\"\nusage: ")},
        {{S("--pace"), S("-5")}, S("tallyglass-cli: --pace must be from 0 to 60000, not -5\nusage: ")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const CliResult run = cliRun(args + r.args, server.port());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(r.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(server.requests().size(), 4 * asked);
}

// Bad command lines and choices the run refuses: exit 2, a message, and not one request.
TEST(CliRun, RefusedChoicesExitTwoWithoutFetching)
{
    const QString formatMessage = S("tallyglass-cli: The category link does not appear to be in "
                                     "the correct format, make sure your link is correct.\n");
    const QStringList us = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers")};
    struct Case
    {
        const char *name;
        QStringList args;
        QString message; // part of stderr
    };
    const Case cases[] = {
        {"unknown site", {S("--site"), S("amazon.dd"), S("--list"), S("Best Sellers"), S("--all")},
         S("unknown site \"amazon.dd\"; closest: \"amazon.de\", ")},
        {"unknown list", {S("--site"), S("amazon.co.uk"), S("--list"), S("Top Rated"), S("--all")},
         S("no list \"Top Rated\" on amazon.co.uk; the lists are: \"Best Sellers\", \"Hot New Releases\", ")},
        {"misspelt category", us + QStringList{S("--category"), S("Bokos")}, S("; closest: \"Books\", ")},
        {"unknown sub-category",
         us + QStringList{S("--category"), S("Books"), S("--sub"), S("Baby")},
         S("no sub-category \"Baby\" in Books; closest: ")},
        {"no list", {S("--site"), S("amazon.com"), S("--category"), S("Books")},
         S("tallyglass-cli: --list is missing\nusage: ")},
        {"no site", {S("--list"), S("Best Sellers"), S("--all")}, S("tallyglass-cli: --site is missing\nusage: ")},
        {"no category", us, S("tallyglass-cli: one of --category, --all and --link is needed\nusage: ")},
        {"two ways at once", us + QStringList{S("--all"), S("--category"), S("Books")},
         S("tallyglass-cli: --all and --category exclude each other\nusage: ")},
        {"sub without category", us + QStringList{S("--all"), S("--sub"), S("Fiction")},
         S("tallyglass-cli: --sub needs --category\nusage: ")},
        {"value missing", us + QStringList{S("--link")},
         S("tallyglass-cli: --link needs a value (URL)\nusage: ")},
        {"unknown option", us + QStringList{S("--all"), S("--pages"), S("3")},
         S("tallyglass-cli: unknown option \"--pages\"\nusage: ")},
        {"option twice", us + QStringList{S("--all"), S("--site"), S("amazon.co.uk")},
         S("tallyglass-cli: --site is given twice\nusage: ")},
        {"blank link", us + QStringList{S("--link"), S(" \t ")},
         S("tallyglass-cli: You must enter the category link.\n")},
        {"https link", us + QStringList{S("--link"), S("https://www.amazon.com/gp/bestsellers/books")},
         formatMessage},
        {"upper-case scheme", us + QStringList{S("--link"), S("HTTP://www.amazon.com/gp/bestsellers")},
         formatMessage},
    };
    LoopbackServer server([](const HttpRequest &) { return htmlReply(listPage(1, 1, S("Books"))); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = cliRun(c.args, server.port());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
}

QStringList ranksOf(const QString &out)
{
    QStringList ranks;
    const QStringList lines = linesOf(out);
    for (qsizetype i = 1; i < lines.size(); ++i)
        ranks << lines[i].section(u'\t', product::Rank, product::Rank);
    return ranks;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString::number(n);
    return out;
}

const QStringList booksArgs = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                               S("--category"), S("Books")};
const std::string booksLink = "http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg=";

// What goes wrong with a page, and what the run tells: the pages asked for, the rows printed,
// the message, the final status and the exit code.
TEST(CliRun, PageFaultsEndWithTheirStatusAndExitCode)
{
    const struct
    {
        const char *name;
        std::function<void(int page, HttpReply &)> change; // null: the proxy refuses
        std::vector<int> pagesAsked;
        QStringList ranks;
        QString message; // on stderr, once
        QString status;
        int exitCode;
    } cases[] = {
        {"HTTP 500 on page 3",
         [](int page, HttpReply &r) { if (page == 3) r.status = 500; },
         {1, 2, 3, 3, 4, 5}, numbers(1, 4) + numbers(7, 10),
         S("1 page could not be read: Books page 3 (HTTP 500). The other rows are in the table."),
         S("Done, with errors"), 3},
        {"page 3 stalls",
         [](int page, HttpReply &r) { if (page == 3) r.stallAfter = 0; },
         {1, 2, 3, 3, 4, 5}, numbers(1, 4) + numbers(7, 10),
         S("1 page could not be read: Books page 3 (no answer within 4 s). The other rows are in the table."),
         S("Done, with errors"), 3},
        {"proxy refuses the connection", nullptr, {}, {}, connectionError, S("Done, with errors"), 3},
        {"server drops page 3 without a reply",
         [](int page, HttpReply &r) { r.dropConnection = page > 2; },
         {1, 2, 3, 3}, numbers(1, 4), connectionError, S("Done, with errors"), 3},
        {"Ctrl+C while page 3 is on its way",
         [](int page, HttpReply &) {
             if (page != 3)
                 return;
             if (const qint64 pid = runningCliPid; pid > 0)
                 ::kill(pid_t(pid), SIGINT);
             // Give the signal time to land while the program waits for this reply.
             std::this_thread::sleep_for(std::chrono::milliseconds(200));
         },
         {1, 2, 3}, numbers(1, 4), QString(), S("Aborted"), 130},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LoopbackServer> server;
        std::unique_ptr<RefusingPort> refusing;
        int port = 0;
        if (c.change) {
            server = std::make_unique<LoopbackServer>([&](const HttpRequest &request) {
                const int page = pageNumber(request.target);
                HttpReply reply = htmlReply(listPage(page, 2, S("Books")));
                c.change(page, reply);
                return reply;
            });
            port = server->port();
        } else {
            refusing = std::make_unique<RefusingPort>();
            port = refusing->port();
        }

        const CliResult run = cliRun(booksArgs, port);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (server) {
            std::vector<std::string> expected;
            for (int page : c.pagesAsked)
                expected.push_back(booksLink + std::to_string(page));
            EXPECT_EQ(targetsOf(server->requests()), expected);
        }
        EXPECT_EQ(linesOf(run.out).value(0), headerLine());
        EXPECT_EQ(ranksOf(run.out), c.ranks);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(run.err.count(c.message), 1) << run.err.toStdString();
        }
        EXPECT_TRUE(run.err.contains(u'\n' + c.status + u'\n')) << run.err.toStdString();
        if (c.exitCode == 130) {
            EXPECT_FALSE(run.err.contains(S("could not be read"))) << run.err.toStdString();
        }
    }
}

// A robot check stops the run at once: no further page, the rows so far printed, exit 4. A
// pasted link's category is named by the caption of its list pages, not by the check's title.
TEST(CliRun, RobotCheckStopsTheRunWithExitFour)
{
    const std::string robot = dataFile("robot_check.html").toStdString();
    ASSERT_FALSE(robot.empty());
    const QString link = S("http://www.amazon.com/gp/bestsellers/books");
    const QStringList viaLink = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"), S("--link"), link};
    for (const QStringList &args : {booksArgs, viaLink}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        LoopbackServer server([&](const HttpRequest &request) {
            const int page = pageNumber(request.target);
            return htmlReply(page == 2 ? robot : listPage(page, 2, S("Books")));
        });
        const CliResult run = cliRun(args, server.port());
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(ranksOf(run.out), numbers(1, 2));
        EXPECT_TRUE(run.err.contains(S("The storefront answered page 2 of Books with a robot check. The rows "
                                       "read so far are kept; wait a while before the next run.\n")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(S("\nStopped by a robot check\n"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(S("No products found"))) << run.err.toStdString();
    }
}

// Pages in a layout this version does not read: each one is told, and so is the end, exit 5.
TEST(CliRun, NoProductsOnAnyPageExitsFive)
{
    LoopbackServer server([](const HttpRequest &) {
        return htmlReply("<html><head><title>Amazon.com: Books</title></head><body><ol class=\"new-list\">"
                         "<li>A product in some new markup</li></ol></body></html>");
    });
    const CliResult run = cliRun(booksArgs, server.port());
    EXPECT_EQ(run.exitCode, 5) << run.err.toStdString();
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(linesOf(run.out), QStringList{headerLine()});
    for (int page = 1; page <= 5; ++page)
        EXPECT_TRUE(run.err.contains(QStringLiteral("No products found on page %1\n").arg(page))) << page;
    EXPECT_TRUE(run.err.contains(S("\nDone\n"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(S("No products were found. The storefront's pages may have a layout this "
                                   "version does not read.\n")))
        << run.err.toStdString();
}

// The page a new user tried: the US storefront's Best Sellers of Tools & Home Improvement as
// served, with 30 cards and 50 ranks. The loopback storefront answers the page's requests for
// the other 20 cards with cards made from its first one, and page 2 with the same page, which
// adds nothing new, so the category ends there. A continuation that fails keeps the 30 full
// rows and says so.
TEST(CliRun, TodaysCapturedPage)
{
    const std::string captured = capturedUsPage();
    ASSERT_GT(captured.size(), 300000u);
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "continuation answered" : "continuation failing");
        LoopbackServer server([&](const HttpRequest &request) {
            if (!isContinuation(request))
                return htmlReply(captured);
            if (answered)
                return continuationAnswer(request);
            HttpReply r = htmlReply("Internal error");
            r.status = 500;
            return r;
        });
        const QString link = S("http://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/ref=zg_bs_nav_0?_encoding=UTF8");
        const CliResult run = cliRun({S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"), S("--link"), link},
                                     server.port());
        ASSERT_EQ(run.exitCode, answered ? 0 : 3) << run.err.toStdString();
        std::vector<std::string> targets = targetsOf(server.requests());
        EXPECT_EQ(targets.front(), link.toStdString() + "&pg=1");
        EXPECT_EQ(targets.back(), link.toStdString() + "&pg=2");
        EXPECT_EQ(targets.size(), answered ? 5u : 3u); // 8 + 8 + 4 cards, or the first failing
        EXPECT_EQ(ranksOf(run.out), numbers(1, 50));
        EXPECT_TRUE(run.err.contains(S("Category name: Tools and Home Improvement\n"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(S("progress 5/5\n"))) << run.err.toStdString();

        const QStringList lines = linesOf(run.out);
        const QString product = S("http://www.amazon.com/dp/B08N5NQ869");
        EXPECT_EQ(lines[1], (QStringList{S("<Z>") + product + S("</Z>"), S("1"), S("Tools and Home Improvement"),
                                         S("<a href=\"") + product + S("/?\">B08N5NQ869</a>"),
                                         S("Ring Video Doorbell - 1080p HD video, improved motion detection, easy "
                                           "installation – Satin Nickel"),
                                         S("NA"), S("NA"), S("59.99"), S("NA"), S("NA"), S("2.40"), S("4.6"),
                                         S("<a href=\"http://www.amazon.com/product-reviews/B08N5NQ869\">132223</a>")})
                                .join(u'\t'));
        // Rank 30 has the page's last card; ranks 31 to 50 get theirs from the continuation.
        EXPECT_EQ(lines[30].section(u'\t', product::Title, product::Title).left(21), S("Glocusent LED Neck Re"));
        EXPECT_EQ(lines[30].section(u'\t', product::SalePrice, product::SalePrice), S("19.99"));
        for (int rank = 31; rank <= 50; ++rank) {
            SCOPED_TRACE(rank);
            const MadeCard made = madeFields(rank);
            const QString fields = lines[rank].section(u'\t', product::Title, product::Reviews);
            if (answered) {
                EXPECT_EQ(fields, (QStringList{QString::fromStdString(made.title), S("NA"), S("NA"),
                                               QString::fromStdString(made.price), S("NA"), S("NA"),
                                               lines[rank].section(u'\t', product::Comm, product::Comm),
                                               QString::fromStdString(made.rating),
                                               lines[rank].section(u'\t', product::Reviews, product::Reviews)})
                                      .join(u'\t'));
            } else {
                EXPECT_EQ(fields, S("NA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA"));
            }
        }
        if (answered) {
            EXPECT_TRUE(run.err.contains(S("\nDone\n"))) << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.contains(S("\nDone, with errors\n"))) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(S("1 page could not be read fully: Tools and Home Improvement page 1: "
                                           "20 products without details (HTTP 500). The other rows are in the table.")))
                << run.err.toStdString();
        }
    }
}

// How the run ends when the storefront answers the requests for a page's missing cards in
// one way or another: the rows, the requests, the status and the exit code.
TEST(CliRun, TodaysContinuationOutcomes)
{
    const std::string notice = "<html><body><h1>Sorry! Something went wrong!</h1>To discuss automated access to "
                               "Amazon data please contact api-services-support@amazon.com.</body></html>";
    const struct
    {
        const char *name;
        int ranks, cards;
        std::function<HttpReply(const HttpRequest &)> answer;
        std::vector<size_t> batches; // the products of each continuation request
        int exitCode;
        int fullRows;
        const char *status;
        const char *warning;
    } cases[] = {
        {"all cards in the page", 6, 6, continuationAnswer, {}, 0, 6, "Done", nullptr},
        {"20 missing", 22, 2, continuationAnswer, {8, 8, 4}, 0, 22, "Done", nullptr},
        {"HTTP 500", 22, 2, [](const HttpRequest &) { HttpReply r = htmlReply("oops"); r.status = 500; return r; },
         {8}, 3, 2, "Done, with errors", "Books page 1: 20 products without details (HTTP 500)"},
        {"no answer", 6, 2, [](const HttpRequest &) { HttpReply r = htmlReply("x"); r.stallAfter = 0; return r; },
         {4}, 3, 2, "Done, with errors", "Books page 1: 4 products without details (no answer within 4 s)"},
        {"an answer without cards", 6, 2, [](const HttpRequest &) { return htmlReply("<div></div>"); },
         {4}, 3, 2, "Done, with errors", "Books page 1: 4 products without details (answer without their cards)"},
        {"a robot check", 22, 2, [&](const HttpRequest &) { HttpReply r = htmlReply(notice); r.status = 503; return r; },
         {8}, 4, 2, "Stopped by a robot check", "The storefront answered page 1 of Books with a robot check."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const HttpRequest &request) {
            if (isContinuation(request))
                return c.answer(request);
            return htmlReply(todaysPage(c.ranks, c.cards));
        });
        const CliResult run = cliRun(booksArgs, server.port());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        std::vector<size_t> batches;
        for (const HttpRequest &r : server.requests())
            if (isContinuation(r))
                batches.push_back(askedProducts(r).size());
        EXPECT_EQ(batches, c.batches);
        const QStringList lines = linesOf(run.out);
        const int rows = c.exitCode == 4 ? c.fullRows : c.ranks;
        ASSERT_EQ(lines.size(), 1 + rows);
        for (int rank = 1; rank <= rows; ++rank)
            EXPECT_EQ(lines[rank].section(u'\t', product::Title, product::Title),
                      rank <= c.fullRows ? QString::fromStdString(madeFields(rank).title) : S("NA"))
                << rank;
        EXPECT_TRUE(run.err.contains(u'\n' + S(c.status) + u'\n')) << run.err.toStdString();
        if (c.warning) {
            EXPECT_TRUE(run.err.contains(S(c.warning))) << run.err.toStdString();
        }
    }
}

// Today's list over served pages: a product already listed in this category is not listed
// again, and the category ends at the page that adds nothing new or links no next page.
TEST(CliRun, TodaysPagesEndTheCategoryEarly)
{
    // A page of today's layout listing `ranks` (product n has rank n), linking page `next`.
    auto cardsPage = [](const std::vector<int> &ranks, int next) {
        QStringList entries;
        QString cards;
        for (int n : ranks) {
            entries << QStringLiteral("{&quot;id&quot;:&quot;%1&quot;,&quot;metadataMap&quot;:{&quot;"
                                      "render.zg.rank&quot;:&quot;%2&quot;}}")
                           .arg(asinOf(n))
                           .arg(n);
            cards += QStringLiteral("<div id=\"gridItemRoot\"><span>#%2</span><div id=\"%1\"><a href=\"/p/dp/%1/\">"
                                    "<div class=\"line-clamp\">Product %2</div></a>"
                                    "<span class=\"p\">$%2.50</span></div></div>")
                         .arg(asinOf(n))
                         .arg(n);
        }
        QString page = QStringLiteral("<html><head><title>Amazon Best Sellers: Best Books</title></head><body>"
                                      "<div data-client-recs-list=\"[%1]\">%2</div>")
                           .arg(entries.join(u','), cards);
        if (next > 0)
            page += QStringLiteral("<a href=\"/zgbs/books/ref=zg_bs_pg_%1?_encoding=UTF8&amp;pg=%1\">Next page</a>").arg(next);
        return (page + QStringLiteral("</body></html>")).toStdString();
    };
    const struct
    {
        const char *name;
        std::vector<std::string> pages; // pages 1, 2, …
        int asked;
        QStringList ranks;
    } cases[] = {
        {"the last page links no next page",
         {cardsPage({1, 2, 3}, 2), cardsPage({4, 5}, 0), cardsPage({6}, 4)}, 2, numbers(1, 5)},
        {"a page that repeats what came before",
         {cardsPage({1, 2, 3}, 2), cardsPage({2, 3, 4}, 3), cardsPage({1, 4}, 4), cardsPage({9}, 5)}, 3,
         numbers(1, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const HttpRequest &request) {
            const size_t page = size_t(pageNumber(request.target));
            return htmlReply(page >= 1 && page <= c.pages.size() ? c.pages[page - 1] : std::string());
        });
        const CliResult run = cliRun(booksArgs, server.port());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(int(server.requests().size()), c.asked);
        EXPECT_EQ(ranksOf(run.out), c.ranks);
        EXPECT_TRUE(run.err.contains(S("progress 5/5\n"))) << run.err.toStdString();
        EXPECT_EQ(linesOf(run.out).value(2).section(u'\t', product::SalePrice, product::Comm),
                  S("2.50\tNA\tNA\t0.10"));
    }
}

// --user-agent replaces the first attempt's identity; both attempts ask for the storefront's
// language.
TEST(CliRun, UserAgentAndLanguage)
{
    LoopbackServer server([](const HttpRequest &request) {
        HttpReply reply = htmlReply(listPage(pageNumber(request.target), 1, S("Baby")));
        if (request.header("user-agent").rfind("SoftApp", 0) != 0)
            reply.status = 500; // the fallback gets its turn
        return reply;
    });
    const CliResult run = cliRun({S("--site"), S("amazon.co.uk"), S("--list"), S("Best Sellers"), S("--category"),
                               S("Baby"), S("--user-agent"), S("Mozilla/5.0 (X11; Linux x86_64) Test/2")},
                              server.port());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0].header("user-agent"), "Mozilla/5.0 (X11; Linux x86_64) Test/2");
    EXPECT_EQ(requests[1].header("user-agent").rfind("SoftApp", 0), 0u);
    for (const HttpRequest &r : requests)
        EXPECT_EQ(r.header("accept-language"), "en-GB,en;q=0.9");
    EXPECT_EQ(linesOf(run.out).size(), 6);

    const CliResult bad = cliRun(booksArgs + QStringList{S("--user-agent"), S("A\nX-Injected: 1")}, server.port());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(S("--user-agent needs one line of printable text"))) << bad.err.toStdString();
    EXPECT_EQ(server.requests().size(), 10u);
}

// Conditions given on the command line hide the same rows as in the window: here ranks 1 and 2
// (not greater than 2) and rank 5 (its title contains "5"); the "Reviews" link cells compare by
// their count. Captions and names are found in any letter case when only one fits. Conditions
// that name no column or no fitting compare type, or whose value the filter editor would not
// take, are refused before anything is fetched.
TEST(CliRun, ConditionsHideRowsFromTheOutput)
{
    LoopbackServer server([](const HttpRequest &request) {
        return htmlReply(listPage(pageNumber(request.target), 2, S("Books")));
    });
    const QStringList args = {S("--site"), S("amazon.com"), S("--list"), S("best sellers"),
                              S("--category"), S("books")};
    const CliResult run = cliRun(args + QStringList{S("--condition"), S("rank"), S("greater than"), S("2"),
                                                 S("--condition"), S("Title"), S("Does not contain"), S("5"),
                                                 S("--condition"), S("Reviews"), S("Greater than"), S("1000")},
                              server.port());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList expected{headerLine()};
    for (int n : {3, 4, 6, 7, 8, 9, 10})
        expected << productLine(n, S("amazon.com"), S("Books"), QStringLiteral("Product %1").arg(n));
    EXPECT_EQ(linesOf(run.out), expected);

    // Every row hidden: the header alone.
    const CliResult none = cliRun(args + QStringList{S("--condition"), S("Reviews"), S("Less than"), S("10")},
                               server.port());
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(linesOf(none.out), QStringList{headerLine()});

    const size_t requestsBefore = server.requests().size();
    struct Case
    {
        const char *name;
        QStringList condition;
        QString message;
    };
    const Case refused[] = {
        {"unknown column", {S("Colour"), S("Contains"), S("red")}, S("unknown filter column \"Colour\"")},
        {"compare of the other kind", {S("Title"), S("Greater than"), S("5")},
         S("no compare type \"Greater than\" for column \"Title\"")},
        {"value missing", {S("Rank"), S("Less than")}, S("usage:")},
        {"not a number", {S("Reviews"), S("Greater than"), S("abc")},
         S("the value \"abc\" for \"Reviews\" is not a number")},
        {"thousands separator", {S("Reviews"), S("Greater than"), S("1,000")},
         S("the value \"1,000\" for \"Reviews\" is not a number")},
        {"a character the editor refuses", {S("Title"), S("Contains"), S("salt & pepper")},
         S("the value \"salt & pepper\" for \"Title\" holds \"&\"")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        const CliResult bad = cliRun(args + QStringList{S("--condition")} + c.condition, server.port());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.contains(c.message)) << bad.err.toStdString();
        EXPECT_TRUE(bad.out.isEmpty());
    }
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

// A filter-set file's rows become the list: the same rows hide as with the same --condition
// options. A file that cannot be read is refused before any page is asked for.
TEST(CliRun, FilterSetFileFiltersLikeConditions)
{
    LoopbackServer server([](const HttpRequest &request) {
        return htmlReply(listPage(pageNumber(request.target), 2, S("Books")));
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, S("Rank"), S("Greater than"), S("2"));
    AddConditionRow(list, S("Title"), S("Does not contain"), S("5"));
    const QString file = dir.filePath(S("rules.tgpf"));
    ASSERT_TRUE(SaveFilterSet(list, file).ok());

    const QStringList args = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                              S("--category"), S("Books")};
    const CliResult fromFile = cliRun(args + QStringList{S("--filter-set"), file, S("--condition"),
                                                      S("Reviews"), S("Greater than"), S("1000")},
                                   server.port());
    const CliResult fromOptions = cliRun(args + QStringList{S("--condition"), S("Rank"), S("Greater than"), S("2"),
                                                         S("--condition"), S("Title"), S("Does not contain"), S("5"),
                                                         S("--condition"), S("Reviews"), S("Greater than"), S("1000")},
                                      server.port());
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(linesOf(fromFile.out).size(), 8);
    EXPECT_EQ(fromFile.out, fromOptions.out);

    const size_t requestsBefore = server.requests().size();
    const QString broken = dir.filePath(S("broken.tgpf"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A grid record cut off after a column count in the billions.
        static const char bytes[] = "TPF0\x0bTGridPropIO\x00\x08" "ColCount\x04\xff\xff\xff\x7f";
        f.write(bytes, sizeof bytes - 1);
    }
    for (const QString &path : {broken, dir.filePath(S("missing.tgpf"))}) {
        SCOPED_TRACE(path.toStdString());
        const CliResult bad = cliRun(args + QStringList{S("--filter-set"), path}, server.port());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.contains(S("tallyglass-cli: Cannot read "))) << bad.err.toStdString();
        EXPECT_TRUE(bad.out.isEmpty());
    }
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

// With stderr on a terminal the run keeps one progress line that rewrites itself (category,
// page, rows so far) instead of a line per page; the grid on stdout is the same.
TEST(CliRun, ProgressLineOnATerminal)
{
    LoopbackServer server([](const HttpRequest &request) {
        return htmlReply(listPage(pageNumber(request.target), 2, S("Books")));
    });
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int outPipe[2];
    ASSERT_EQ(::pipe(outPipe), 0);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server.port());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(slave, STDERR_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::close(master);
        ::close(outPipe[0]);
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
        ::execl(TALLYGLASS_CLI_PATH, TALLYGLASS_CLI_PATH, "run", "--site", "amazon.com", "--list",
                "Best Sellers", "--category", "Books", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    ::close(outPipe[1]);
    // Drain both while the program runs: a full pipe or terminal would stop it.
    std::string out, err;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {master, POLLIN, 0}};
        if (::poll(fds, 2, 30000) <= 0)
            break;
        char buf[4096];
        if (fds[0].revents) {
            const ssize_t n = ::read(outPipe[0], buf, sizeof buf);
            if (n > 0)
                out.append(buf, size_t(n));
            else
                outOpen = false;
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                err.append(buf, size_t(n));
            else
                errOpen = false; // EIO once the program has closed its end
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    ::close(outPipe[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;

    EXPECT_EQ(linesOf(QString::fromStdString(out)).size(), 11); // header and ten products
    // The terminal turns "\n" into "\r\n"; what matters is the line rewritten in place.
    const QString shown = QString::fromStdString(err);
    EXPECT_TRUE(shown.contains(S("\rBooks: page 1 of 5, 0 rows\x1b[K"))) << err;
    EXPECT_TRUE(shown.contains(S("\rBooks: page 3 of 5, 6 rows\x1b[K"))) << err;
    EXPECT_TRUE(shown.contains(S("\rBooks: page 5 of 5, 10 rows\x1b[K\r\nDone\r\n"))) << err;
    EXPECT_FALSE(shown.contains(S("Processing page"))) << err;
    EXPECT_FALSE(shown.contains(S("progress "))) << err;
}

// A page that names no continuation and fetches the rest of its cards only when scrolled to its
// end: the run reads it once more in the browser engine, without a display, and prints every
// rank with its card; --no-browser keeps those ranks without details and says so.
TEST(CliRun, TodaysPageCompletedInTheBrowser)
{
    LoopbackServer server(
        [](const HttpRequest &request) {
            if (request.path() == "/more-cards")
                return htmlReply(lateCards());
            if (request.path().find("/zgbs/books") != std::string::npos)
                return htmlReply(todaysPageFetchingLate());
            HttpReply missing = htmlReply("not here");
            missing.status = 404;
            return missing;
        },
        std::chrono::seconds(80));
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser ? "with the browser" : "--no-browser");
        CliOptions options;
        options.proxyPort = server.port();
        options.browser = browser;
        // Without the browser, runCli adds --no-browser.
        const CliResult run = runCli(QStringList{S("run")} + booksArgs, options);
        EXPECT_EQ(run.exitCode, browser ? 0 : 3) << run.err.toStdString();
        const QStringList lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 1 + 6) << run.err.toStdString();
        for (int rank = 1; rank <= 6; ++rank)
            EXPECT_EQ(lines[rank].section(u'\t', product::Title, product::Title),
                      browser || rank <= 2 ? QString::fromStdString(madeFields(rank).title) : S("NA"))
                << rank;
        if (!browser) {
            EXPECT_TRUE(run.err.contains(S("Books page 1: 4 products without details (the page names no "
                                           "continuation)")))
                << run.err.toStdString();
        }
    }
}
