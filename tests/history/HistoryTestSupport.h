/*
 * Builds rows and pages with fixed cell values, records whole runs through HistoryStore so that
 * each failed step becomes a non-fatal test failure, and reads or changes the database file
 * through sqlite3 on a separate connection. Fixed day times keep runs reproducible and ordered,
 * and the byte helpers read the raw file or write it back, whole or altered.
 */
#pragma once

// Shared by the history tests: building pages and runs, and looking into a database file with
// plain SQL where the store itself must not be the judge.

#include "HistoryStore.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <initializer_list>
#include <ostream>
#include <utility>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testing_support {

inline tallyglass::StoredRow row(int rank, const QString &productId,
                                 const QString &title = QString())
{
    tallyglass::StoredRow r;
    r.rank = rank;
    r.productId = productId;
    // Only a null title takes the default, so an explicitly empty QString stays empty; row(7,
    // "B000000007") gets "Title of B000000007".
    r.title = title.isNull() ? QStringLiteral("Title of ") + productId : title;
    // The fixed cells match what storedRow gives for a standard fixture product, so the recording
    // test can compare a whole row built here with one read from a page.
    r.days = QStringLiteral("12");
    r.listPrice = QStringLiteral("25.00");
    r.salePrice = QStringLiteral("19.99");
    r.savings = QStringLiteral("5.01");
    r.savingsPercent = QStringLiteral("20");
    r.comm = QStringLiteral("0.80");
    r.rating = QStringLiteral("4.5");
    r.reviews = QStringLiteral("1234");
    return r;
}

// A page of products given as (rank, ID) pairs.
inline tallyglass::PageRecord page(const QString &link, int number,
                                   std::initializer_list<std::pair<int, const char *>> products,
                                   const QString &caption = QStringLiteral("Books"))
{
    tallyglass::PageRecord p;
    p.categoryLink = link;
    p.categoryCaption = caption;
    p.page = number;
    for (const auto &[rank, id] : products)
        p.rows.push_back(row(rank, QString::fromUtf8(id)));
    return p;
}

inline QDateTime day(int n)
{
    // Each step of n is one day at the same UTC time, so day(1) is 86400 s after day(0) and runs
    // sort by n.
    return QDateTime(QDate(2024, 3, 1).addDays(n), QTime(9, 30), Qt::UTC);
}

// Records one finished run whose pages are `pages`; its id.
inline qint64 recordRun(tallyglass::HistoryStore &store, const QDateTime &started,
                        const std::vector<tallyglass::PageRecord> &pages,
                        const QString &list = QStringLiteral("Best Sellers"),
                        tallyglass::RunEnd end = tallyglass::RunEnd::Done,
                        const QString &site = QStringLiteral("amazon.com"))
{
    // The first page creates the run and yields its id, and later pages join that run; while no id
    // has been obtained, each page is tried again as a first page.
    std::optional<qint64> id;
    for (const tallyglass::PageRecord &p : pages) {
        if (!id) {
            id = store.recordFirstPage({started, site, list}, p);
            EXPECT_TRUE(id) << store.error().message.toStdString();
        } else {
            EXPECT_TRUE(store.recordPage(*id, p)) << store.error().message.toStdString();
        }
    }
    // With no pages, nothing is recorded or finished, and 0 is returned.
    if (!id)
        return 0;
    EXPECT_TRUE(store.finishRun(*id, end, started.addSecs(60)));
    return *id;
}

// One number from plain SQL on the file, beside the store.
inline qint64 sqlNumber(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // Opened read-only, so the check cannot change the file, and it sees only what the store has
    // committed.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Stays -1, with a recorded test failure, when the query fails or yields no row; only the
    // first column of the first row is read.
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

inline void sqlExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncates first, so no old tail is left behind; the result is true only when every byte was
    // written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testing_support
