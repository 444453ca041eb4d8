// tallyglass-cli and files: `run … --save FILE` against a loopback storefront, and `open` with
// project files written here in a temporary folder.

#include "CliProcess.h"
#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "ProductCells.h"
#include "ProductTable.h"
#include "RecordFile.h"
#include "TestFiles.h"
#include "TextExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

CliResult runTool(const QStringList &args, int proxyPort = 0)
{
    CliOptions options;
    options.proxyPort = proxyPort;
    return runCli(args, options);
}

// Two products a page, numbered on from the pages before.
std::unique_ptr<LoopbackServer> storefront()
{
    return std::make_unique<LoopbackServer>([](const HttpRequest &request) {
        QString products;
        for (int k = 1; k <= 2; ++k)
            products += ListPageFixture::instance().product(
                ProductSpec::numbered((pageNumber(request.target) - 1) * 2 + k));
        return htmlReply(ListPageFixture::instance().page(products).toStdString());
    });
}

// Nothing of these runs goes to the user's run history.
const QStringList booksRun{S("run"), S("--site"), S("amazon.com"), S("--list"), S("Best Sellers"),
                           S("--category"), S("Books"), S("--no-history")};

// A small results table: products `first`…`last`; product 2's title holds a tab.
StringGrid table(int first, int last)
{
    StringGrid g;
    ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 768);
    for (int n = first; n <= last; ++n)
        ProductCells().linkMark(QStringLiteral("B%1").arg(n)).rank(n)
            .title(n == 2 ? S("Tab\there") : QStringLiteral("Title %1").arg(n)).appendTo(g);
    return g;
}

QString printed(const StringGrid &g)
{
    QString out;
    for (int r = 0; r < g.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.colCount(); ++c)
            cells << g.cell(c, r).replace(u'\t', QStringLiteral("\\t"));
        out += cells.join(u'\t') + u'\n';
    }
    return out;
}

} // namespace

// The rows of the run, printed as always and saved by the name's extension.
TEST(CliFiles, RunSavesByExtension)
{
    const auto server = storefront();
    QTemporaryDir dir;
    const QString project = dir.filePath(S("books.tgp"));
    const CliResult first = runTool(booksRun + QStringList{S("--save"), project}, server->port());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    StringGrid saved;
    ASSERT_TRUE(loadRecordFile(project, saved).ok());
    EXPECT_EQ(saved.rowCount(), 11);
    EXPECT_EQ(printed(saved), first.out);

    for (const char *name : {"books.csv", "BOOKS.TXT"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        const CliResult run = runTool(booksRun + QStringList{S("--save"), path}, server->port());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, first.out);
        EXPECT_EQ(readFile(path), exportText(saved));
    }

    // The rows a filter hides are neither printed nor saved.
    const QString filtered = dir.filePath(S("top4.csv"));
    const CliResult top = runTool(booksRun + QStringList{S("--condition"), S("Rank"), S("Less than"),
                                                         S("5"), S("--save"), filtered},
                                  server->port());
    ASSERT_EQ(top.exitCode, 0) << top.err.toStdString();
    EXPECT_EQ(top.out.count(u'\n'), 1 + 4);
    EXPECT_EQ(QString::fromUtf8(readFile(filtered)).count(QStringLiteral("\r\n")), 1 + 4);
}

// A name of no known kind is refused before anything is fetched; a file that cannot be written
// is told, and the rows are printed all the same.
TEST(CliFiles, RunRefusesAnUnknownKindAndTellsAFailedSave)
{
    const auto server = storefront();
    QTemporaryDir dir;
    const QString xls = dir.filePath(S("books.xls"));
    const CliResult refused = runTool(booksRun + QStringList{S("--save"), xls}, server->port());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(S(".tgp"))) << refused.err.toStdString();
    EXPECT_TRUE(server->requests().empty());
    EXPECT_FALSE(QFile::exists(xls));

    const QString unwritable = dir.filePath(S("no/such/folder/books.csv"));
    const CliResult failed = runTool(booksRun + QStringList{S("--save"), unwritable}, server->port());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(S("Cannot save"))) << failed.err.toStdString();
    EXPECT_EQ(failed.out.count(u'\n'), 11);
}

// An output that cannot be written (a full disk behind standard output) is told, with the exit
// code of a failed write, by `run` and by `open` alike.
TEST(CliFiles, UnwritableStandardOutputExitsOne)
{
    const auto server = storefront();
    QTemporaryDir dir;
    const QString project = dir.filePath(S("books.tgp"));
    ASSERT_EQ(runTool(booksRun + QStringList{S("--save"), project}, server->port()).exitCode, 0);

    CliOptions full;
    full.proxyPort = server->port();
    full.stdoutFile = S("/dev/full");
    const CliResult run = runCli(booksRun, full);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(S("could not write the results to standard output"))) << run.err.toStdString();
    const CliResult open = runCli({S("open"), project}, full);
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_TRUE(open.err.contains(S("could not write the table to standard output"))) << open.err.toStdString();
}

// open: the file, then each --append in order, printed as `run` prints, and saved when asked.
TEST(CliFiles, OpenLoadsAppendsPrintsAndSaves)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(S("a.tgp"));
    const QString b = dir.filePath(S("b.tgp"));
    ASSERT_TRUE(saveRecordFile(table(1, 3), a).ok());
    ASSERT_TRUE(saveRecordFile(table(7, 8), b).ok());
    StringGrid expected = table(1, 3);
    const StringGrid extra = table(7, 8);
    expected.appendRowsFrom(extra, 1);
    expected.appendRowsFrom(extra, 1);

    const QString csv = dir.filePath(S("all.csv"));
    const CliResult run = runTool({S("open"), a, S("--append"), b, S("--append"), b, S("--save"), csv});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, printed(expected));
    EXPECT_EQ(readFile(csv), exportText(expected));

    // A project file saved by open reads back as the table it printed.
    const QString tgp = dir.filePath(S("all.tgp"));
    ASSERT_EQ(runTool({S("open"), a, S("--append"), b, S("--save"), tgp}).exitCode, 0);
    StringGrid back;
    ASSERT_TRUE(loadRecordFile(tgp, back).ok());
    EXPECT_EQ(back.rowCount(), 1 + 3 + 2);
    EXPECT_EQ(back.cell(product::Rank, 5), S("8"));
}

// --format: the CSV export's lines exactly, or JSON for scripts; `run` takes it as `open` does,
// and a format it does not know is a wrong command line.
TEST(CliFiles, FormatsOfThePrintedTable)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(S("a.tgp"));
    ASSERT_TRUE(saveRecordFile(table(1, 3), a).ok());
    const CliResult csv = runTool({S("open"), a, S("--format"), S("csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_EQ(csv.out, QString::fromUtf8(exportText(table(1, 3))));

    const CliResult json = runTool({S("open"), a, S("--format"), S("json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    const QJsonArray rows = doc.array();
    ASSERT_EQ(rows.size(), 3);
    const QJsonObject second = rows.at(1).toObject();
    EXPECT_EQ(second.value(S("Rank")), QJsonValue(2));
    EXPECT_EQ(second.value(S("Title")), QJsonValue(S("Tab\there")));
    EXPECT_TRUE(second.value(S("Reviews")).isNull());
    EXPECT_TRUE(second.value(S("Product Link")).isString());
    EXPECT_EQ(second.keys().size(), 14);

    const auto server = storefront();
    const CliResult run = runTool(booksRun + QStringList{S("--condition"), S("Rank"), S("Less than"), S("5"),
                                                         S("--format"), S("json")},
                                  server->port());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array().size(), 4);

    for (const QStringList &args : {QStringList{S("open"), a, S("--format"), S("xml")},
                                    booksRun + QStringList{S("--format"), S("xml")}}) {
        const CliResult bad = runTool(args, server->port());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_TRUE(bad.err.contains(S("usage:"))) << bad.err.toStdString();
    }
}

TEST(CliFiles, OpenRefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(S("a.tgp"));
    ASSERT_TRUE(saveRecordFile(table(1, 2), a).ok());
    const QString broken = dir.filePath(S("broken.tgp"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(readFile(a).chopped(1));
    }
    const QString filterSet = dir.filePath(S("conditions.tgpf"));
    {
        StringGrid conditions;
        SetFilterGrid(conditions);
        ASSERT_TRUE(SaveFilterSet(conditions, filterSet).ok());
    }
    const QString absurd = dir.filePath(S("absurd.tgp"));
    {
        // Counts no file can hold, and no cell records: the grid is sized by nothing.
        QByteArray bytes;
        RecordWriter w(bytes);
        w.beginRecord("TGridPropIO");
        w.writeInteger("ColCount", 2147483647);
        w.writeInteger("RowCount", 2147483647);
        w.endRecord();
        QFile f(absurd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString out = dir.filePath(S("out.tgp"));
    struct Case
    {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message; // on stderr
    };
    const Case cases[] = {
        {"filter set", {S("open"), filterSet, S("--save"), out}, 2, "is a filter set file, not a project file"},
        {"filter set appended", {S("open"), a, S("--append"), filterSet, S("--save"), out}, 2,
         "is a filter set file"},
        {"absurd counts", {S("open"), absurd, S("--save"), out}, 2, "ColCount 2147483647 is more than"},
        {"broken file", {S("open"), broken, S("--save"), out}, 2, "Cannot read"},
        {"broken append", {S("open"), a, S("--append"), broken, S("--save"), out}, 2, "Cannot read"},
        {"missing file", {S("open"), dir.filePath(S("none.tgp")), S("--save"), out}, 2, "Cannot read"},
        {"unknown kind", {S("open"), a, S("--save"), dir.filePath(S("out.doc"))}, 2, ".tgp"},
        {"no file", {S("open")}, 2, "usage"},
        {"two files", {S("open"), a, a}, 2, "usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
}
