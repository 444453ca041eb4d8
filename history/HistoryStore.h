#pragma once

// The run history: every analysis run, its categories and the product rows it read, kept in an
// SQLite database so that later runs can be compared with earlier ones.
//
// One HistoryStore is one connection, used from one thread. Opening checks the file before
// anything is written to it: a file that is not SQLite, is cut short, belongs to another
// program, is damaged or comes from a newer version is refused with a sentence naming the file
// and the problem, and is never changed. Every statement takes its values as bound parameters.
//
// Schema (version 2): runs 1—n categories 1—n products, deleted together (foreign keys with
// cascade). A run's categories are keyed by their link; the changes of a category compare the
// newest two runs of the same storefront and list that hold rows for that link. Lookups by
// link, product ID and start time are indexed, so they do not slow down as the history grows.

#include "HistoryTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;

namespace tallyglass {

class HistoryStore
{
public:
    // The schema version this program writes; older files are migrated on opening, newer
    // ones refused.
    static constexpr int schemaVersion = 2;
    // Marks the file as Tallyglass's in the SQLite header ("TGLH").
    static constexpr int applicationId = 0x54474C48;

    struct Options
    {
        // How long a write waits for another program's write to finish before giving up.
        int busyTimeoutMs = 10000;
        // Create the file (and its folder) when it does not exist. Without it, a missing file
        // opens nothing and isOpen() stays false, with no error.
        bool create = true;
        // An SQLite VFS registered by name; empty for the default. Tests inject failures here.
        QByteArray vfs;
    };

    HistoryStore() = default;
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // $XDG_DATA_HOME/tallyglass/history.sqlite; ~/.local/share when XDG_DATA_HOME is unset,
    // empty or relative.
    static QString defaultPath();

    // Opens (and, with Options::create, creates) the database at `path`, checks it and brings
    // its schema up to date. False with error() set when the file cannot be used; false with
    // no error when it does not exist and may not be created.
    bool open(const QString &path, const Options &options);
    bool open(const QString &path) { return open(path, Options()); }
    bool isOpen() const { return m_db != nullptr; }
    void close();
    const QString &path() const { return m_path; }

    // The reason of the last failure; cleared by every call that succeeds.
    const HistoryError &error() const { return m_error; }

    // Recording. A run's row is written with its first page, in the same transaction, so a
    // run that never read a page leaves nothing behind. Each page is one transaction.
    // Writes the run's start and its first page in one transaction; the run's id.
    std::optional<qint64> recordFirstPage(const RunStart &run, const PageRecord &page);
    bool recordPage(qint64 runId, const PageRecord &page);
    bool finishRun(qint64 runId, RunEnd end, const QDateTime &ended);

    // "Newest" and "oldest" below follow the order in which runs were recorded (their first
    // pages written), which a clock set back cannot upset.

    // Every run, oldest first.
    std::optional<std::vector<RunSummary>> runs();
    // The newest run, with its categories in the order they were read; an empty result when
    // nothing was recorded yet.
    std::optional<LastRun> lastRun();
    // The changes of one category between its two newest runs that hold rows of it (see
    // CategoryChanges).
    std::optional<CategoryChanges> changes(const CategoryKey &key);
    // The best rank of `productId` in the category, one point per run that holds it, in the
    // order of the runs' start times.
    std::optional<std::vector<RankPoint>> rankHistory(const CategoryKey &key,
                                                      const QString &productId);
    // Every category of every run that lists `productId`, oldest run first.
    std::optional<std::vector<ProductAppearance>> productHistory(const QString &productId);
    // Deletes the runs started before `before`, with their categories and rows. The number
    // of runs deleted.
    std::optional<int> prune(const QDateTime &before);

private:
    bool fail(HistoryError::Kind kind, const QString &detail = QString());
    bool failSql(int code);
    std::nullopt_t sqlFailure(int code);
    bool exec(const char *sql);
    bool checkHeader(const QString &path);
    bool initialiseOrCheck(int busyTimeoutMs);
    // Whether a file with this program's id and version has the tables and columns of a run
    // history; fails with NotADatabase when not.
    bool schemaIsOurs();
    bool switchToWal(int busyTimeoutMs);
    bool migrate(int fromVersion);
    bool insertPage(qint64 runId, const PageRecord &page);
    // The category rows of `key` that hold products, newest run first.
    struct RecordedCategory
    {
        qint64 id = 0;
        QDateTime started; // the start of the run that recorded it
    };
    std::optional<std::vector<RecordedCategory>> categoryIds(const CategoryKey &key, int limit);
    std::optional<std::vector<RankedProduct>> rankedProducts(qint64 categoryId);
    template <typename Fn>
    bool inTransaction(Fn &&body);

    sqlite3 *m_db = nullptr;
    QString m_path;
    HistoryError m_error;
};

// Compares two rankings of one category (each product once, at its best rank): new, up,
// down and same in the order of the newer ranks, then gone in the order of the older ranks.
std::vector<ProductChange> compareRankings(const std::vector<RankedProduct> &before,
                                           const std::vector<RankedProduct> &now);

} // namespace tallyglass
