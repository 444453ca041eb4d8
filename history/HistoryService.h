#pragma once

// The run history for a front that must never wait on it: one thread of its own owns the
// database connection and does the work in the order it was asked for; the caller's thread
// only posts and, for questions, gets the answer back through its event loop.
//
// The first failure of the database (it cannot be opened, is damaged or from a newer version,
// stays locked, the disk is full) switches the service off for the rest of its life: `failed`
// is emitted once with a sentence for the user, and everything asked afterwards is dropped
// (questions are answered with that sentence). The file itself is left alone.

#include "HistoryStore.h"
#include "HistoryTypes.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

namespace tallyglass {

class HistoryService : public QObject
{
    Q_OBJECT
public:
    // An answer: the value, or none with the reason (a sentence) when the history failed.
    template <typename T>
    using Reply = std::function<void(const std::optional<T> &value, const QString &error)>;

    // An empty `databasePath` is the user's history (HistoryStore::defaultPath()).
    explicit HistoryService(const QString &databasePath,
                            const HistoryStore::Options &options = HistoryStore::Options(),
                            QObject *parent = nullptr);
    // Finishes what was asked (each wait bounded by the busy time-out), then ends the thread.
    ~HistoryService() override;

    bool isOff() const { return m_off.load(); }
    QString failure() const;

    // Recording one run: nothing is written until its first page, then one transaction per
    // page. The file is created on the first page if it does not exist.
    void startRun(const RunStart &run);
    void recordPage(const PageRecord &page);
    void finishRun(RunEnd end, const QDateTime &ended);

    // Questions. The reply runs on the caller's thread, and not at all once `context` is gone.
    // A history that does not exist yet answers as an empty one and is not created.
    void lastRun(QObject *context, Reply<LastRun> reply);
    void changes(QObject *context, const CategoryKey &key, Reply<CategoryChanges> reply);
    void rankHistory(QObject *context, const CategoryKey &key, const QString &productId,
                     Reply<std::vector<RankPoint>> reply);

    // Blocks until everything asked so far is done. For a front that is about to exit.
    void waitForIdle();

Q_SIGNALS:
    // Emitted once, on the service's thread, when the history switches off.
    void failed(const QString &message);

private:
    void post(std::function<void()> job);
    template <typename T, typename Query>
    void ask(QObject *context, Reply<T> reply, Query query);
    // Worker thread only.
    bool ensureOpen(bool create);
    void goOff(const HistoryError &error);

    const QString m_path;
    const HistoryStore::Options m_options;
    QThread m_thread;
    QObject *m_worker = nullptr; // lives in m_thread; the context of every job
    std::atomic<bool> m_off{false};
    mutable QMutex m_failureMutex;
    QString m_failure;

    // Worker thread only.
    HistoryStore m_store;
    std::optional<RunStart> m_run;
    std::optional<qint64> m_runId;
};

} // namespace tallyglass
