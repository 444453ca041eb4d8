#include "RecoveryJournal.h"

#include "FileSizeLimit.h"
#include "RecordingHost.h"
#include "StringGrid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tallyglass;
using testing_support::RecordingHost;

namespace {

constexpr int cols = 3;

// A results grid as the window keeps it: a header row and one empty data row.
StringGrid emptyGrid()
{
    StringGrid g(cols, 2);
    g.setFixedRows(1);
    g.setCell(0, 0, QStringLiteral("link"));
    g.setCell(1, 0, QStringLiteral("Rank"));
    g.setCell(2, 0, QStringLiteral("Title"));
    return g;
}

// Appends a row the way the extractor does: the empty data row of an empty grid first.
void append(StringGrid &g, const QString &key)
{
    if (!g.cell(0, 1).isEmpty())
        g.addRow();
    const int r = g.rowCount() - 1;
    g.setCell(0, r, key);
    g.setCell(1, r, QString::number(r));
    g.setCell(2, r, QStringLiteral("Title ") + key);
}

// Column 0 of the journal's data rows; "(none)" when there is no file.
QStringList journalKeys(const QString &path)
{
    const RecoveryJournal::Contents c = RecoveryJournal::read(path);
    if (!c.exists)
        return {QStringLiteral("(none)")};
    QStringList keys;
    for (int r = 1; r < c.rows.rowCount(); ++r)
        keys << c.rows.cell(0, r);
    return keys;
}

QStringList gridKeys(const StringGrid &g)
{
    QStringList keys;
    for (int r = 1; r < g.rowCount(); ++r)
        keys << g.cell(0, r);
    return keys;
}

class RecoveryJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("state/tallyglass/journal.tgj"));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

TEST_F(RecoveryJournalTest, EachRowReachesTheFileBeforeTheNextOneStarts)
{
    StringGrid g = emptyGrid();
    int scheduled = 0;
    RecoveryJournal journal(g, m_path, [&] { ++scheduled; });
    EXPECT_EQ(journalKeys(m_path), QStringList{QStringLiteral("(none)")});

    append(g, QStringLiteral("a"));
    EXPECT_EQ(scheduled, 1); // one flush asked for however many cells changed
    append(g, QStringLiteral("b"));
    append(g, QStringLiteral("c"));
    // Without any flush, every row but the one being filled is in the file already.
    EXPECT_EQ(journalKeys(m_path), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    journal.flush();
    EXPECT_EQ(journalKeys(m_path),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(journal.holdsUnsavedRows());
    EXPECT_EQ(RecoveryJournal::read(m_path).rows.cell(2, 0), QStringLiteral("Title"));
    EXPECT_EQ(RecoveryJournal::read(m_path).rows.cell(2, 3), QStringLiteral("Title c"));
    // Folders and file are the user's alone.
    EXPECT_EQ(QFileInfo(QFileInfo(m_path).absolutePath()).permissions() & 0x0077, 0);
}

// Rows that change in place make the whole file anew, hidden rows included; a grid without
// rows has no journal.
TEST_F(RecoveryJournalTest, ChangesInPlaceWriteTheWholeGrid)
{
    const struct Case
    {
        const char *name;
        void (*change)(StringGrid &);
        QStringList expected;
    } cases[] = {
        {"row deleted", [](StringGrid &g) { g.removeRow(2); },
         {QStringLiteral("a"), QStringLiteral("c")}},
        {"sorted", [](StringGrid &g) {
             g.sortDataRows([&g](int x, int y) { return g.cell(0, x) > g.cell(0, y); });
         }, {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}},
        {"cell of a written row", [](StringGrid &g) { g.setCell(0, 1, QStringLiteral("A")); },
         {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}},
        {"row put in between", [](StringGrid &g) {
             g.insertRow(1);
             g.setCell(0, 1, QStringLiteral("z"));
         }, {QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"filter hides a row", [](StringGrid &g) {
             g.setFilterTest([](const QString &cell, const QString &) { return cell != u"b"; });
             g.addFilter({0, QStringLiteral("x")});
             g.setFilterActive(true);
             append(g, QStringLiteral("d")); // and a row comes in while it does
         }, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {"cleared", [](StringGrid &g) { // as the window's "FULL" reset does
             g.clearCells();
             g.setRowCount(2);
         }, {QStringLiteral("(none)")}},
        {"every row deleted", [](StringGrid &g) {
             g.setRowCount(1);
             g.addRow();
         }, {QStringLiteral("(none)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_path);
        StringGrid g = emptyGrid();
        RecoveryJournal journal(g, m_path);
        for (const char *k : {"a", "b", "c"})
            append(g, QString::fromLatin1(k));
        journal.flush();
        c.change(g);
        journal.flush();
        EXPECT_EQ(journalKeys(m_path), c.expected);
        append(g, QStringLiteral("e")); // appending goes on from there
        journal.flush();
        QStringList after = c.expected;
        if (after == QStringList{QStringLiteral("(none)")})
            after.clear();
        EXPECT_EQ(journalKeys(m_path), after << QStringLiteral("e"));
    }
}

TEST_F(RecoveryJournalTest, SavedRemovesUntilTheNextChangeDiscardStopsFollowing)
{
    StringGrid g = emptyGrid();
    {
        RecoveryJournal journal(g, m_path);
        append(g, QStringLiteral("a"));
        append(g, QStringLiteral("b"));
        journal.flush();
        journal.saved();
        EXPECT_FALSE(QFile::exists(m_path));
        EXPECT_FALSE(journal.holdsUnsavedRows());
        journal.flush();
        EXPECT_FALSE(QFile::exists(m_path)); // nothing changed since
        append(g, QStringLiteral("c"));
        journal.flush();
        // The whole table again: the saved file does not hold "c".
        EXPECT_EQ(journalKeys(m_path),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        append(g, QStringLiteral("d")); // pending when the journal goes: written on the way out
    }
    EXPECT_EQ(journalKeys(m_path).size(), 4);

    RecoveryJournal journal(g, m_path);
    journal.discard();
    EXPECT_FALSE(QFile::exists(m_path));
    append(g, QStringLiteral("e"));
    journal.flush();
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(RecoveryJournalTest, AFolderThatCannotBeMadeIsReportedAndRetried)
{
    QFile blocker(m_dir.filePath(QStringLiteral("state")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    StringGrid g = emptyGrid();
    RecoveryJournal journal(g, m_path);
    append(g, QStringLiteral("a"));
    journal.flush();
    EXPECT_FALSE(journal.lastError().isEmpty());
    EXPECT_EQ(gridKeys(g), QStringList{QStringLiteral("a")});

    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    append(g, QStringLiteral("b"));
    append(g, QStringLiteral("c"));
    // A failed journal does not try again at every row (a full disk would make that a whole
    // file per row), only when flushed.
    EXPECT_FALSE(QFile::exists(m_path));
    journal.flush();
    EXPECT_EQ(journal.lastError(), QString());
    EXPECT_EQ(journalKeys(m_path),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// A crash can cut the last write anywhere: every cut reads as a prefix of the rows, and the
// rows read never shrink as the cut moves on.
// A whole-file write that the disk cuts short is reported and leaves the journal written
// before; the next flush tries the whole file again.
TEST_F(RecoveryJournalTest, AWholeWriteCutShortKeepsTheJournalBefore)
{
    StringGrid g = emptyGrid();
    RecoveryJournal journal(g, m_path);
    append(g, QStringLiteral("a"));
    append(g, QStringLiteral("b"));
    journal.flush();
    const QStringList before = {QStringLiteral("a"), QStringLiteral("b")};
    ASSERT_EQ(journalKeys(m_path), before);

    g.setCell(2, 1, QString(4000, u'x')); // a change in place: the whole file anew
    {
        const testing_support::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        journal.flush();
    }
    EXPECT_TRUE(journal.lastError().startsWith(QStringLiteral("Cannot write %1: ").arg(m_path)))
        << journal.lastError().toStdString();
    EXPECT_EQ(journalKeys(m_path), before);
    EXPECT_EQ(RecoveryJournal::read(m_path).rows.cell(2, 1), QStringLiteral("Title a"));
    EXPECT_EQ(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files),
              QStringList{QFileInfo(m_path).fileName()});

    journal.flush();
    EXPECT_EQ(journal.lastError(), QString());
    EXPECT_EQ(RecoveryJournal::read(m_path).rows.cell(2, 1), QString(4000, u'x'));
}

TEST_F(RecoveryJournalTest, AJournalCutAnywhereReadsAPrefixOfItsRows)
{
    StringGrid g = emptyGrid();
    RecoveryJournal journal(g, m_path);
    const QStringList keys{QStringLiteral("a"), QStringLiteral("b\u00e9\nx"), QString(),
                           QStringLiteral("d")};
    for (const QString &k : keys)
        append(g, k.isEmpty() ? QStringLiteral(" ") : k);
    g.setCell(0, 3, QString()); // an empty cell in a written row
    journal.flush();
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();

    int previous = 0;
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        const RecoveryJournal::Contents c = RecoveryJournal::parse(whole.first(n));
        const int rows = c.dataRows();
        ASSERT_GE(rows, previous) << n;
        ASSERT_LE(rows, 4) << n;
        for (int r = 1; r <= rows; ++r) {
            for (int col = 0; col < cols; ++col)
                ASSERT_EQ(c.rows.cell(col, r), g.cell(col, r)) << n;
        }
        previous = rows;
    }
    EXPECT_EQ(previous, 4);
}

TEST_F(RecoveryJournalTest, OfferRecoveryAsksOnceAndRestoresOrDiscards)
{
    {
        StringGrid g = emptyGrid();
        RecoveryJournal journal(g, m_path);
        for (const char *k : {"a", "b", "c"})
            append(g, QString::fromLatin1(k));
    } // left behind, as by a crash

    // Left unanswered, the journal stays exactly as it was.
    RecordingHost unanswered;
    unanswered.dismiss = true;
    StringGrid untouched = emptyGrid();
    const QByteArray before = [&] {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const RecoveryOffer left = offerRecovery(m_path, unanswered, untouched);
    EXPECT_TRUE(left.kept);
    EXPECT_EQ(left.restored, 0);
    EXPECT_EQ(untouched.rowCount(), 2);
    QFile again(m_path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
    again.close();

    RecordingHost no;
    no.answer = false;
    StringGrid kept = emptyGrid();
    const QString copy = m_path + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(m_path, copy));
    EXPECT_EQ(offerRecovery(m_path, no, kept).restored, 0);
    EXPECT_EQ(no.questions, QStringList{QStringLiteral(
                                "Tallyglass did not close normally. Restore the 3 rows of the "
                                "last session? No discards them.")});
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_EQ(kept.rowCount(), 2);
    EXPECT_TRUE(kept.cell(0, 1).isEmpty());

    RecordingHost yes;
    StringGrid g = emptyGrid();
    ASSERT_TRUE(QFile::rename(copy, m_path));
    EXPECT_EQ(offerRecovery(m_path, yes, g).restored, 3);
    EXPECT_EQ(gridKeys(g), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(g.cell(2, 3), QStringLiteral("Title c"));

    // Nothing left, or nothing readable: no question, and the unreadable file goes.
    RecordingHost none;
    QFile::remove(m_path);
    EXPECT_EQ(offerRecovery(m_path, none, g).restored, 0);
    QFile junk(m_path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a journal");
    junk.close();
    EXPECT_EQ(offerRecovery(m_path, none, g).restored, 0);
    EXPECT_TRUE(none.questions.isEmpty());
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(RecoveryJournalTest, OneJournalPerExecutableInTheStateFolder)
{
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.path()));
    const QString a = RecoveryJournal::pathFor(QStringLiteral("/opt/a/tallyglass"));
    EXPECT_TRUE(a.startsWith(m_dir.path() + QStringLiteral("/tallyglass/journal-")));
    EXPECT_NE(a, RecoveryJournal::pathFor(QStringLiteral("/opt/b/tallyglass")));
    EXPECT_EQ(a, RecoveryJournal::pathFor(QStringLiteral("/opt/a/tallyglass")));
    EXPECT_FALSE(a.contains(QStringLiteral("opt")));
    qputenv("XDG_STATE_HOME", "relative/state"); // not a state folder
    EXPECT_TRUE(RecoveryJournal::pathFor(QStringLiteral("/x")).startsWith(
        QDir::homePath() + QStringLiteral("/.local/state/tallyglass/")));
    if (savedState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedState);
}
