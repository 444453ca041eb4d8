// The run history reading a file it did not write: any bytes as the history file, opened,
// read through every question the fronts ask, written to and pruned. It must refuse or answer,
// never crash, hang or read out of bounds.

#include "HistoryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace tallyglass;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    HistoryStore store;
    HistoryStore::Options options;
    options.create = false;
    options.busyTimeoutMs = 0;
    if (!store.open(path, options))
        return 0;
    store.runs();
    if (const auto last = store.lastRun(); last && last->run) {
        for (const RunCategory &c : last->categories) {
            const CategoryKey key{last->run->site, last->run->list, c.link};
            if (const auto changes = store.changes(key)) {
                for (const ProductChange &p : changes->changes) {
                    store.rankHistory(key, p.productId);
                    store.productHistory(p.productId);
                    break;
                }
            }
        }
    }
    PageRecord page;
    page.categoryLink = QStringLiteral("http://www.amazon.com/x&pg=");
    page.page = 1;
    StoredRow row;
    row.rank = 1;
    row.productId = QStringLiteral("B000000001");
    page.rows.push_back(row);
    if (const auto id = store.recordFirstPage({QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                               QStringLiteral("amazon.com"), QStringLiteral("L")},
                                              page))
        store.finishRun(*id, RunEnd::Done, QDateTime::fromMSecsSinceEpoch(1, Qt::UTC));
    store.prune(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
    return 0;
}
