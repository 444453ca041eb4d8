// Databases that cannot be used: each is refused with a sentence naming the file and the
// problem, and the file is left exactly as it was. Through the service, the first failure
// switches the history off with one message and the rest is dropped.

#include "HistoryService.h"
#include "HistoryTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

using namespace tallyglass;
using namespace testing_support;

namespace {

// Every page these tests record uses this one category link, so pages of the same run and the
// questions asked later all refer to the same category.
const QString booksLink = QStringLiteral("http://www.amazon.com/best-sellers/zgbs/books&pg=");

// A valid history with a few hundred rows, closed (its log folded in), as bytes.
QByteArray validHistory(const QString &path)
{
    {
        // The store lives only inside this scope, so it is destroyed before fileBytes reads the
        // file and the bytes taken are those of the closed history.
        HistoryStore store;
        EXPECT_TRUE(store.open(path));
        for (int run = 0; run < 3; ++run) {
            PageRecord p = page(booksLink, 1, {});
            // Three runs of 100 rows each give 300 rows, with IDs zero-padded to eight digits
            // after "B": k = 7 gives "B00000007", k = 100 gives "B00000100".
            for (int k = 1; k <= 100; ++k)
                p.rows.push_back(row(k, QStringLiteral("B%1").arg(k, 8, 10, QLatin1Char('0'))));
            // Each run gets its own day, day(0) to day(2), so the history holds three distinct
            // runs; the tests that reopen this file rely on that count.
            recordRun(store, day(run), {p});
        }
    }
    // Callers that only need the history on disk ignore the returned bytes; the cases that cut or
    // damage the file write a changed copy back over the same path.
    return fileBytes(path);
}

// A file system that is full on demand: an SQLite VFS over the default one whose writes fail
// with SQLITE_FULL while `full` is set.
class FullDiskVfs
{
public:
    // The name under which the VFS is registered; a store uses it only when its options.vfs asks
    // for it, as the full-disk test does.
    static constexpr const char *name = "tallyglass-full-disk";
    // Checked on every write. The test flips it only between waitForIdle calls, so the switch
    // falls between pages rather than inside one.
    static inline std::atomic<bool> full{false};

    // Wraps the default VFS once per process: the static flag keeps a second call from registering
    // the same struct again.
    static void install()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        // The wrapper starts as a copy of the default VFS, so every method not replaced here, such
        // as xDelete or xAccess, goes straight to it.
        s_base = sqlite3_vfs_find(nullptr);
        s_vfs = *s_base;
        s_vfs.zName = name;
        // Each file object SQLite allocates for this VFS holds the wrapper's header followed by
        // room for the default VFS's own file object, which real() locates.
        s_vfs.szOsFile = int(sizeof(File)) + s_base->szOsFile;
        s_vfs.xOpen = open;
        // The copied link belongs to SQLite's list of registered VFSes; registering with makeDflt
        // 0 leaves the default VFS unchanged for every other open.
        s_vfs.pNext = nullptr;
        sqlite3_vfs_register(&s_vfs, 0);

        // Version 3 lets SQLite call the shared-memory and fetch methods too, so each of them is
        // forwarded below.
        s_io.iVersion = 3;
        // pMethods is cleared after the inner close so the wrapper counts as closed as well.
        s_io.xClose = [](sqlite3_file *f) {
            const int rc = real(f)->pMethods->xClose(real(f));
            f->pMethods = nullptr;
            return rc;
        };
        s_io.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        // The only method that changes behaviour: while full is set it returns SQLITE_FULL without
        // calling the inner write, so nothing of that write reaches the disk.
        s_io.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return full ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, o);
        };
        s_io.xTruncate = [](sqlite3_file *f, sqlite3_int64 s) {
            return real(f)->pMethods->xTruncate(real(f), s);
        };
        s_io.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        s_io.xFileSize = [](sqlite3_file *f, sqlite3_int64 *s) {
            return real(f)->pMethods->xFileSize(real(f), s);
        };
        s_io.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        s_io.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        s_io.xCheckReservedLock = [](sqlite3_file *f, int *r) {
            return real(f)->pMethods->xCheckReservedLock(real(f), r);
        };
        s_io.xFileControl = [](sqlite3_file *f, int op, void *a) {
            return real(f)->pMethods->xFileControl(real(f), op, a);
        };
        s_io.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        s_io.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        s_io.xShmMap = [](sqlite3_file *f, int pg, int sz, int ext, void volatile **p) {
            return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, p);
        };
        s_io.xShmLock = [](sqlite3_file *f, int o, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), o, n, flags);
        };
        // xShmBarrier returns nothing, so unlike the others there is no code to pass back.
        s_io.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
        s_io.xShmUnmap = [](sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
        s_io.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
            return real(f)->pMethods->xFetch(real(f), o, n, p);
        };
        s_io.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
            return real(f)->pMethods->xUnfetch(real(f), o, p);
        };
    }

private:
    // Holds only the sqlite3_file header; the inner file object follows it directly in the same
    // allocation.
    struct File
    {
        sqlite3_file base;
    };
    // File pointer plus one lands just past the header, inside the extra bytes reserved through
    // szOsFile.
    static sqlite3_file *real(sqlite3_file *f)
    {
        return reinterpret_cast<sqlite3_file *>(reinterpret_cast<File *>(f) + 1);
    }
    static int open(sqlite3_vfs *, sqlite3_filename zName, sqlite3_file *f, int flags, int *outFlags)
    {
        // Cleared first so that when the inner open fails and leaves its pMethods null, the
        // wrapper has no methods either and is not treated as an open file.
        f->pMethods = nullptr;
        const int rc = s_base->xOpen(s_base, zName, real(f), flags, outFlags);
        if (real(f)->pMethods)
            f->pMethods = &s_io;
        return rc;
    }

    // Shared by every file opened through the VFS; s_io must stay valid as long as any such file
    // is open, which static storage ensures.
    static inline sqlite3_vfs *s_base = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_io{};
};

// The messages a service sends, as the window would receive them: through its event loop.
struct FailureLog
{
    // The lambda is connected with the service as context; the tests call processEvents before
    // counting messages so that queued deliveries have arrived.
    explicit FailureLog(HistoryService &service)
    {
        QObject::connect(&service, &HistoryService::failed, &service,
                         [this](const QString &message) { messages << message; });
    }
    QStringList messages;
};

// Each test gets its own temporary folder, removed with the fixture; SetUp stops the test if the
// folder could not be made.
class BadDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

} // namespace

// Files that are not a usable history: refused on opening, the reason named, the file as it was.
TEST_F(BadDatabaseTest, RefusesFilesItCannotUseAndLeavesThemAlone)
{
    // make builds the file at the given path; kind and says are the error kind and the text
    // fragment the refusal must carry.
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> make;
        HistoryError::Kind kind;
        const char *says;
    };
    const Case cases[] = {
        {"text file",
         [](const QString &p) { writeBytes(p, "just some notes\nnot a database\n"); },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"binary noise",
         [](const QString &p) { writeBytes(p, QByteArray(8192, '\xA5')); },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"another program's SQLite database",
         [](const QString &p) { sqlExec(p, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');"); },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"cut inside the header",
         [](const QString &p) { writeBytes(p, validHistory(p).left(60)); },
         HistoryError::Truncated, "is cut short"},
        {"cut in the middle",
         [](const QString &p) {
             // Half of the closed file's bytes: the header stays readable but the pages it counts
             // are gone.
             const QByteArray whole = validHistory(p);
             writeBytes(p, whole.left(whole.size() / 2));
         },
         HistoryError::Truncated, "is cut short"},
        {"cut inside a page",
         [](const QString &p) {
             // Only the last 100 bytes are cut, so the end falls inside the final page.
             const QByteArray whole = validHistory(p);
             writeBytes(p, whole.left(whole.size() - 100));
         },
         HistoryError::Truncated, "is cut short"},
        {"damaged schema",
         [](const QString &p) {
             QByteArray bytes = validHistory(p);
             // Bytes 100 to 4095 are overwritten while SQLite's 100-byte file header stays intact,
             // so the file still looks like a database whose contents are damaged; at i = 100 the
             // byte is 0x5A ^ 0x64 = 0x3E.
             for (int i = 100; i < 4096; ++i)
                 bytes[i] = char(0x5A ^ (i & 0xFF));
             writeBytes(p, bytes);
         },
         HistoryError::Corrupt, "is damaged"},
        // This program's id and version over tables of someone else's, or none at all.
        {"our id and version, other tables",
         [](const QString &p) {
             sqlExec(p, "PRAGMA application_id = 1413958728; PRAGMA user_version = 2;"
                        " CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');");
         },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"our id and version, no tables",
         [](const QString &p) { sqlExec(p, "PRAGMA application_id = 1413958728; PRAGMA user_version = 2;"); },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"our tables, a column missing",
         [](const QString &p) {
             validHistory(p);
             // Leaving the log mode first makes the change land in the file itself with no log
             // beside it, which the checks after each case require.
             sqlExec(p, "PRAGMA journal_mode = DELETE; ALTER TABLE runs DROP COLUMN outcome;");
         },
         HistoryError::NotADatabase, "is not a Tallyglass run history"},
        {"newer schema version",
         [](const QString &p) {
             validHistory(p);
             // A version above the one the store knows; the expected message quotes the number.
             sqlExec(p, "PRAGMA user_version = 99;");
         },
         HistoryError::NewerVersion, "was written by a newer version of Tallyglass (history version 99"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("bad.sqlite");
        // Each case starts from nothing: no file and no log or shared-memory file left by the case
        // before.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QString::fromLatin1(suffix));
        c.make(file);
        // Taken after make so the end of the case can show that neither open changed a byte; the
        // non-empty check proves make produced something.
        const QByteArray before = fileBytes(file);
        ASSERT_FALSE(before.isEmpty());

        // Both with and without create, since a store allowed to create a history must still
        // refuse an existing file it cannot use rather than overwrite it.
        for (bool create : {true, false}) {
            HistoryStore store;
            HistoryStore::Options options;
            options.create = create;
            EXPECT_FALSE(store.open(file, options));
            EXPECT_FALSE(store.isOpen());
            EXPECT_EQ(store.error().kind, c.kind) << store.error().message.toStdString();
            EXPECT_TRUE(store.error().message.contains(QString::fromUtf8(c.says)))
                << store.error().message.toStdString();
            EXPECT_TRUE(store.error().message.contains(QDir::toNativeSeparators(file)));
        }
        EXPECT_EQ(fileBytes(file), before);
        // Nor anything beside it.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(file + QString::fromLatin1(suffix))) << suffix;
    }
}

// A file in the rollback-journal mode whose writer lock another program holds: opening waits
// for it as long as the busy time-out says, as for any other lock, and a refusal changes nothing.
TEST_F(BadDatabaseTest, AWriterLockOnARollbackJournalFileIsWaitedFor)
{
    const QString file = path("rollback.sqlite");
    validHistory(file);
    sqlExec(file, "PRAGMA journal_mode = DELETE;");
    const QByteArray before = fileBytes(file);
    ASSERT_EQ(before[18], 1); // the rollback journal's file format

    struct Case
    {
        const char *name;
        int holdMs;
        int busyTimeoutMs;
        bool opens;
    };
    // Holding 3000 ms against a 100 ms time-out must fail with Locked; holding 500 ms against
    // 20000 ms must succeed once the holder lets go.
    const Case cases[] = {
        {"held for longer than the time-out", 3000, 100, false},
        {"released within the time-out", 500, 20000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess holder;
        // The probe process takes the lock and prints "locked"; reading that line first ensures
        // the lock is held before the open starts.
        holder.start(QStringLiteral(TALLYGLASS_HISTORY_PROBE),
                     {QStringLiteral("reserve"), file, QString::number(c.holdMs)});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
        {
            HistoryStore store;
            HistoryStore::Options options;
            options.busyTimeoutMs = c.busyTimeoutMs;
            EXPECT_EQ(store.open(file, options), c.opens) << store.error().message.toStdString();
            if (c.opens) {
                // The three runs that validHistory wrote.
                EXPECT_EQ(store.runs()->size(), 3u);
            } else {
                EXPECT_EQ(store.error().kind, HistoryError::Locked);
                EXPECT_EQ(fileBytes(file), before);
            }
        }
        // Waiting for the holder to exit ensures its lock is gone before the next case starts.
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.exitCode(), 0);
    }
}

// An empty file is an empty history (SQLite's view as well): it is set up, not refused.
TEST_F(BadDatabaseTest, AnEmptyFileBecomesAHistory)
{
    const QString file = path("empty.sqlite");
    ASSERT_TRUE(writeBytes(file, QByteArray()));
    HistoryStore store;
    ASSERT_TRUE(store.open(file)) << store.error().message.toStdString();
    // A positive result shows the run was recorded into the file that began empty.
    EXPECT_GT(recordRun(store, day(0), {page(booksLink, 1, {{1, "A"}})}), 0);
}

// Places where no history can be made: a folder that cannot be created, a folder that takes no
// new files, a file that may not be written.
TEST_F(BadDatabaseTest, RefusesPlacesItCannotWrite)
{
    ASSERT_TRUE(writeBytes(path("plain-file"), "x"));
    // Mode 0555 gives no write permission, so no new file can be made inside.
    EXPECT_EQ(::mkdir(QFile::encodeName(path("readonly")).constData(), 0555), 0);
    const QString readOnlyFile = path("readonly-file.sqlite");
    validHistory(readOnlyFile);
    ::chmod(QFile::encodeName(readOnlyFile).constData(), 0444);
    // Cases marked needsPermissions are skipped for root, whose opens these modes would not stop.
    const bool root = ::geteuid() == 0; // permissions do not bind root

    struct Case
    {
        const char *name;
        QString file;
        const char *says;
        bool needsPermissions;
    };
    const Case cases[] = {
        {"folder under a plain file", path("plain-file/tallyglass/history.sqlite"),
         "its folder cannot be created", false},
        {"folder that takes no files", QStringLiteral("/proc/self/tallyglass-history.sqlite"),
         "cannot be opened", false},
        {"read-only folder", path("readonly/history.sqlite"), "cannot be opened", true},
        {"read-only file", readOnlyFile, "the file is read-only", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && root)
            continue;
        // For paths where no file exists, before holds whatever fileBytes gives for a missing
        // file, so a file created by the failed open would still show as a difference.
        const QByteArray before = fileBytes(c.file);
        HistoryStore store;
        EXPECT_FALSE(store.open(c.file));
        EXPECT_EQ(store.error().kind, HistoryError::CannotOpen) << store.error().message.toStdString();
        EXPECT_TRUE(store.error().message.contains(QString::fromUtf8(c.says)))
            << store.error().message.toStdString();
        EXPECT_EQ(fileBytes(c.file), before);
    }
    ::chmod(QFile::encodeName(path("readonly")).constData(), 0755);
}

// Another program holds the write lock beyond the busy time-out: the page is not written, the
// service says so once and records nothing more; the file keeps what it had.
TEST_F(BadDatabaseTest, ALockHeldByAnotherProgramSwitchesTheServiceOff)
{
    const QString file = path("locked.sqlite");
    validHistory(file);
    QProcess holder;
    // The lock is held for 3000 ms while the service waits only 200 ms, so the service's first
    // write must fail.
    holder.start(QStringLiteral(TALLYGLASS_HISTORY_PROBE),
                 {QStringLiteral("lock"), file, QStringLiteral("3000")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    {
        HistoryStore::Options options;
        options.busyTimeoutMs = 200;
        HistoryService service(file, options);
        FailureLog failed(service);
        service.startRun({day(9), QStringLiteral("amazon.com"), QStringLiteral("Best Sellers")});
        service.recordPage(page(booksLink, 1, {{1, "NEW"}}));
        // The second page and the finish come after the failure; they must add no second message.
        service.recordPage(page(booksLink, 2, {{21, "NEW2"}}));
        service.finishRun(RunEnd::Done, day(9));
        // waitForIdle lets the queued work finish; processEvents then delivers the queued failed
        // signals to the log.
        service.waitForIdle();
        QCoreApplication::processEvents();
        ASSERT_EQ(failed.messages.size(), 1);
        EXPECT_TRUE(failed.messages[0].contains(QStringLiteral("is locked by another program")));
        EXPECT_TRUE(service.isOff());

        // Questions are answered with the same sentence.
        QObject context;
        QString answer;
        bool answered = false;
        // Once the service is off, a question gets no value and the error text it carries must be
        // the very sentence sent as the failure.
        service.lastRun(&context, [&](const std::optional<LastRun> &value, const QString &error) {
            answered = !value;
            answer = error;
        });
        service.waitForIdle();
        QCoreApplication::processEvents();
        EXPECT_TRUE(answered);
        EXPECT_EQ(answer, failed.messages[0]);
    }
    ASSERT_TRUE(holder.waitForFinished(10000));
    HistoryStore store;
    ASSERT_TRUE(store.open(file));
    // After the holder exits, the file still holds only the three earlier runs and nothing of
    // product NEW.
    EXPECT_EQ(store.runs()->size(), 3u);
    EXPECT_TRUE(store.productHistory(QStringLiteral("NEW"))->empty());
}

// The disk fills up in the middle of a run: the page being written is not kept, the pages
// before it are, and the file is whole afterwards.
TEST_F(BadDatabaseTest, AFullDiskKeepsWhatWasWrittenBefore)
{
    FullDiskVfs::install();
    const QString file = path("full.sqlite");
    HistoryStore::Options options;
    options.vfs = FullDiskVfs::name;
    {
        HistoryService service(file, options);
        FailureLog failed(service);
        service.startRun({day(0), QStringLiteral("amazon.com"), QStringLiteral("Best Sellers")});
        service.recordPage(page(booksLink, 1, {{1, "A"}, {2, "B"}}));
        // Waiting here lets page 1 be written while the disk still works, before full is set.
        service.waitForIdle();
        FullDiskVfs::full = true;
        service.recordPage(page(booksLink, 2, {{21, "C"}}));
        service.recordPage(page(booksLink, 3, {{41, "D"}}));
        service.finishRun(RunEnd::Done, day(0));
        service.waitForIdle();
        // Reset before the service is destroyed at the end of the block, so that closing and any
        // later opens write normally.
        FullDiskVfs::full = false;
        QCoreApplication::processEvents();
        ASSERT_EQ(failed.messages.size(), 1);
        EXPECT_TRUE(failed.messages[0].contains(QStringLiteral("is full")))
            << failed.messages[0].toStdString();
    }
    HistoryStore store;
    ASSERT_TRUE(store.open(file)) << store.error().message.toStdString();
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1u);
    // Only page 1's two rows survive; pages 2 and 3 were written while the disk was full.
    EXPECT_EQ(runs->front().rows, 2);
    // The run has no end, since finishRun also came after the failure.
    EXPECT_FALSE(runs->front().end);
    // The integrity check yields a single "ok" row only when it finds no damage, so a count of 1
    // shows the file is whole.
    EXPECT_EQ(sqlNumber(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}
