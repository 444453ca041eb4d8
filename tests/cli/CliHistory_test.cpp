// tallyglass-cli history against what tallyglass-cli run recorded from a loopback storefront:
// the storefront serves a different list the second time, and the history tells what changed.

#include "CliProcess.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <string>

using namespace testing_support;

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets its own temporary folder, holding the explicit history database and the XDG data
// home, and its own loopback storefront whose served list is picked by m_serving.
class CliHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(S("history.sqlite"));
        // Page p serves ranks 2p-1 and 2p, so page 3 gives ranks 5 and 6. The ten rows of a run
        // fill ranks 1 to 10, each with the product productAt picks for the list being served.
        m_server = std::make_unique<LoopbackServer>([this](const HttpRequest &request) {
            const int page = pageNumber(request.target);
            QString products;
            for (int rank = 2 * page - 1; rank <= 2 * page; ++rank) {
                ProductSpec p = ProductSpec::numbered(productAt(m_serving, rank));
                p.rank = QString::number(rank) + u'.';
                // Product 10 gets a title with a tab, so the history output has to escape it as a
                // backslash and t, as the gone line below expects.
                if (p.n == 10)
                    p.title = S("Ten\twith a tab");
                products += ListPageFixture::instance().product(p);
            }
            return htmlReply(ListPageFixture::instance().page(products, S("Books")).toStdString());
        });
    }

    // Every command runs through the storefront proxy, with XDG_DATA_HOME inside the temporary
    // folder. A run without --db therefore records under xdg/tallyglass and never touches the
    // user's own history.
    CliResult cli(const QStringList &args)
    {
        CliOptions options;
        options.proxyPort = m_server->port();
        options.dataHome = m_dir.filePath(S("xdg"));
        return runCli(args, options);
    }

    // m_serving is set before the front starts. The handler reads it while the front runs.
    CliResult runBooks(int list, const QStringList &extra)
    {
        m_serving = list;
        return cli(QStringList{S("run"), S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                               S("--category"), S("Books")}
                   + extra);
    }

    QTemporaryDir m_dir;
    QString m_db;
    // The handler reads this field from the server while the test thread writes it, so it is
    // atomic.
    std::atomic<int> m_serving{1};
    // Declared last so it is destroyed first. Its handler captures this and reads m_serving, so
    // the server goes before the fields it uses.
    std::unique_ptr<LoopbackServer> m_server;
};

} // namespace

// Two runs of one category with different lists served, then the three history commands and
// pruning.
TEST_F(CliHistoryTest, TwoRunsThenHistory)
{
    // Passed to every command, so the two runs and the history commands all share one file.
    const QStringList db = {S("--db"), m_db};
    const CliResult first = runBooks(1, db);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(linesOf(first.out).size(), 11); // the results as always
    const CliResult second = runBooks(2, db);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();

    const QStringList books = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                               S("--category"), S("Books")};
    const CliResult changes = cli(QStringList{S("history"), S("changes")} + books + db);
    ASSERT_EQ(changes.exitCode, 0) << changes.err.toStdString();
    // The lines are movement, rank now, rank before, ASIN and title. List 2 swaps products 1 and 2
    // and replaces product 10 with 11. A new product has no earlier rank, a gone one has no rank
    // now, and gone rows come after the current ranks.
    QStringList expected = {
        S("up\t1\t2\t") + asinOf(2) + S("\tProduct 2"),
        S("down\t2\t1\t") + asinOf(1) + S("\tProduct 1"),
    };
    for (int n = 3; n <= 9; ++n)
        expected << S("same\t%1\t%1\t").arg(n) + asinOf(n) + S("\tProduct %1").arg(n);
    expected << S("new\t10\t\t") + asinOf(11) + S("\tProduct 11");
    expected << S("gone\t\t10\t") + asinOf(10) + S("\tTen\\twith a tab");
    EXPECT_EQ(linesOf(changes.out), expected);
    EXPECT_TRUE(changes.err.isEmpty()) << changes.err.toStdString();

    // --db may come first as well.
    const CliResult runs = cli(QStringList{S("history")} + db + QStringList{S("runs")});
    ASSERT_EQ(runs.exitCode, 0) << runs.err.toStdString();
    const QStringList runLines = linesOf(runs.out);
    ASSERT_EQ(runLines.size(), 2) << runs.out.toStdString();
    // A run line holds its id, a timestamp to the second, the site, the list, then the fields 1
    // and 10 and the status done, for either run.
    const QRegularExpression runLine(
        S("^(1|2)\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tamazon\\.com\tBest Sellers\t1\t10\tdone$"));
    for (const QString &l : runLines)
        EXPECT_TRUE(runLine.match(l).hasMatch()) << l.toStdString();

    // One line per run that listed product 2. The first has it at rank 2, as in list 1, and starts
    // with the time shown in the first line of history runs.
    const CliResult product = cli(QStringList{S("history"), S("product"), asinOf(2)} + db);
    ASSERT_EQ(product.exitCode, 0) << product.err.toStdString();
    const QStringList productLines = linesOf(product.out);
    ASSERT_EQ(productLines.size(), 2);
    EXPECT_TRUE(productLines[0].endsWith(S("\tamazon.com\tBest Sellers\tBooks\t2")));
    EXPECT_TRUE(productLines[1].endsWith(S("\tamazon.com\tBest Sellers\tBooks\t1")));
    EXPECT_EQ(productLines[0].section(u'\t', 0, 0), runLines[0].section(u'\t', 1, 1));

    // A pasted link is found again by the same link, however it was padded, and it is the
    // category "Books" was: its list is compared with the second run's.
    const QString link = S("http://www.amazon.com/gp/bestsellers/books/ref=x");
    // Set by hand because this run goes through cli, not runBooks. Serving list 1 again makes its
    // changes against the second run show product 1 up from rank 2 and product 11 gone.
    m_serving = 1;
    ASSERT_EQ(cli(QStringList{S("run"), S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                              S("--link"), S(" ") + link}
                  + db)
                  .exitCode,
              0);
    const CliResult pasted = cli(QStringList{S("history"), S("changes"), S("--site"), S("amazon.com"),
                                       S("--list"), S("Best Sellers"), S("--link"), link + S("\t")}
                           + db);
    ASSERT_EQ(pasted.exitCode, 0) << pasted.err.toStdString();
    const QStringList pastedLines = linesOf(pasted.out);
    ASSERT_EQ(pastedLines.size(), 11);
    EXPECT_EQ(pastedLines[0], S("up\t1\t2\t") + asinOf(1) + S("\tProduct 1"));
    EXPECT_EQ(pastedLines.last(), S("gone\t\t10\t") + asinOf(11) + S("\tProduct 11"));

    // A date after today puts all three recorded runs before it, so every one is pruned.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    const CliResult prune = cli(QStringList{S("history"), S("prune"), S("--before"), tomorrow} + db);
    ASSERT_EQ(prune.exitCode, 0) << prune.err.toStdString();
    EXPECT_EQ(prune.out, S("Deleted 3 runs.\n"));
    EXPECT_EQ(cli(QStringList{S("history"), S("runs")} + db).out, QString());
    // Asking about a category with no recorded run is not an error: exit 0, nothing on stdout, a
    // note on stderr.
    const CliResult none = cli(QStringList{S("history"), S("changes")} + books + db);
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, QString());
    EXPECT_TRUE(none.err.contains(S("no recorded run holds this category")));
}

// Without --db the history is in $XDG_DATA_HOME/tallyglass; --no-history records nothing; a
// history that cannot be used is told once and the run goes on as always.
TEST_F(CliHistoryTest, WhereRunRecords)
{
    // The default file under the data home that cli sets; it must not exist until a run records.
    const QString defaultFile = m_dir.filePath(S("xdg/tallyglass/history.sqlite"));
    ASSERT_EQ(runBooks(1, {S("--no-history")}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(defaultFile));
    const CliResult recorded = runBooks(1, {});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();
    EXPECT_TRUE(QFile::exists(defaultFile));
    // history without --db reads the same default file the run wrote.
    EXPECT_EQ(linesOf(cli({S("history"), S("runs")}).out).size(), 1);

    const QString notes = m_dir.filePath(S("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("my notes\n");
    file.close();
    // A file that is not a history is told once. The run still prints its ten rows and exits 0,
    // and the file is left byte for byte as written.
    const CliResult refused = runBooks(2, {S("--db"), notes});
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(linesOf(refused.out).size(), 11);
    EXPECT_EQ(refused.err.count(S("is not a Tallyglass run history")), 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(S("This run is not recorded.")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("my notes\n"));

    // Asked directly, the history command refuses the same file with exit 6 and prints nothing.
    const CliResult asked = cli({S("history"), S("--db"), notes, S("runs")});
    EXPECT_EQ(asked.exitCode, 6);
    EXPECT_TRUE(asked.err.contains(S("is not a Tallyglass run history"))) << asked.err.toStdString();
    EXPECT_TRUE(asked.out.isEmpty());
}

// Command lines the history refuses: usage (2) for a wrong shape, a message (2) for unknown
// choices or dates; a history not made yet is empty and stays unmade.
TEST_F(CliHistoryTest, RefusedCommandLines)
{
    // Lacks --category on purpose; each case adds its own category or link, or none.
    const QStringList books = {S("--site"), S("amazon.com"), S("--list"), S("Best Sellers")};
    struct Case
    {
        const char *name;
        QStringList args;
        int exitCode;
        QString err; // part of stderr
    };
    const Case cases[] = {
        {"no command", {S("history")}, 2, S("usage:")},
        {"unknown command", {S("history"), S("list")}, 2, S("usage:")},
        {"runs takes nothing", {S("history"), S("runs"), S("all")}, 2, S("usage:")},
        {"--db without a path", {S("history"), S("runs"), S("--db")}, 2, S("usage:")},
        {"two databases", {S("history"), S("--db"), S("a"), S("--db"), S("b"), S("runs")}, 2, S("usage:")},
        {"changes without a category", QStringList{S("history"), S("changes")} + books, 2, S("usage:")},
        {"changes with two ways",
         QStringList{S("history"), S("changes"), S("--category"), S("Books"), S("--link"), S("http://x")} + books,
         2, S("usage:")},
        {"changes of an unknown category",
         QStringList{S("history"), S("changes"), S("--category"), S("Nope")} + books, 2,
         S("no category \"Nope\" in Best Sellers on amazon.com")},
        {"changes on an unknown storefront",
         {S("history"), S("changes"), S("--site"), S("amazon.example"), S("--list"), S("Best Sellers"),
          S("--category"), S("Books")},
         2, S("unknown site \"amazon.example\"")},
        {"product without an ID", {S("history"), S("product")}, 2, S("usage:")},
        {"prune without a date", {S("history"), S("prune")}, 2, S("usage:")},
        {"prune before a word", {S("history"), S("prune"), S("--before"), S("yesterday")}, 2,
         S("\"yesterday\" is not a date")},
        {"prune before no day", {S("history"), S("prune"), S("--before"), S("2024-02-30")}, 2,
         S("is not a date")},
        {"run with --db and nothing", {S("run"), S("--db")}, 2, S("usage:")},
    };
    // The default history file. No case below may create it.
    const QString missing = m_dir.filePath(S("xdg/tallyglass/history.sqlite"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // With no history file yet, runs and product succeed with empty output instead of failing.
    for (const char *command : {"runs", "product"}) {
        SCOPED_TRACE(command);
        QStringList args = {S("history"), S(command)};
        if (args.last() == u"product")
            args << asinOf(1);
        const CliResult empty = cli(args);
        EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
        EXPECT_TRUE(empty.out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing));
    // None of these command lines may reach the storefront.
    EXPECT_TRUE(m_server->requests().empty());
}
