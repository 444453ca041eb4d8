// A second program for the history tests, so that locking, concurrent writing and crashes
// happen between real processes:
//
//   history_probe write DB RUNS TAG   records RUNS runs of 5 pages × 20 rows; exit 0 when all
//                                     were written, 1 with the reason on stderr
//   history_probe lock DB MS          takes the database's write lock, prints "locked", holds
//                                     it for MS milliseconds
//   history_probe reserve DB MS       the same with the lock a writer takes first (readers go
//                                     on; another writer, or a change of journal mode, waits)
//   history_probe crash DB            records a run's pages 1 and 2, starts writing page 3 and
//                                     dies without committing or closing anything

#include "HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace tallyglass;

namespace {

PageRecord page(const QString &tag, int number)
{
    PageRecord p;
    p.categoryLink = QStringLiteral("http://www.amazon.com/probe/") + tag;
    p.categoryCaption = QStringLiteral("Probe ") + tag;
    p.page = number;
    for (int k = 1; k <= 20; ++k) {
        StoredRow r;
        r.rank = (number - 1) * 20 + k;
        r.productId = tag + QString::number(r.rank);
        r.title = QStringLiteral("Title ") + r.productId;
        r.days = r.listPrice = r.salePrice = r.savings = r.savingsPercent = r.comm = r.rating =
            r.reviews = QStringLiteral("NA");
        p.rows.push_back(r);
    }
    return p;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

int write(const QString &db, int runs, const QString &tag)
{
    HistoryStore store;
    if (!store.open(db))
        return fail(store.error().message);
    for (int r = 0; r < runs; ++r) {
        const RunStart start{QDateTime::currentDateTimeUtc(), QStringLiteral("amazon.com"), tag};
        const auto id = store.recordFirstPage(start, page(tag, 1));
        if (!id)
            return fail(store.error().message);
        for (int p = 2; p <= 5; ++p) {
            if (!store.recordPage(*id, page(tag, p)))
                return fail(store.error().message);
        }
        if (!store.finishRun(*id, RunEnd::Done, QDateTime::currentDateTimeUtc()))
            return fail(store.error().message);
    }
    return 0;
}

int lock(const QString &db, int ms, const char *begin = "BEGIN EXCLUSIVE")
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(QFile::encodeName(db).constData(), &handle) != SQLITE_OK
        || sqlite3_exec(handle, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(handle)));
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    return 0;
}

int crash(const QString &db)
{
    HistoryStore store;
    if (!store.open(db))
        return fail(store.error().message);
    const RunStart start{QDateTime::currentDateTimeUtc(), QStringLiteral("amazon.com"),
                         QStringLiteral("crash")};
    const auto id = store.recordFirstPage(start, page(QStringLiteral("c"), 1));
    if (!id || !store.recordPage(*id, page(QStringLiteral("c"), 2)))
        return fail(store.error().message);
    // Page 3 half written: a row in, no commit.
    sqlite3 *handle = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &handle);
    sqlite3_exec(handle,
                 "BEGIN IMMEDIATE;"
                 "INSERT INTO products (category_id, page, rank, product_id, title, days,"
                 " list_price, sale_price, savings, savings_percent, comm, rating, reviews)"
                 " SELECT max(id), 3, 41, 'half', 'half', '', '', '', '', '', '', '', ''"
                 " FROM categories;",
                 nullptr, nullptr, nullptr);
    std::fflush(nullptr);
    std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 4 && args[0] == u"write")
        return write(args[1], args[2].toInt(), args[3]);
    if (args.size() == 3 && args[0] == u"lock")
        return lock(args[1], args[2].toInt());
    if (args.size() == 3 && args[0] == u"reserve")
        return lock(args[1], args[2].toInt(), "BEGIN IMMEDIATE");
    if (args.size() == 2 && args[0] == u"crash")
        return crash(args[1]);
    return fail(QStringLiteral("usage: history_probe write DB RUNS TAG | lock DB MS | reserve DB MS | crash DB"));
}
