#include "RecoveryJournal.h"

#include "Host.h"
#include "RecordFile.h"
#include "SafeWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tallyglass {

namespace {

bool rowIsEmpty(const StringGrid &grid, int row)
{
    for (const QString &c : grid.rowCells(row)) {
        if (!c.isEmpty())
            return false;
    }
    return true;
}

// The grid with every row present: rows a filter hides count too.
const StringGrid &allRowsOf(const StringGrid &grid, std::optional<StringGrid> &copy)
{
    if (grid.hiddenRowCount() == 0)
        return grid;
    copy.emplace(grid);
    copy->setFilterActive(false);
    return *copy;
}

} // namespace

QString RecoveryJournal::pathFor(const QString &instanceKey)
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is to be ignored.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QByteArray hash =
        QCryptographicHash::hash(instanceKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return state + QStringLiteral("/tallyglass/journal-") + QLatin1String(hash)
           + QStringLiteral(".tgj");
}

RecoveryJournal::Contents RecoveryJournal::read(const QString &path)
{
    Contents contents;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return contents;
    return parse(f.readAll());
}

RecoveryJournal::Contents RecoveryJournal::parse(QByteArrayView bytes)
{
    Contents contents;
    contents.exists = true;
    // Every complete row before the end or the first cut-off or broken record; nothing when not
    // even the header row is whole.
    readGridPrefix(bytes, contents.rows);
    return contents;
}

RecoveryJournal::RecoveryJournal(StringGrid &grid, QString path, std::function<void()> scheduleFlush)
    : m_grid(grid), m_path(std::move(path)), m_scheduleFlush(std::move(scheduleFlush))
{
    m_grid.addObserver(this);
}

RecoveryJournal::~RecoveryJournal()
{
    // Whatever came in since the last flush goes too, unless the journal was discarded.
    if (m_following) {
        flush();
        m_grid.removeObserver(this);
    }
}

int RecoveryJournal::dataRowsAll() const
{
    const int fixed = m_grid.fixedRows();
    const int rows = m_grid.rowCount() + m_grid.hiddenRowCount() - fixed;
    // An empty grid keeps one empty data row; it is no row of the table.
    if (rows == 1 && m_grid.hiddenRowCount() == 0 && rowIsEmpty(m_grid, fixed))
        return 0;
    return qMax(0, rows);
}

void RecoveryJournal::changed()
{
    m_dirty = true;
    if (!m_flushAsked && m_scheduleFlush) {
        m_flushAsked = true;
        m_scheduleFlush();
    }
}

void RecoveryJournal::changedAsAWhole()
{
    m_wholeNeeded = true;
    changed();
}

void RecoveryJournal::rowsAboutToBeInserted(int first, int /*last*/)
{
    if (first != m_grid.rowCount()) {
        changedAsAWhole(); // rows put between others: the file's order no longer holds
        return;
    }
    // The rows so far are complete: hand them to the system before the next one starts, so a
    // crash in the middle of a page loses at most the row being filled. After a failed write
    // (a full disk) only the scheduled flushes try again, not every row.
    // The flush already asked for stays asked for: it writes the row that is being started.
    if (m_lastError.isEmpty())
        writePending();
    m_inserting = true;
}

void RecoveryJournal::rowsInserted()
{
    if (m_inserting) {
        m_inserting = false;
        changed();
    }
}

void RecoveryJournal::cellChanged(int /*col*/, int row)
{
    if (row < m_grid.fixedRows())
        return; // header texts and colours are no rows of the table
    // Rows not yet in the file are the last ones; a change in an earlier row changes the file.
    const int pending = dataRowsAll() - m_fileRows;
    if (m_wholeNeeded || row < m_grid.rowCount() - pending)
        changedAsAWhole();
    else
        changed();
}

void RecoveryJournal::flush()
{
    m_flushAsked = false;
    writePending();
}

void RecoveryJournal::writePending()
{
    if (!m_dirty || !m_following)
        return;
    m_lastError.clear();
    if (m_wholeNeeded || !m_file)
        writeWhole();
    else
        appendPending();
}

void RecoveryJournal::writeWhole()
{
    std::optional<StringGrid> copy;
    const StringGrid &all = allRowsOf(m_grid, copy);
    const int rows = dataRowsAll();
    if (rows == 0) {
        removeFile();
        m_wholeNeeded = false;
        m_dirty = false;
        return;
    }
    m_file.reset();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_lastError = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The record file format: the grid record, the header row, then the data rows numbered
    // from 1 (a journal may number past what a project file can hold).
    QByteArray bytes;
    RecordWriter writer(bytes);
    writer.writeGridRecord(gridRecordOf(all));
    writer.writeRow(all, 0, 0);
    const int fixed = all.fixedRows();
    for (int i = 0; i < rows; ++i)
        writer.writeRow(all, fixed + i, i + 1);
    if (const QString reason = replaceFileContents(m_path, bytes); !reason.isEmpty()) {
        m_lastError = QStringLiteral("Cannot write %1: %2").arg(m_path, reason);
        return;
    }
    m_sinceSync.start(); // the save synced it
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_lastError = QStringLiteral("Cannot write %1: %2").arg(m_path, file->errorString());
        return; // the next flush writes it whole again
    }
    m_file = std::move(file);
    m_fileRows = rows;
    m_wholeNeeded = false;
    m_dirty = false;
}

void RecoveryJournal::appendPending()
{
    const int rows = dataRowsAll();
    if (rows < m_fileRows) {
        writeWhole();
        return;
    }
    QByteArray bytes;
    RecordWriter writer(bytes);
    // The pending rows are the last rows present: rows are only ever appended at the end.
    int fileRow = m_fileRows;
    for (int r = m_grid.rowCount() - (rows - m_fileRows); r < m_grid.rowCount(); ++r)
        writer.writeRow(m_grid, r, ++fileRow);
    if (!bytes.isEmpty() && m_file->write(bytes) != bytes.size()) {
        // Part of a row may be in the file now; writing it whole puts that right.
        m_lastError = QStringLiteral("Cannot write %1: %2").arg(m_path, m_file->errorString());
        m_wholeNeeded = true;
        return;
    }
    m_fileRows = rows;
    m_dirty = false;
    syncNowAndThen();
}

void RecoveryJournal::syncNowAndThen()
{
    // The system has every row already, so a crash of the program loses nothing; on the disk
    // they are against a power cut. Syncing costs milliseconds, so at most once a second.
#ifdef Q_OS_UNIX
    if (m_file && (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= 1000)) {
        ::fdatasync(m_file->handle());
        m_sinceSync.start();
    }
#endif
}

void RecoveryJournal::removeFile()
{
    m_file.reset();
    m_fileRows = 0;
    QFile::remove(m_path);
}

void RecoveryJournal::saved()
{
    removeFile();
    m_wholeNeeded = true;
    m_dirty = false;
}

void RecoveryJournal::rewrite()
{
    changedAsAWhole();
    flush();
}

void RecoveryJournal::discard()
{
    if (m_following) {
        m_grid.removeObserver(this);
        m_following = false;
    }
    removeFile();
    m_dirty = false;
}

RecoveryOffer offerRecovery(const QString &path, Host &host, StringGrid &grid)
{
    RecoveryJournal::Contents left = RecoveryJournal::read(path);
    if (!left.exists)
        return {};
    const int n = left.dataRows();
    if (n == 0) {
        QFile::remove(path);
        return {};
    }
    switch (host.askQuestion(QStringLiteral("Tallyglass did not close normally. Restore the %1 "
                                            "rows of the last session? No discards them.")
                                 .arg(n))) {
    case Host::Answer::Yes:
        break;
    case Host::Answer::No:
        QFile::remove(path);
        return {};
    case Host::Answer::Dismissed:
        return {0, true};
    }
    const int fixed = grid.fixedRows();
    for (int r = 1; r <= n; ++r) {
        const bool fillFirst = grid.rowCount() == fixed + 1 && grid.hiddenRowCount() == 0
                               && rowIsEmpty(grid, fixed);
        if (!fillFirst)
            grid.addRow();
        const int target = grid.rowCount() - 1;
        const QList<QString> &cells = left.rows.rowCells(r);
        for (int c = 0; c < grid.colCount() && c < int(cells.size()); ++c)
            grid.setCell(c, target, cells[c]);
    }
    return {n, false};
}

} // namespace tallyglass
