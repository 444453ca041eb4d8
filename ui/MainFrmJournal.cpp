// The recovery journal of the results grid and the close on a termination signal.

#include "MainFrm.h"

#include "RecoveryJournal.h"

#include <QTimer>

namespace tallyglass {

void TMainForm::openRecoveryJournal(const QString &path)
{
    if (m_journal)
        return;
    // The question comes before the journal follows the grid, so that the rows of the last
    // session are not overwritten by this one's before the user has answered.
    const RecoveryOffer offer = offerRecovery(path, m_host, m_dataGrid);
    // A question left unanswered keeps the last session's rows where they are; a journal of
    // this session would write over them at its first change, so this session keeps none.
    if (offer.kept)
        return;
    m_journal = std::make_unique<RecoveryJournal>(m_dataGrid, path, [this] {
        // One flush per turn of the event loop: a run turns it after every page and between
        // products, so rows reach the file as they come without a write per cell.
        QTimer::singleShot(0, this, [this] {
            if (m_journal)
                m_journal->flush();
        });
    });
    if (offer.restored > 0)
        m_journal->rewrite(); // the restored rows are still in no file but the journal
}

void TMainForm::journalSaved()
{
    if (m_journal)
        m_journal->saved();
}

void TMainForm::journalRewrite()
{
    if (m_journal)
        m_journal->rewrite();
}

void TMainForm::closeForSignal()
{
    m_closingForSignal = true;
    if (!close())
        m_closingForSignal = false;
}

} // namespace tallyglass
