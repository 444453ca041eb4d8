/*
 * Runs the run history on a thread of its own: a parentless worker object is moved to that thread,
 * and every job is queued to it, so jobs run one at a time in the order they were posted. The
 * recording calls carry one run's start, its pages and its end through `m_run` and `m_runId`,
 * which only jobs touch. Questions go through `ask`, which runs a store query on the worker and
 * queues the answer back to the service's own thread. `ensureOpen` opens the store lazily, and
 * `goOff` switches everything off after the first error; `m_off` and the mutex-guarded `m_failure`
 * are the only state read from other threads.
 */
#include "HistoryService.h"

#include <QMetaObject>

namespace tallyglass {

HistoryService::HistoryService(const QString &databasePath, const HistoryStore::Options &options,
                               QObject *parent)
    : QObject(parent)
    , m_path(databasePath.isEmpty() ? HistoryStore::defaultPath() : databasePath)
    , m_options(options)
{
    m_thread.setObjectName(QStringLiteral("history"));
    // The worker has no parent so that it can be moved to the thread; the connection below deletes
    // it on the worker thread once the thread finishes.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// The blocking call returns only after every earlier job and the close have run on the worker. It
// must not be made from the worker thread itself, because a blocking queued call to one's own
// thread never returns.
HistoryService::~HistoryService()
{
    // Everything queued runs first; quitting alone could drop jobs still in the queue.
    QMetaObject::invokeMethod(m_worker, [this] { m_store.close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString HistoryService::failure() const
{
    const QMutexLocker lock(&m_failureMutex);
    return m_failure;
}

void HistoryService::post(std::function<void()> job)
{
    // Queued calls to one receiver run in the order they were posted, which the per-run state
    // relies on: startRun, then pages, then finishRun.
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void HistoryService::waitForIdle()
{
    // An empty job: it can only run once everything queued before it has run.
    QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}

// Questions pass `create` false. A missing file then makes the store return false with no error,
// so the service stays on and answers as if the history were empty.
bool HistoryService::ensureOpen(bool create)
{
    if (m_off)
        return false;
    if (m_store.isOpen())
        return true;
    HistoryStore::Options options = m_options;
    options.create = create;
    if (m_store.open(m_path, options))
        return true;
    if (m_store.error())
        goOff(m_store.error());
    return false;
}

void HistoryService::goOff(const HistoryError &error)
{
    // Dropping the run state with the store means that later pages of the same run find no run and
    // write nothing.
    m_store.close();
    m_run.reset();
    m_runId.reset();
    {
        const QMutexLocker lock(&m_failureMutex);
        m_failure = error.message;
    }
    // `exchange` makes the signal fire only on the first failure, even though `m_failure` is
    // overwritten each time.
    if (!m_off.exchange(true))
        Q_EMIT failed(error.message);
}

void HistoryService::startRun(const RunStart &run)
{
    post([this, run] {
        m_run = run;
        // Clearing the id makes the next page write a new run row through recordFirstPage.
        m_runId.reset();
    });
}

void HistoryService::recordPage(const PageRecord &page)
{
    post([this, page] {
        // Pages that arrive without a started run, or while the service is off, are dropped.
        if (!m_run || !ensureOpen(true))
            return;
        if (m_runId) {
            if (!m_store.recordPage(*m_runId, page))
                goOff(m_store.error());
        } else if (const auto id = m_store.recordFirstPage(*m_run, page)) {
            m_runId = id;
        } else {
            goOff(m_store.error());
        }
    });
}

void HistoryService::finishRun(RunEnd end, const QDateTime &ended)
{
    post([this, end, ended] {
        // A run that never got a page has nothing to finish.
        if (m_runId && ensureOpen(true) && !m_store.finishRun(*m_runId, end, ended))
            goOff(m_store.error());
        // The run state is cleared even when nothing was written, so pages that arrive before the
        // next startRun are dropped.
        m_run.reset();
        m_runId.reset();
    });
}

template <typename T, typename Query>
void HistoryService::ask(QObject *context, Reply<T> reply, Query query)
{
    // The guard is made on the caller's thread and is checked only on the service's thread, once
    // the answer comes back.
    QPointer<QObject> guard(context);
    post([this, guard, reply = std::move(reply), query = std::move(query)] {
        std::optional<T> value;
        if (!m_off) {
            if (ensureOpen(false)) {
                value = query(m_store);
                if (!value)
                    goOff(m_store.error());
            } else if (!m_off) {
                // `ensureOpen` failed without switching off, which only happens when the file does
                // not exist yet: the answer is a default, empty value.
                value = T(); // no history yet
            }
        }
        const QString error = value ? QString() : failure();
        // Back on the service's thread; `guard` is only looked at there.
        QMetaObject::invokeMethod(
            this,
            [guard, reply, value = std::move(value), error] {
                if (guard)
                    reply(value, error);
            },
            Qt::QueuedConnection);
    });
}

void HistoryService::lastRun(QObject *context, Reply<LastRun> reply)
{
    ask<LastRun>(context, std::move(reply), [](HistoryStore &store) { return store.lastRun(); });
}

void HistoryService::changes(QObject *context, const CategoryKey &key, Reply<CategoryChanges> reply)
{
    ask<CategoryChanges>(context, std::move(reply),
                         [key](HistoryStore &store) { return store.changes(key); });
}

void HistoryService::rankHistory(QObject *context, const CategoryKey &key,
                                 const QString &productId, Reply<std::vector<RankPoint>> reply)
{
    ask<std::vector<RankPoint>>(context, std::move(reply), [key, productId](HistoryStore &store) {
        return store.rankHistory(key, productId);
    });
}

} // namespace tallyglass
