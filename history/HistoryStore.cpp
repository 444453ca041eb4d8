/*
 * Keeps the run history in an SQLite file. `open` checks the file's header, then its application
 * id, version and tables, and only then switches it to a write-ahead log and migrates it step by
 * step. The recording calls write runs, their categories and product rows, one transaction per
 * page. The queries read run summaries, the last run, the changes between a category's two latest
 * runs and a product's ranks over time, with categories matched through the `category_node` SQL
 * function registered at open. Every method records an error kind and a user sentence in `m_error`
 * when it fails, and most clear it when they succeed.
 */
#include "HistoryStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace tallyglass {

namespace {

// Each step takes the schema from the version of its index to the next. A new file runs them
// all; an older one the steps it lacks. Never change a step once released: add one.
const char *const migrationSteps[] = {
    // 0 → 1: runs, their categories and the product rows.
    "CREATE TABLE runs ("
    "  id INTEGER PRIMARY KEY,"
    "  started INTEGER NOT NULL," // milliseconds since 1970, UTC
    "  ended INTEGER,"            // none while running or after a crash
    "  site TEXT NOT NULL,"
    "  list TEXT NOT NULL,"
    "  outcome TEXT"              // done, aborted, errors; none with ended
    ");"
    "CREATE TABLE categories ("
    "  id INTEGER PRIMARY KEY,"
    "  run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    "  link TEXT NOT NULL,"
    "  caption TEXT NOT NULL,"
    "  UNIQUE (run_id, link)"
    ");"
    "CREATE TABLE products ("
    "  id INTEGER PRIMARY KEY,"
    "  category_id INTEGER NOT NULL REFERENCES categories(id) ON DELETE CASCADE,"
    "  page INTEGER NOT NULL,"
    "  rank INTEGER NOT NULL,"
    "  product_id TEXT NOT NULL,"
    "  title TEXT NOT NULL,"
    "  days TEXT NOT NULL,"
    "  list_price TEXT NOT NULL,"
    "  sale_price TEXT NOT NULL,"
    "  savings TEXT NOT NULL,"
    "  savings_percent TEXT NOT NULL,"
    "  comm TEXT NOT NULL,"
    "  rating TEXT NOT NULL,"
    "  reviews TEXT NOT NULL"
    ");"
    "CREATE INDEX products_by_category ON products(category_id);"
    "PRAGMA application_id = 1413958728;", // applicationId
    // 1 → 2: a category's runs found by link, a product's rows by its ID and runs by their
    // start, so that the changes, a product's history and pruning stay lookups as the history
    // grows.
    "CREATE INDEX categories_by_link ON categories(link, run_id);"
    "CREATE INDEX products_by_product ON products(product_id);"
    "CREATE INDEX runs_by_start ON runs(started);",
};
// Ties the number of migration steps to the schema version, so adding a step without raising the
// version, or the reverse, does not compile.
static_assert(std::size(migrationSteps) == HistoryStore::schemaVersion);
static_assert(HistoryStore::applicationId == 1413958728);

// A prepared statement; values are bound, never written into the SQL.
class Statement
{
public:
    // A failed prepare is kept in `m_rc` rather than thrown; every caller checks `prepared()`
    // before binding, and finalizing a null statement does nothing.
    Statement(sqlite3 *db, const char *sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // SQLITE_OK once prepared, else the error.
    int prepared() const { return m_rc; }

    void bind(int index, const QString &text)
    {
        // Never a null pointer: an empty text is stored as empty, not as NULL.
        const void *data = text.isNull() ? static_cast<const void *>(u"")
                                         : static_cast<const void *>(text.utf16());
        // The length is given in bytes, two per UTF-16 code unit. SQLITE_TRANSIENT makes SQLite
        // copy the text, so the QString may go away before the step.
        sqlite3_bind_text16(m_stmt, index, data, int(text.size() * 2), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, int value) { sqlite3_bind_int(m_stmt, index, value); }
    void bindNull(int index) { sqlite3_bind_null(m_stmt, index); }

    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() { return sqlite3_step(m_stmt); }
    // Clearing the bindings as well makes a reused statement start with every parameter NULL, so
    // no value from the previous row carries over.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    QString text(int col) const
    {
        // The byte count is read after the text pointer, as SQLite requires, and halved to get
        // UTF-16 code units. A NULL column gives a null QString.
        const void *p = sqlite3_column_text16(m_stmt, col);
        const int bytes = sqlite3_column_bytes16(m_stmt, col);
        return p ? QString::fromUtf16(static_cast<const char16_t *>(p), bytes / 2) : QString();
    }
    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    int integer(int col) const { return sqlite3_column_int(m_stmt, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Reads `size` bytes from `at`, most significant first; for example, bytes 0x10 0x00 give 4096.
quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString messageFor(HistoryError::Kind kind, const QString &path, const QString &detail)
{
    const QString file = nativePath(path);
    switch (kind) {
    case HistoryError::None:
        return {};
    case HistoryError::CannotOpen:
        return QStringLiteral("The run history \"%1\" cannot be opened: %2.").arg(file, detail);
    case HistoryError::NotADatabase:
        return QStringLiteral("The file \"%1\" is not a Tallyglass run history; it was left as it is.")
            .arg(file);
    case HistoryError::Truncated:
        return QStringLiteral("The run history \"%1\" is cut short; it was left as it is.").arg(file);
    case HistoryError::Corrupt:
        return QStringLiteral("The run history \"%1\" is damaged (%2); it was left as it is.")
            .arg(file, detail);
    case HistoryError::NewerVersion:
        return QStringLiteral("The run history \"%1\" was written by a newer version of Tallyglass "
                              "(history version %2; this version reads up to %3); it was left as "
                              "it is.")
            .arg(file, detail)
            .arg(HistoryStore::schemaVersion);
    case HistoryError::Locked:
        return QStringLiteral("The run history \"%1\" is locked by another program.").arg(file);
    case HistoryError::DiskFull:
        return QStringLiteral("The disk that holds the run history \"%1\" is full.").arg(file);
    case HistoryError::Failed:
        return QStringLiteral("The run history \"%1\" could not be used: %2.").arg(file, detail);
    }
    return {};
}

HistoryError::Kind kindOfCode(int code)
{
    // Connections are opened with extended result codes, so the low byte carries the primary code
    // (a busy snapshot reads as SQLITE_BUSY). Only the short read is matched as a whole extended
    // code.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HistoryError::Locked;
    case SQLITE_FULL:
        return HistoryError::DiskFull;
    case SQLITE_CORRUPT:
        return HistoryError::Corrupt;
    case SQLITE_NOTADB:
        return HistoryError::NotADatabase;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return HistoryError::CannotOpen;
    default:
        return code == SQLITE_IOERR_SHORT_READ ? HistoryError::Truncated : HistoryError::Failed;
    }
}

void bindRow(Statement &insert, qint64 categoryId, int page, const StoredRow &row)
{
    // The parameter numbers follow the column order of the product insert in insertPage.
    insert.bind(1, categoryId);
    insert.bind(2, page);
    insert.bind(3, row.rank);
    insert.bind(4, row.productId);
    insert.bind(5, row.title);
    insert.bind(6, row.days);
    insert.bind(7, row.listPrice);
    insert.bind(8, row.salePrice);
    insert.bind(9, row.savings);
    insert.bind(10, row.savingsPercent);
    insert.bind(11, row.comm);
    insert.bind(12, row.rating);
    insert.bind(13, row.reviews);
}

// Column numbers follow `summaryColumns`. A NULL outcome reads as a null text, which matches no
// word and leaves `end` empty.
RunSummary readSummary(const Statement &s)
{
    RunSummary r;
    r.id = s.int64(0);
    r.started = fromMs(s.int64(1));
    if (!s.isNull(2))
        r.ended = fromMs(s.int64(2));
    r.site = s.text(3);
    r.list = s.text(4);
    r.end = runEndFromWord(s.text(5));
    r.categories = s.integer(6);
    r.rows = s.integer(7);
    return r;
}

// Ends with a space so that callers can append a WHERE or ORDER BY clause directly.
constexpr const char *summaryColumns =
    "SELECT r.id, r.started, r.ended, r.site, r.list, r.outcome,"
    " (SELECT count(*) FROM categories c WHERE c.run_id = r.id),"
    " (SELECT count(*) FROM categories c JOIN products p ON p.category_id = c.id"
    "  WHERE c.run_id = r.id)"
    " FROM runs r ";

} // namespace

// Reduces a category link to the path after its last list word, stopping at a "ref=" segment and
// ignoring letter case. For example, "/gp/bestsellers/Electronics/123/ref=x" gives segments gp,
// bestsellers, electronics and 123, and the node "electronics/123". A link with no list word keeps
// its whole path.
QString categoryNode(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    QString path = url.isValid() && !url.scheme().isEmpty() ? url.path() : link.trimmed();
    // Without a scheme the text may still carry its query or fragment.
    path = path.section(u'?', 0, 0).section(u'#', 0, 0);
    static const QStringList listParts{
        QStringLiteral("zgbs"),           QStringLiteral("bestsellers"),
        QStringLiteral("best-sellers"),   QStringLiteral("new-releases"),
        QStringLiteral("top-rated"),      QStringLiteral("movers-and-shakers"),
        QStringLiteral("most-wished-for"), QStringLiteral("most-gifted"),
    };
    QStringList segments;
    for (const QString &segment : path.toLower().split(u'/', Qt::SkipEmptyParts)) {
        if (segment.startsWith(u"ref="))
            break;
        segments << segment;
    }
    qsizetype start = 0;
    // The last list word wins, so a path that names two of them keeps only what follows the
    // second.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (listParts.contains(segments[i]))
            start = i + 1;
    }
    return segments.mid(start).join(u'/');
}

namespace {

void categoryNodeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // A NULL argument is read as empty text, and the result is copied by SQLite before `node` goes
    // away.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray node =
        categoryNode(QString::fromUtf8(text ? text : "", sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(context, node.constData(), int(node.size()), SQLITE_TRANSIENT);
}

} // namespace

QString runEndWord(RunEnd end)
{
    switch (end) {
    case RunEnd::Done: return QStringLiteral("done");
    case RunEnd::Aborted: return QStringLiteral("aborted");
    case RunEnd::WithErrors: return QStringLiteral("errors");
    }
    return {};
}

// The inverse of runEndWord; an unknown word or a null text gives no value.
std::optional<RunEnd> runEndFromWord(const QString &word)
{
    for (RunEnd end : {RunEnd::Done, RunEnd::Aborted, RunEnd::WithErrors}) {
        if (word == runEndWord(end))
            return end;
    }
    return std::nullopt;
}

QString changeWord(ProductChange::Kind kind)
{
    switch (kind) {
    case ProductChange::New: return QStringLiteral("new");
    case ProductChange::Up: return QStringLiteral("up");
    case ProductChange::Down: return QStringLiteral("down");
    case ProductChange::Same: return QStringLiteral("same");
    case ProductChange::Gone: return QStringLiteral("gone");
    }
    return {};
}

HistoryStore::~HistoryStore()
{
    close();
}

QString HistoryStore::defaultPath()
{
    // A relative or unset XDG_DATA_HOME falls back to ~/.local/share, as the XDG base directory
    // rules ask.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/tallyglass/history.sqlite");
}

void HistoryStore::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    // Clearing the handle makes a second close, and the close in the destructor, do nothing.
    m_db = nullptr;
}

bool HistoryStore::fail(HistoryError::Kind kind, const QString &detail)
{
    // Always returns false, so that callers can write `return fail(...)`.
    m_error.kind = kind;
    m_error.message = messageFor(kind, m_path, detail);
    return false;
}

bool HistoryStore::failSql(int code)
{
    // The connection's message is more specific; without a connection, only the generic text of
    // the code is available.
    QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                          : QString::fromUtf8(sqlite3_errstr(code));
    return fail(kindOfCode(code), detail);
}

std::nullopt_t HistoryStore::sqlFailure(int code)
{
    failSql(code);
    return std::nullopt;
}

bool HistoryStore::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || failSql(rc);
}

// Runs `body` between BEGIN IMMEDIATE and COMMIT and rolls back on any failure. The error reported
// afterwards is the one from the body or from COMMIT, kept across the rollback.
template <typename Fn>
bool HistoryStore::inTransaction(Fn &&body)
{
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here,
    // under the busy time-out, and never half-way through.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    if (body() && exec("COMMIT"))
        return true;
    const HistoryError first = m_error;
    // SQLite may have rolled back by itself already (a full disk, for one).
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_error = first;
    return false;
}

// Judges the raw file before SQLite touches it, so that a damaged or foreign file is refused
// rather than changed.
bool HistoryStore::checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(HistoryError::CannotOpen, file.errorString());
    const qint64 size = file.size();
    if (size == 0)
        return true; // an empty file is an empty database to SQLite; nothing to lose
    const QByteArray header = file.read(100);
    static const QByteArray magic("SQLite format 3\0", 16);
    // A short file that is a prefix of the magic string is a cut-short database: 10 bytes of
    // "SQLite for" give Truncated, while 10 other bytes give NotADatabase.
    if (header.size() < magic.size())
        return fail(magic.startsWith(header) ? HistoryError::Truncated : HistoryError::NotADatabase);
    if (!header.startsWith(magic))
        return fail(HistoryError::NotADatabase);
    if (header.size() < 100)
        return fail(HistoryError::Truncated);

    // With a write-ahead log or a rollback journal beside it, the file alone may legitimately
    // be shorter than its header says until SQLite has replayed them.
    for (const char *suffix : {"-wal", "-journal"}) {
        if (QFileInfo(path + QString::fromLatin1(suffix)).size() > 0)
            return true;
    }
    // The page size is two bytes at offset 16, with the value 1 standing for 65536; a power of two
    // passes the check below, for example 4096 & 4095 == 0.
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return fail(HistoryError::Corrupt, QStringLiteral("bad page size"));
    // The page count at offset 28 is only trusted when the version-valid-for number at 92 equals
    // the change counter at 24, as the SQLite file format defines.
    const quint32 changeCounter = bigEndian(header, 24, 4);
    const quint32 pages = bigEndian(header, 28, 4);
    const quint32 validFor = bigEndian(header, 92, 4);
    if (size % pageSize != 0)
        return fail(HistoryError::Truncated);
    // With 4096-byte pages and a count of 10, a 36864-byte file passes the size-multiple check but
    // is 4096 bytes short, so it is reported as Truncated.
    if (pages > 0 && changeCounter == validFor && qint64(pages) * pageSize > size)
        return fail(HistoryError::Truncated);
    return true;
}

bool HistoryStore::open(const QString &path, const Options &options)
{
    close();
    m_error = {};
    m_path = path;
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile())
            return fail(HistoryError::CannotOpen, QStringLiteral("it is not a file"));
        if (!checkHeader(path))
            return false;
    } else {
        // A missing file without `create` gives false with `m_error` cleared; HistoryService reads
        // this as no history yet rather than as a failure.
        if (!options.create)
            return false;
        if (!QDir().mkpath(info.absolutePath()))
            return fail(HistoryError::CannotOpen, QStringLiteral("its folder cannot be created"));
    }

    // Taken before opening, to tell a log this connection makes from one that already held data.
    const bool walBefore = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    // NOMUTEX because one thread uses the connection; EXRESCODE supplies the extended codes that
    // kindOfCode reads.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (options.create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags,
                                   options.vfs.isEmpty() ? nullptr : options.vfs.constData());
    // The handle is kept even on failure so that failSql can read the connection's message before
    // it is closed.
    m_db = db;
    if (rc != SQLITE_OK) {
        failSql(rc);
        close();
        return false;
    }
    // A file that is refused must leave exactly as it came: no checkpoint on closing it.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The file is outside input: nothing in it may change how SQLite itself behaves.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    // Categories are compared by their node; the function is for this program's own
    // statements only, never for anything the file's schema might name.
    sqlite3_create_function(m_db, "category_node", 1,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                            &categoryNodeFunction, nullptr, nullptr);
    // A file that opens read-only could not be recorded into, so it is refused before any check
    // writes anything.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        fail(HistoryError::CannotOpen, QStringLiteral("the file is read-only"));
        close();
        return false;
    }
    if (!initialiseOrCheck(options.busyTimeoutMs)) {
        // Reading a file in WAL mode made a log and its index beside it. An empty log changes
        // nothing when it is folded in, and SQLite then removes both, unless another connection
        // still uses them; a log that was there before keeps what it holds.
        if (!walBefore)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        close();
        return false;
    }
    // An accepted file gets its normal checkpoint on close back.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
}

// Each expected table's column names must match exactly: a missing table yields no columns and an
// extra or missing column gives NotADatabase. Tables beyond these three are not looked at.
bool HistoryStore::schemaIsOurs()
{
    // The tables and columns every version so far has; indexes come and go with migrations.
    struct Table
    {
        const char *name;
        std::vector<const char *> columns;
    };
    const Table expected[] = {
        {"runs", {"id", "started", "ended", "site", "list", "outcome"}},
        {"categories", {"id", "run_id", "link", "caption"}},
        {"products",
         {"id", "category_id", "page", "rank", "product_id", "title", "days", "list_price",
          "sale_price", "savings", "savings_percent", "comm", "rating", "reviews"}},
    };
    Statement s(m_db, "SELECT p.name FROM pragma_table_info(?1) AS p");
    if (s.prepared() != SQLITE_OK)
        return failSql(s.prepared());
    for (const Table &table : expected) {
        s.bind(1, QString::fromLatin1(table.name));
        QSet<QString> columns;
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW)
            columns.insert(s.text(0));
        if (rc != SQLITE_DONE)
            return failSql(rc);
        // The one statement is reused for each table, with the binding cleared between them.
        s.reset();
        QSet<QString> expectedColumns;
        for (const char *c : table.columns)
            expectedColumns.insert(QString::fromLatin1(c));
        if (columns != expectedColumns)
            return fail(HistoryError::NotADatabase);
    }
    return true;
}

bool HistoryStore::switchToWal(int busyTimeoutMs)
{
    // SQLite gives up at once, without its busy handler, when another connection holds the
    // write lock of a rollback-journal file; wait for it here, as long as for any other lock.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Statement wal(m_db, "PRAGMA journal_mode = WAL");
        if (wal.prepared() != SQLITE_OK)
            return failSql(wal.prepared());
        const int rc = wal.step();
        if (rc == SQLITE_ROW) {
            if (wal.text(0) != u"wal")
                return fail(HistoryError::CannotOpen,
                            QStringLiteral("the write-ahead log cannot be used"));
            return true;
        }
        // Any error other than busy, or a busy that lasts as long as the time-out, ends the wait.
        // Each sleep lasts at most 10 ms and never past the deadline: with 5000 ms allowed and
        // 4995 ms gone, it sleeps 5 ms.
        if ((rc & 0xFF) != SQLITE_BUSY || waited.elapsed() >= busyTimeoutMs)
            return failSql(rc);
        QThread::msleep(ulong(std::clamp<qint64>(busyTimeoutMs - waited.elapsed(), 1, 10)));
    }
}

// A brand-new or empty file reads as id 0, version 0 and no objects; it is treated as empty and
// migrated from version 0, whose first step sets the application id.
bool HistoryStore::initialiseOrCheck(int busyTimeoutMs)
{
    // Look before writing anything: the file may belong to someone else.
    int appId = 0;
    int version = 0;
    int objects = 0;
    {
        Statement s(m_db, "SELECT (SELECT application_id FROM pragma_application_id),"
                          " (SELECT user_version FROM pragma_user_version),"
                          " (SELECT count(*) FROM sqlite_schema)");
        if (s.prepared() != SQLITE_OK)
            return failSql(s.prepared());
        const int rc = s.step();
        if (rc != SQLITE_ROW)
            return failSql(rc);
        appId = s.integer(0);
        version = s.integer(1);
        objects = s.integer(2);
    }
    const bool empty = appId == 0 && version == 0 && objects == 0;
    if (!empty) {
        // Anything else must carry our id and a version from 1 up to ours. A file with our id and
        // version 0 counts as damaged, and a foreign file without our id is not ours.
        if (appId != applicationId)
            return fail(HistoryError::NotADatabase);
        if (version > schemaVersion)
            return fail(HistoryError::NewerVersion, QString::number(version));
        if (version < 1)
            return fail(HistoryError::Corrupt, QStringLiteral("no schema version"));
        // Our id and a version of ours, yet other tables: someone else's file all the same.
        if (!schemaIsOurs())
            return false;
    }

    // Only now is the file changed.
    if (!switchToWal(busyTimeoutMs))
        return false;
    // NORMAL is safe with a write-ahead log: a crash loses no committed page, and a power cut at
    // most the last ones, never the file.
    if (!exec("PRAGMA synchronous = NORMAL") || !exec("PRAGMA foreign_keys = ON"))
        return false;
    return version == schemaVersion || migrate(version);
}

// Each step has its own immediate transaction, so an interrupted migration leaves the file at the
// last completed version. For example, from version 1 only the index step runs, and the version
// then becomes 2.
bool HistoryStore::migrate(int fromVersion)
{
    for (int step = fromVersion; step < schemaVersion; ++step) {
        const bool ok = inTransaction([&] {
            // Another program may have migrated the file while this one waited for the lock.
            Statement s(m_db, "PRAGMA user_version");
            if (s.prepared() != SQLITE_OK || s.step() != SQLITE_ROW)
                return failSql(sqlite3_errcode(m_db));
            const int current = s.integer(0);
            // The number read under the write lock is what decides: a step that is already applied
            // is skipped without error.
            if (current > step)
                return true;
            if (!exec(migrationSteps[step]))
                return false;
            // The version is a number of this program, not outside text.
            const QByteArray bump = "PRAGMA user_version = " + QByteArray::number(step + 1);
            return exec(bump.constData());
        });
        if (!ok)
            return false;
    }
    return true;
}

// Called inside the callers' transactions. The upsert returns the category's id whether the row
// was new or already there, so the pages of one category in one run share a row.
bool HistoryStore::insertPage(qint64 runId, const PageRecord &page)
{
    qint64 categoryId = 0;
    {
        // A pasted link's caption comes from the pages themselves: keep the first one found.
        Statement s(m_db, "INSERT INTO categories (run_id, link, caption) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT (run_id, link) DO UPDATE SET caption ="
                          "  CASE WHEN caption = '' THEN excluded.caption ELSE caption END"
                          " RETURNING id");
        if (s.prepared() != SQLITE_OK)
            return failSql(s.prepared());
        s.bind(1, runId);
        s.bind(2, page.categoryLink);
        s.bind(3, page.categoryCaption);
        const int rc = s.step();
        if (rc != SQLITE_ROW)
            return failSql(rc);
        categoryId = s.int64(0);
        // Stepping to DONE completes the statement, so the row it returned is fully written before
        // the products go in.
        if (const int done = s.step(); done != SQLITE_DONE)
            return failSql(done);
    }
    Statement insert(m_db, "INSERT INTO products (category_id, page, rank, product_id, title, days,"
                           " list_price, sale_price, savings, savings_percent, comm, rating, reviews)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (insert.prepared() != SQLITE_OK)
        return failSql(insert.prepared());
    for (const StoredRow &row : page.rows) {
        bindRow(insert, categoryId, page.page, row);
        if (const int rc = insert.step(); rc != SQLITE_DONE)
            return failSql(rc);
        insert.reset();
    }
    return true;
}

// The run row and its first page share one transaction, so a first page that fails leaves no run
// behind. `ended` and `outcome` stay NULL until finishRun.
std::optional<qint64> HistoryStore::recordFirstPage(const RunStart &run, const PageRecord &page)
{
    qint64 runId = 0;
    const bool ok = inTransaction([&] {
        Statement s(m_db, "INSERT INTO runs (started, site, list) VALUES (?1, ?2, ?3)");
        if (s.prepared() != SQLITE_OK)
            return failSql(s.prepared());
        s.bind(1, run.started.toMSecsSinceEpoch());
        s.bind(2, run.site);
        s.bind(3, run.list);
        if (const int rc = s.step(); rc != SQLITE_DONE)
            return failSql(rc);
        runId = sqlite3_last_insert_rowid(m_db);
        return insertPage(runId, page);
    });
    if (!ok)
        return std::nullopt;
    m_error = {};
    return runId;
}

bool HistoryStore::recordPage(qint64 runId, const PageRecord &page)
{
    if (!inTransaction([&] { return insertPage(runId, page); }))
        return false;
    m_error = {};
    return true;
}

// A single UPDATE in autocommit mode; an id that matches no run changes nothing and still counts
// as a success.
bool HistoryStore::finishRun(qint64 runId, RunEnd end, const QDateTime &ended)
{
    Statement s(m_db, "UPDATE runs SET ended = ?1, outcome = ?2 WHERE id = ?3");
    if (s.prepared() != SQLITE_OK)
        return failSql(s.prepared());
    s.bind(1, ended.toMSecsSinceEpoch());
    s.bind(2, runEndWord(end));
    s.bind(3, runId);
    if (const int rc = s.step(); rc != SQLITE_DONE)
        return failSql(rc);
    m_error = {};
    return true;
}

std::optional<std::vector<RunSummary>> HistoryStore::runs()
{
    const QByteArray sql = QByteArray(summaryColumns) + "ORDER BY r.id";
    Statement s(m_db, sql.constData());
    if (s.prepared() != SQLITE_OK)
        return sqlFailure(s.prepared());
    std::vector<RunSummary> result;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        result.push_back(readSummary(s));
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    m_error = {};
    return result;
}

// Skips runs that recorded no category. With no such run, the answer is a LastRun with no run and
// no categories, not an error.
std::optional<LastRun> HistoryStore::lastRun()
{
    LastRun last;
    {
        const QByteArray sql = QByteArray(summaryColumns)
                               + "WHERE EXISTS (SELECT 1 FROM categories c WHERE c.run_id = r.id)"
                                 " ORDER BY r.id DESC LIMIT 1";
        Statement s(m_db, sql.constData());
        if (s.prepared() != SQLITE_OK)
            return sqlFailure(s.prepared());
        const int rc = s.step();
        if (rc == SQLITE_ROW)
            last.run = readSummary(s);
        else if (rc != SQLITE_DONE)
            return sqlFailure(rc);
    }
    if (last.run) {
        Statement s(m_db, "SELECT caption, link FROM categories WHERE run_id = ?1 ORDER BY id");
        if (s.prepared() != SQLITE_OK)
            return sqlFailure(s.prepared());
        s.bind(1, last.run->id);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            last.categories.push_back({s.text(0), s.text(1)});
        if (rc != SQLITE_DONE)
            return sqlFailure(rc);
    }
    m_error = {};
    return last;
}

// Leaves `m_error` alone on success; changes clears it once all its reads have succeeded.
std::optional<std::vector<HistoryStore::RecordedCategory>> HistoryStore::categoryIds(const CategoryKey &key,
                                                                                    int limit)
{
    // Newest first in the order the runs were recorded; the node is worked out for each
    // category row, a few thousand in a year of daily runs of every category. A category
    // recorded without a single row (its pages failed) says nothing about the list.
    Statement s(m_db, "SELECT c.id, r.started FROM categories c JOIN runs r ON r.id = c.run_id"
                      " WHERE category_node(c.link) = category_node(?1) AND r.site = ?2"
                      "  AND r.list = ?3"
                      "  AND EXISTS (SELECT 1 FROM products p WHERE p.category_id = c.id)"
                      " ORDER BY c.run_id DESC LIMIT ?4");
    if (s.prepared() != SQLITE_OK)
        return sqlFailure(s.prepared());
    s.bind(1, key.link);
    s.bind(2, key.site);
    s.bind(3, key.list);
    s.bind(4, limit);
    std::vector<RecordedCategory> ids;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        ids.push_back({s.int64(0), fromMs(s.int64(1))});
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    return ids;
}

// Like categoryIds, this clears no error; its caller does.
std::optional<std::vector<RankedProduct>> HistoryStore::rankedProducts(qint64 categoryId)
{
    // A product listed twice in one run (pages that shifted while they were read) counts at its
    // best rank; SQLite takes the title from that same row.
    Statement s(m_db, "SELECT product_id, min(rank), title FROM products WHERE category_id = ?1"
                      " GROUP BY product_id");
    if (s.prepared() != SQLITE_OK)
        return sqlFailure(s.prepared());
    s.bind(1, categoryId);
    std::vector<RankedProduct> products;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        products.push_back({s.text(0), s.integer(1), s.text(2)});
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    return products;
}

// A deferred BEGIN: both reads see one snapshot of the file. With no recorded run the changes are
// empty, and with one run every product comes out as New, since it is compared with an empty list.
// The COMMIT only ends the read, so its result is not checked.
std::optional<CategoryChanges> HistoryStore::changes(const CategoryKey &key)
{
    // Both runs are read in one transaction, so a run recorded meanwhile cannot slip between.
    if (!exec("BEGIN"))
        return std::nullopt;
    auto read = [&]() -> std::optional<CategoryChanges> {
        const auto ids = categoryIds(key, 2);
        if (!ids)
            return std::nullopt;
        CategoryChanges result;
        if (ids->empty())
            return result;
        std::vector<std::vector<RankedProduct>> rankings;
        for (const RecordedCategory &c : *ids) {
            auto products = rankedProducts(c.id);
            if (!products)
                return std::nullopt;
            rankings.push_back(std::move(*products));
        }
        // `ids` is newest first: entry 0 is the current run and entry 1 the one before.
        result.now = (*ids)[0].started;
        if (ids->size() > 1)
            result.before = (*ids)[1].started;
        result.changes = compareRankings(rankings.size() > 1 ? rankings[1]
                                                              : std::vector<RankedProduct>(),
                                         rankings[0]);
        return result;
    };
    auto result = read();
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (result)
        m_error = {};
    return result;
}

std::optional<std::vector<RankPoint>> HistoryStore::rankHistory(const CategoryKey &key,
                                                                const QString &productId)
{
    // One point per recorded category row, that is per run, holding the product's best rank in it,
    // oldest first and with equal starts ordered by run id.
    Statement s(m_db, "SELECT r.id, r.started, min(p.rank) FROM products p"
                      " JOIN categories c ON c.id = p.category_id"
                      " JOIN runs r ON r.id = c.run_id"
                      " WHERE p.product_id = ?1 AND category_node(c.link) = category_node(?2)"
                      "  AND r.site = ?3 AND r.list = ?4"
                      " GROUP BY c.id ORDER BY r.started, r.id");
    if (s.prepared() != SQLITE_OK)
        return sqlFailure(s.prepared());
    s.bind(1, productId);
    s.bind(2, key.link);
    s.bind(3, key.site);
    s.bind(4, key.list);
    std::vector<RankPoint> points;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        points.push_back({s.int64(0), fromMs(s.int64(1)), s.integer(2)});
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    m_error = {};
    return points;
}

std::optional<std::vector<ProductAppearance>> HistoryStore::productHistory(const QString &productId)
{
    // Unlike rankHistory, this spans every site, list and category in which the product appears.
    Statement s(m_db, "SELECT r.id, r.started, r.site, r.list, c.caption, min(p.rank)"
                      " FROM products p"
                      " JOIN categories c ON c.id = p.category_id"
                      " JOIN runs r ON r.id = c.run_id"
                      " WHERE p.product_id = ?1"
                      " GROUP BY c.id ORDER BY r.id, c.id");
    if (s.prepared() != SQLITE_OK)
        return sqlFailure(s.prepared());
    s.bind(1, productId);
    std::vector<ProductAppearance> result;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        result.push_back({s.int64(0), fromMs(s.int64(1)), s.text(2), s.text(3), s.text(4),
                          s.integer(5)});
    if (rc != SQLITE_DONE)
        return sqlFailure(rc);
    m_error = {};
    return result;
}

std::optional<int> HistoryStore::prune(const QDateTime &before)
{
    int deleted = 0;
    // The categories and product rows go too, through ON DELETE CASCADE, which works because open
    // turns on foreign_keys; `deleted` counts the runs only.
    const bool ok = inTransaction([&] {
        Statement s(m_db, "DELETE FROM runs WHERE started < ?1");
        if (s.prepared() != SQLITE_OK)
            return failSql(s.prepared());
        s.bind(1, before.toMSecsSinceEpoch());
        if (const int rc = s.step(); rc != SQLITE_DONE)
            return failSql(rc);
        deleted = sqlite3_changes(m_db); // the runs; their categories and rows go with them
        return true;
    });
    if (!ok)
        return std::nullopt;
    m_error = {};
    return deleted;
}

// Lists every current product in rank order (ties by ID), each New, Up, Down or Same against its
// earlier rank, and then the products that vanished as Gone, in their earlier rank order. Up means
// a smaller rank number: rank 5 before and 3 now is Up. Pointers into both vectors are kept, so
// the inputs must outlive the call.
std::vector<ProductChange> compareRankings(const std::vector<RankedProduct> &before,
                                           const std::vector<RankedProduct> &now)
{
    auto byRank = [](const RankedProduct *a, const RankedProduct *b) {
        return a->rank != b->rank ? a->rank < b->rank : a->productId < b->productId;
    };
    auto sorted = [&](const std::vector<RankedProduct> &products) {
        std::vector<const RankedProduct *> order;
        order.reserve(products.size());
        for (const RankedProduct &p : products)
            order.push_back(&p);
        std::sort(order.begin(), order.end(), byRank);
        return order;
    };

    QHash<QString, const RankedProduct *> earlier;
    earlier.reserve(qsizetype(before.size()));
    for (const RankedProduct &p : before)
        earlier.insert(p.productId, &p);

    std::vector<ProductChange> changes;
    changes.reserve(now.size() + before.size());
    QSet<QString> present;
    for (const RankedProduct *p : sorted(now)) {
        present.insert(p->productId);
        ProductChange c;
        c.rankNow = p->rank;
        c.productId = p->productId;
        c.title = p->title;
        if (const RankedProduct *old = earlier.value(p->productId)) {
            c.rankBefore = old->rank;
            c.kind = p->rank < old->rank   ? ProductChange::Up
                     : p->rank > old->rank ? ProductChange::Down
                                           : ProductChange::Same;
        } else {
            c.kind = ProductChange::New;
        }
        changes.push_back(std::move(c));
    }
    for (const RankedProduct *p : sorted(before)) {
        if (present.contains(p->productId))
            continue;
        ProductChange c;
        c.kind = ProductChange::Gone;
        c.rankBefore = p->rank;
        c.productId = p->productId;
        c.title = p->title;
        changes.push_back(std::move(c));
    }
    return changes;
}

} // namespace tallyglass
