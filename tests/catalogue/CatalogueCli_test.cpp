// Runs the built tallyglass-cli; its path comes from the build (TALLYGLASS_CLI_PATH).

#include "CatalogueTestSupport.h"

#include "AUKCategories.h"
#include "ACategories.h"

#include <QFile>
#include <QProcess>

using namespace tallyglass;
using namespace tallyglass::test;

namespace {

// Result of one run. exitCode stays -1 and both streams stay empty when the process fails to
// start, runs past its time limit or does not exit normally.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList &args)
{
    QProcess process;
    process.start(S(TALLYGLASS_CLI_PATH), args);
    CliRun run;
    // Allows 10 seconds to start and 60 seconds to finish. Streams are read only after a normal
    // exit, so a crash is never taken for an exit code.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)
        || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

TEST(CatalogueCommand, PrintsEveryEntryInSelectorOrder)
{
    const CliRun run = runCli({S("catalogue")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    ASSERT_TRUE(run.out.endsWith('\n'));
    EXPECT_FALSE(run.out.contains('\r'));

    QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    // split leaves an empty string after the final newline, which the endsWith check above
    // guarantees.
    lines.removeLast(); // after the final line end
    // 6 US lists x (1 + 33 + 437) and 5 UK lists x (1 + 30 + 343)
    ASSERT_EQ(lines.size(), 6 * 471 + 5 * 374);

    // Every sub line lies under the list and main line printed last: on the US storefront its
    // link extends the list link, on the UK storefront the main category's link.
    QStringList listItems;
    // list and main hold the links of the last list line and main line printed, so each later line
    // is checked against its parents in print order.
    QString list;
    QString main;
    int mains = 0;
    int subs = 0;
    for (const QString &line : lines) {
        const QString level = line.section(u'\t', 0, 0);
        const QString item = line.section(u'\t', 1);
        // Exactly one tab: the level, then the whole item, so a caption must contain no tab.
        ASSERT_EQ(line.count(u'\t'), 1) << line.toStdString();
        const QString link = CategoryItemLink(item);
        ASSERT_TRUE(item.startsWith(QStringLiteral("<Z>http://www.amazon.co")))
            << line.toStdString();
        if (level == u"list") {
            list = link;
            listItems.append(item);
        } else if (level == u"main") {
            ++mains;
            EXPECT_TRUE(link.startsWith(list)) << line.toStdString();
            main = link;
        } else {
            ASSERT_EQ(level, QStringLiteral("sub"));
            ++subs;
            // The storefront is read from the current list link. A UK sub must extend its main
            // link, but a US sub only the list link, because US sub links drop the main link's ref
            // suffix.
            const bool uk = list.contains(u".co.uk/");
            EXPECT_TRUE(link.startsWith(uk ? main : list)) << line.toStdString();
        }
    }
    EXPECT_EQ(mains, 6 * 33 + 5 * 30);
    EXPECT_EQ(subs, 6 * 437 + 5 * 343);

    StringListSelector us;
    SetAmazonSource(us);
    StringListSelector uk;
    SetAmazonSourceUK(uk);
    // List lines must appear in the two selectors' order, US before UK.
    EXPECT_EQ(listItems, us.items() + uk.items());

    const char *const known[] = {
        "list\t<Z>http://www.amazon.com/best-sellers/zgbs/</Z>Best Sellers",
        "main\t<Z>http://www.amazon.com/gp/top-rated/appliances/ref=zg_bs_nav_0</Z>Appliances",
        "sub\t<Z>http://www.amazon.com/gp/top-rated/music/34/ref=zg_bs_nav_m_1_m</Z>Jazz",
        "sub\t<Z>http://www.amazon.com/best-sellers/zgbs/books/68100/ref=zg_bs_nav_b_1_b</Z>"
        "Vellamy®",
        "sub\t<Z>http://www.amazon.com/gp/most-gifted/electronics/502394/ref=zg_bs_nav_e_1_e</Z>"
        "Camera & Photo ",
        "sub\t<Z>http://www.amazon.co.uk/best-sellers/zgbs/baby/63026031/ref=zg_bs_nav_by_1_by</Z>"
        "Christening",
        "sub\t<Z>http://www.amazon.co.uk/gp/new-releases/music/231201/ref=zg_bs_nav_m_h__1_m_h_</Z>"
        "Jazz",
    };
    for (const char *line : known)
        EXPECT_TRUE(lines.contains(S(line))) << line;
    // The output begins with the US Best Sellers list line.
    EXPECT_EQ(lines.first(), S(known[0]));
}

// Every entry of both storefronts, checked in one place: the dump is the command's output as
// captured when the tables were last changed on purpose. After such a change, regenerate it with
//   tallyglass-cli catalogue > tests/data/catalogue.txt
// and review the diff: every changed line is a changed entry.
TEST(CatalogueCommand, OutputMatchesTheGoldenDumpByteForByte)
{
    QFile golden(S(TALLYGLASS_TEST_DATA_DIR "/catalogue.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    const QByteArray expected = golden.readAll();
    ASSERT_FALSE(expected.isEmpty());

    const CliRun run = runCli({S("catalogue")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    if (run.out == expected)
        return;

    // Name the first line that differs rather than dumping half a megabyte.
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = run.out.split('\n');
    qsizetype line = 0;
    // Counts matching lines from the start. line then holds the zero-based index of the first
    // difference, printed one-based, and value() gives an empty string once one side has ended.
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    ADD_FAILURE() << "catalogue output differs from tests/data/catalogue.txt at line "
                  << line + 1 << "\n  expected: " << want.value(line).toStdString()
                  << "\n  actual:   " << got.value(line).toStdString() << "\n  (" << want.size()
                  << " expected lines, " << got.size() << " actual)";
}

TEST(StorefrontsCommand, ListsEveryStorefrontWithCountryAndLists)
{
    const CliRun run = runCli({S("storefronts")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    // takeLast removes the empty piece after the final newline, which also requires the output to
    // end with one.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0].section(u'\t', 0, 1), S("amazon.com\tUnited States"));
    EXPECT_EQ(lines[1].section(u'\t', 0, 0), S("amazon.co.uk"));
    // The third tab field lists the storefront's lists in exactly this order.
    const QString today = S("Best Sellers, Hot New Releases, Movers and Shakers, Most Wished For, Most Gifted");
    EXPECT_TRUE(lines.contains(S("amazon.de\tGermany\t") + today));
    EXPECT_TRUE(lines.contains(S("amazon.com.br\tBrazil\t") + today));
    EXPECT_TRUE(lines.contains(S("amazon.ae\tUnited Arab Emirates\t") + today));
}

TEST(CatalogueCommand, BadCommandLinesPrintUsageAndExitTwo)
{
    const QStringList cases[] = {
        {},
        {S("catalog")},
        {S("catalogue"), S("extra")},
        {S("storefronts"), S("extra")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        // Usage goes to stderr after at least one other line, hence the leading newline, while
        // stdout stays empty.
        EXPECT_TRUE(run.err.contains("\nusage: tallyglass-cli")) << run.err.toStdString();
    }
}
