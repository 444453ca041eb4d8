// The row commands of the grid's context menu, Ctrl+C in the grid, the find bar under the grid
// and the data "Clear" of the button bar. The work is core's (RowCommands.h, DeleteGridRows);
// these handlers pass the grid, the selection and the host.

#include "MainFrm.h"

#include "FindBar.h"
#include "GridView.h"
#include "RowCommands.h"
#include "header.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tallyglass {

void TMainForm::buildRowCommands()
{
    auto bind = [this](const char *name, void (TMainForm::*handler)()) {
        QAction *action = GridPopup->findChild<QAction *>(QString::fromLatin1(name));
        Q_ASSERT(action);
        connect(action, &QAction::triggered, this, handler);
    };
    bind("Copyselecteditems1", &TMainForm::Copyselecteditems1Click);
    bind("Copyselectedproductlinks1", &TMainForm::Copyselectedproductlinks1Click);
    bind("Copyselectedreviewlinks1", &TMainForm::Copyselectedreviewlinks1Click);
    bind("SearchGoogleforselectedproduct1", &TMainForm::SearchGoogleforselectedproduct1Click);
    bind("Googlekeywordtool1", &TMainForm::Googlekeywordtool1Click);
    bind("MenuItem1", &TMainForm::MenuItem1Click);
    connect(DataGrid, &GridView::copyRequested, this, &TMainForm::CopySelectedData);

    // The find bar lies under the grid, hidden until "Find".
    DataFindBar = new FindBar(DataGrid, DataPanel);
    DataPanel->layout()->addWidget(DataFindBar);
    connect(DataFindBtn, &QPushButton::clicked, this, &TMainForm::FindBtnClick);
    connect(DataClearBtn, &QPushButton::clicked, this, &TMainForm::ClearBtnClick);
    // F3 and Shift+F3 search on from the current cell, opening the bar first when it is closed.
    auto findKey = [this](QKeyCombination key, bool forward) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, forward] {
            if (DataFindBar->isHidden() || DataFindBar->searchBox()->text().isEmpty()) {
                DataFindBar->setShown(true);
                return;
            }
            if (forward)
                DataFindBar->findNext();
            else
                DataFindBar->findPrevious();
        });
    };
    findKey(QKeyCombination(Qt::Key_F3), true);
    findKey(QKeyCombination(Qt::SHIFT, Qt::Key_F3), false);
}

void TMainForm::Copyselecteditems1Click()
{
    CopySelectedData();
}

void TMainForm::CopySelectedData()
{
    tallyglass::CopySelectedData(m_dataGrid, DataGrid->gridSelection(), m_host);
}

void TMainForm::Copyselectedproductlinks1Click()
{
    Copyselectedproductlinks(m_dataGrid, DataGrid->gridSelection(), m_host);
}

void TMainForm::Copyselectedreviewlinks1Click()
{
    Copyselectedreviewlinks(m_dataGrid, DataGrid->gridSelection(), m_host);
}

void TMainForm::SearchGoogleforselectedproduct1Click()
{
    SearchGoogleforselectedproduct(m_dataGrid, DataGrid->gridSelection(), m_host);
}

void TMainForm::Googlekeywordtool1Click()
{
    Googlekeywordtool(m_host);
}

void TMainForm::MenuItem1Click()
{
    if (const QString message = noProductShownMessage(m_dataGrid); !message.isEmpty()) {
        m_host.showWarning(message);
        return;
    }
    // Row numbers as they are before the first removal.
    const GridSelection selection = DataGrid->gridSelection();
    DeleteGridRows(m_dataGrid, [&selection](int row) { return selection.rowSelected(row); });
    DataGrid->clearSelection();
}

void TMainForm::FindBtnClick()
{
    DataFindBar->setShown(DataFindBar->isHidden());
}

void TMainForm::ClearBtnClick()
{
    if (!confirmClearAllData(m_dataGrid, m_host))
        return;
    ClearAllFilters(); // every hidden row comes back, so that the reset removes it too
    SetDataGrid(QStringLiteral("FULL"));
}

} // namespace tallyglass
