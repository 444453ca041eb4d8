// The results grid's handlers: sorting, the item count, widths across resizes.

#include "MainFrm.h"

#include "GridHeader.h"
#include "GridView.h"

#include <QAction>
#include <QLabel>

namespace tallyglass {

bool TMainForm::DataGridCanSort(int ACol)
{
    return ProductTable::canSort(ACol);
}

int TMainForm::DataGridRawCompare(int ACol, int Row1, int Row2) const
{
    return ProductTable::rawCompare(m_dataGrid, ACol, Row1, Row2);
}

void TMainForm::DataGridHeaderClick(int ACol)
{
    GridHeader *header = DataGrid->gridHeader();
    if (!DataGridCanSort(ACol) || !m_table.sortByHeaderClick(ACol)) {
        // Give the indicator back to the column that is really sorted.
        header->setSortIndicator(m_table.sortColumn(), m_table.sortDescending()
                                                           ? Qt::DescendingOrder
                                                           : Qt::AscendingOrder);
        return;
    }
    header->setSortHighlight(m_dataGrid.sortHighlight());
    header->setSortIndicator(ACol, m_table.sortDescending() ? Qt::DescendingOrder
                                                            : Qt::AscendingOrder);
}

void TMainForm::DataGridDrawCell()
{
    const ProductTable::ItemCount count = ProductTable::itemCount(m_dataGrid);
    StatusPanel0->setText(count.text);
    // Panel 2 has no text of its own to empty: it only carries the run's progress bar.
    if (count.clearOtherPanels)
        StatusPanel1->clear();
}

void TMainForm::FormCanResize(int oldGridWidth)
{
    if (columnAutoResizing())
        m_table.captureColumnRatios(oldGridWidth);
}

void TMainForm::FormResize(int newGridWidth)
{
    if (columnAutoResizing())
        m_table.applyColumnRatios(newGridWidth);
}

void TMainForm::Resetcolumnwidths1Click()
{
    SetDataGrid(GridReset::Columns);
}

void TMainForm::ColAutoResizeMIClick()
{
    ColAutoResizeMI->setChecked(!ColAutoResizeMI->isChecked());
}

bool TMainForm::columnAutoResizing() const
{
    return ColAutoResizeMI->isChecked();
}

} // namespace tallyglass
