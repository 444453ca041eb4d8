// The run history in the main window: the "Changes" commands, the recording switch and its
// setting, and the one warning when the history cannot be used.

#include "MainFrm.h"

#include "ChangesFrm.h"
#include "GridModel.h"
#include "GridView.h"
#include "HistoryService.h"
#include "HistoryStore.h"
#include "Pictures.h"
#include "ProgramValues.h"
#include "RibbonBar.h"
#include "RunRecording.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QToolButton>

namespace tallyglass {

void TMainForm::buildHistoryCommands()
{
    RibbonGroup *group =
        MainRibbon->addGroup(QStringLiteral("HistoryGroup"), QStringLiteral("History"));
    HistoryMenu = new QMenu(this);
    HistoryMenu->setObjectName(QStringLiteral("HistoryMenu"));
    QAction *changes = HistoryMenu->addAction(QStringLiteral("Changes"));
    changes->setObjectName(QStringLiteral("Changes2"));
    connect(changes, &QAction::triggered, this, &TMainForm::ChangesBtnClick);
    HistoryMenu->addSeparator();
    RecordHistoryMI = HistoryMenu->addAction(QStringLiteral("Record run history"));
    RecordHistoryMI->setObjectName(QStringLiteral("RecordHistoryMI"));
    RecordHistoryMI->setCheckable(true);
    RecordHistoryMI->setChecked(true);
    // The action flips its own tick; the handler stores the choice.
    connect(RecordHistoryMI, &QAction::triggered, this, &TMainForm::RecordHistoryMIClick);
    ChangesBtn = group->addLargeButton(QStringLiteral("ChangesBtn"), QStringLiteral("Chang&es"),
                                       programIcon(QStringLiteral("changes")), HistoryMenu);
    // A click opens the window; the arrow opens the menu with the recording switch.
    ChangesBtn->setPopupMode(QToolButton::MenuButtonPopup);
    ChangesBtn->setToolTip(QStringLiteral("What changed since the last run"));
    connect(ChangesBtn, &QToolButton::clicked, this, &TMainForm::ChangesBtnClick);

    GridPopup->addSeparator();
    Changes1 = GridPopup->addAction(QStringLiteral("Changes"));
    Changes1->setObjectName(QStringLiteral("Changes1"));
    connect(Changes1, &QAction::triggered, this, &TMainForm::Changes1Click);
    // The tick follows the settings file, which FormCreate reads once it knows where it is.
}

void TMainForm::RecordHistoryMIClick()
{
    m_settings.recordHistory = RecordHistoryMI->isChecked();
    const QString error = m_settings.save(Settings::Key::History);
    if (!error.isEmpty())
        m_host.showWarning(error);
}

bool TMainForm::historyRecording() const
{
    return RecordHistoryMI->isChecked() && RecordHistoryMI->isEnabled();
}

void TMainForm::setHistoryDatabase(const QString &path)
{
    if (m_changesForm)
        delete m_changesForm;
    m_history.reset();
    m_historyPath = path;
}

HistoryService &TMainForm::historyService()
{
    if (!m_history) {
        m_history = std::make_unique<HistoryService>(m_historyPath);
        connect(m_history.get(), &HistoryService::failed, this, &TMainForm::historyFailed);
    }
    return *m_history;
}

void TMainForm::historyFailed(const QString &message)
{
    RecordHistoryMI->setChecked(false);
    RecordHistoryMI->setEnabled(false);
    m_pendingHistoryWarning =
        message + QStringLiteral(" Runs are not recorded for the rest of this session.");
    // A message box in the middle of a run would hold the run up; it waits for the run's end.
    if (!m_running)
        showPendingHistoryWarning();
}

void TMainForm::showPendingHistoryWarning()
{
    if (m_pendingHistoryWarning.isEmpty())
        return;
    m_host.showWarning(std::exchange(m_pendingHistoryWarning, QString()));
}

void TMainForm::historyRunEnded()
{
    showPendingHistoryWarning();
    // An open "Changes" window follows the runs; the history answers after the run's pages.
    if (m_changesForm && m_changesForm->isVisible() && m_history)
        m_changesForm->FormShow();
}

void TMainForm::openChanges(const QString &category, const QString &productId)
{
    bool placed = true;
    if (!m_changesForm) {
        m_changesForm = new TChangesForm(historyService(), this);
        placed = false;
    }
    // The first showing opens over the middle of this window; later ones keep where the user
    // moved it.
    if (!placed) {
        const QSize size = m_changesForm->size().expandedTo(m_changesForm->minimumSizeHint());
        m_changesForm->resize(size);
        m_changesForm->move(geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    m_changesForm->show();
    m_changesForm->raise();
    m_changesForm->activateWindow();
    m_changesForm->FormShow(category, productId);
}

void TMainForm::ChangesBtnClick()
{
    openChanges(QString(), QString());
}

void TMainForm::Changes1Click()
{
    // The product under the grid's cursor, if any, is looked up in its category.
    QString category;
    QString productId;
    const QModelIndex current = DataGrid->currentIndex();
    if (current.isValid() && ProductTable::holdsData(m_dataGrid)) {
        const int row = m_model->gridRow(current.row());
        ProductRow cells;
        for (int c = 0; c < product::ColumnCount; ++c)
            cells[size_t(c)] = m_dataGrid.cell(c, row);
        category = cells[product::Category];
        productId = storedRow(cells).productId;
    }
    openChanges(category, productId);
}

} // namespace tallyglass
