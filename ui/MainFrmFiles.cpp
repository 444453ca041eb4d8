// The "Save" and "Open" menus: project files, CSV and text exports. The work is core's
// (ProjectFiles.h); these handlers pass the window's grids, host and working folder.

#include "MainFrm.h"

#include "GridHeader.h"
#include "GridView.h"
#include "ProgramValues.h"
#include "ProjectFiles.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace tallyglass {

void TMainForm::buildFileCommands()
{
    auto bind = [this](const char *name, void (TMainForm::*handler)()) {
        QAction *action = findChild<QAction *>(QString::fromLatin1(name));
        Q_ASSERT(action);
        connect(action, &QAction::triggered, this, handler);
    };
    bind("SavetoProjectfile1", &TMainForm::SavetoProjectfile1Click);
    bind("SavetoCSV1", &TMainForm::SavetoCSV1Click);
    bind("SavetoTXT1", &TMainForm::SavetoTXT1Click);
    bind("LoadProjectFileMI", &TMainForm::LoadProjectFileMIClick);
    bind("AppendProjectFileMI", &TMainForm::AppendProjectFileMIClick);
    // The shortcuts the buttons' hints name open their menus.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated,
            SaveBtn, &QToolButton::showMenu);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated,
            OpenBtn, &QToolButton::showMenu);
}

void TMainForm::SavetoProjectfile1Click()
{
    SaveValues(QStringLiteral("tgp"));
}

void TMainForm::SavetoCSV1Click()
{
    SaveValues(QStringLiteral("csv"));
}

void TMainForm::SavetoTXT1Click()
{
    SaveValues(QStringLiteral("txt"));
}

void TMainForm::SaveValues(const QString &filetype)
{
    Q_ASSERT_X(filetype == u"tgp" || filetype == u"csv" || filetype == u"txt", "SaveValues",
               "unknown file type");
    // A project file of every row leaves the recovery journal nothing to keep; an export, or a
    // save while a filter hides rows, does not hold them all.
    const bool everyRow = m_dataGrid.hiddenRowCount() == 0;
    if (tallyglass::SaveValues(m_dataGrid, m_host, filetype, WorkingDir).done()
        && filetype == u"tgp" && everyRow)
        journalSaved();
}

void TMainForm::LoadProjectFileMIClick()
{
    if (LoadProjectFile(m_dataGrid, m_host, WorkingDir).done()) {
        forgetSortOrder();
        journalRewrite();
    }
}

void TMainForm::AppendProjectFileMIClick()
{
    if (AppendProjectFile(m_dataGrid, m_tempGrid, m_host, WorkingDir).done())
        forgetSortOrder();
}

void TMainForm::forgetSortOrder()
{
    m_table.forgetSortOrder();
    DataGrid->gridHeader()->setSortIndicator(-1, Qt::DescendingOrder);
}

} // namespace tallyglass
