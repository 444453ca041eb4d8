#pragma once

// The recovery journal of the results grid: a file that follows the grid's rows, so that a run's
// rows survive a crash, a kill or a power cut and can be offered back at the next start.
//
// The file exists exactly while the grid holds rows that no file has: it is written in full at
// the first change after it was opened or the rows were saved, then grows row by row as rows are
// appended (each complete row is handed to the system before the next one starts, and whatever
// is pending goes at every flush), and is written in full again when rows change in place
// (deleted, cleared, loaded, sorted, filtered). It is removed when the grid is saved, emptied or
// closed normally. A crash can cut the last write anywhere; reading takes every complete row
// before the cut.
//
// The file is in the record file format of project files (see RecordFile.h), whose prefix
// reader recovers the rows before a cut.
//
// One journal per executable, in $XDG_STATE_HOME/tallyglass/ (~/.local/state/tallyglass/ when
// unset), named after a hash of the single-instance guard's key, so no part of the executable's
// path becomes part of a file name. The guard keeps two copies of one executable from sharing it.

#include "StringGrid.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

namespace tallyglass {

class Host;

class RecoveryJournal : public GridObserver
{
public:
    // The journal file of the executable whose single-instance key is `instanceKey`.
    static QString pathFor(const QString &instanceKey);

    // What a journal file holds: the header row and the data rows read before the end or the
    // first cut-off or broken row.
    struct Contents
    {
        bool exists = false;
        StringGrid rows{0, 0}; // header row and data rows, as written
        int dataRows() const { return qMax(0, rows.rowCount() - 1); }
    };
    static Contents read(const QString &path);
    // The same for the bytes of a journal file (exists is true).
    static Contents parse(QByteArrayView bytes);

    // Follows `grid` from now on; the file at `path` is not touched before the grid changes.
    // `scheduleFlush` is called when a change is pending and no flush has been asked for since
    // the last one; the window answers it with a flush at its next turn of the event loop.
    RecoveryJournal(StringGrid &grid, QString path, std::function<void()> scheduleFlush = {});
    // Flushes what is pending (a journal that was not discarded stays for the next start).
    ~RecoveryJournal() override;
    RecoveryJournal(const RecoveryJournal &) = delete;
    RecoveryJournal &operator=(const RecoveryJournal &) = delete;

    const QString &path() const { return m_path; }

    // Writes what changed since the last flush: the rows appended, or the whole grid. An error
    // (a full disk, a folder that cannot be made) is kept in lastError() and the next flush
    // tries again; the grid is never affected.
    void flush();
    // The grid's rows now match a file the user saved: the journal goes until the next change.
    void saved();
    // The rows changed as a whole without the grid saying so row by row (a load): write anew.
    void rewrite();
    // A normal end: the journal goes, whatever the grid holds, and follows the grid no more.
    void discard();
    // Whether the file holds rows that no saved file has (after a flush).
    bool holdsUnsavedRows() const { return m_fileRows > 0; }
    const QString &lastError() const { return m_lastError; }

    // GridObserver
    void gridReset() override { changedAsAWhole(); }
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int, int) override { changedAsAWhole(); }
    void cellChanged(int col, int row) override;

private:
    int dataRowsAll() const;
    void changed();
    void changedAsAWhole();
    // What flush() writes, leaving an asked-for flush asked for.
    void writePending();
    void writeWhole();
    void appendPending();
    void removeFile();
    void syncNowAndThen();

    StringGrid &m_grid;
    QString m_path;
    std::function<void()> m_scheduleFlush;
    std::unique_ptr<QFile> m_file; // open for appending while the file holds rows
    int m_fileRows = 0;            // data rows in the file
    bool m_wholeNeeded = true;     // the next flush writes the whole grid
    bool m_dirty = false;          // something changed since the last flush
    bool m_flushAsked = false;
    bool m_inserting = false;
    bool m_following = true;
    QElapsedTimer m_sinceSync;
    QString m_lastError;
};

// What the question at start came to.
struct RecoveryOffer
{
    int restored = 0;  // rows appended to the grid
    bool kept = false; // the question was left unanswered: the journal stays as it is, for the
                       // next start to ask again, and this session must not write over it
};

// At start: when the journal at `path` holds rows from a session that did not end normally, asks
// "Tallyglass did not close normally. Restore the <n> rows of the last session? No discards
// them." through `host`. Yes appends them to `grid` (an empty grid takes the first in row 1);
// only an explicit No removes the journal; Esc or closing the question keeps it untouched. A
// journal without rows is removed without a question.
RecoveryOffer offerRecovery(const QString &path, Host &host, StringGrid &grid);

} // namespace tallyglass
