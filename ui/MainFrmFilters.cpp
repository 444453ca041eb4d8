// The main window's filters: the quick filter menus hanging off the number columns' header
// drop-down buttons, the "Filters" button that opens the filter editor, and the filter-clear
// button. The condition list and its application live in the filter engine; these handlers only
// pass clicks on and bring the menus and the header in line afterwards.

#include "MainFrm.h"

#include "CheckMenu.h"
#include "GridHeader.h"
#include "GridView.h"

#include <QAction>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

namespace tallyglass {

void TMainForm::buildFilters()
{
    FilterForm = std::make_unique<TFilterForm>(m_dataGrid, m_host, this);
    FilterEngine &engine = FilterForm->engine();
    engine.setDecimalSeparator(QLocale::system().decimalPoint().front());
    engine.setAppliedHandler([this] { filtersApplied(); });
    connect(FilterForm.get(), &TFilterForm::filterClearButtonState, DataClearFiltersBtn,
            &QWidget::setEnabled);

    const auto &menus = quickFilterMenus();
    for (int m = 0; m < quickFilterMenuCount; ++m) {
        const QuickFilterMenu &quick = menus[size_t(m)];
        auto *menu = new CheckMenu(this);
        menu->setObjectName(quick.name);
        for (int item = 0; item < quick.thresholds.size(); ++item) {
            QAction *action = menu->addAction(quick.caption(item));
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, menu, item](bool checked) {
                GridPMCheckClick(menu, item, checked);
            });
        }
        // The focus comes back to the window when the menu closes: an activation, which runs
        // the version check again (nothing while there is no maker host).
        connect(menu, &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, &TMainForm::FormActivate); });
        m_quickFilterMenus[size_t(m)] = menu;
    }

    // Only the columns with a quick filter menu show a drop-down button.
    DataGrid->gridHeader()->setDropDownTest(
        [](int col) { return quickFilterMenuForColumn(col) >= 0; });

    connect(DataFiltersBtn, &QPushButton::clicked, this, &TMainForm::DataFiltersBtn1Click);
    connect(DataClearFiltersBtn, &QPushButton::clicked, this, &TMainForm::ClearFilterBtnClick);
}

QMenu *TMainForm::quickFilterMenu(int index) const
{
    return (index >= 0 && index < quickFilterMenuCount) ? m_quickFilterMenus[size_t(index)] : nullptr;
}

void TMainForm::DataGridFixedDropDownClick(int ACol, int /*ARow*/)
{
    QMenu *menu = quickFilterMenu(quickFilterMenuForColumn(ACol));
    if (!menu)
        return; // columns 0, 2, 3 and 4 have no quick filter
    // Below the header cell, its left edge 16 pixels in from the cell's right edge.
    GridHeader *header = DataGrid->gridHeader();
    const int right = header->sectionViewportPosition(ACol) + header->sectionSize(ACol);
    menu->popup(header->viewport()->mapToGlobal(QPoint(right - 16, header->height())));
}

void TMainForm::GridPMCheckClick(QMenu *Sender, int Index, bool Checked)
{
    const int menu = quickFilterMenuIndex(Sender ? Sender->objectName() : QString());
    FilterForm->engine().GridPMCheckClick(menu, Index, Checked);
}

void TMainForm::DoFilter(const QString &PMName, const QString &insertType, const QString &theValue)
{
    FilterForm->engine().DoFilter(PMName, insertType, theValue);
}

void TMainForm::ClearAllFilters()
{
    FilterForm->engine().ClearAllFilters();
}

void TMainForm::ClearFilterBtnClick()
{
    ClearAllFilters();
}

void TMainForm::DataFiltersBtn1Click()
{
    // Rows that the filter hides are data too: with every row hidden the editor still opens, so
    // that the conditions that hid them can be changed.
    if (!ProductTable::holdsData(m_dataGrid) && m_dataGrid.hiddenRowCount() == 0) {
        m_host.setStatusText(QStringLiteral("Nothing to filter: the table is empty"));
        return;
    }
    FilterForm->exec();
}

void TMainForm::filtersApplied()
{
    const QuickFilterChecks &checks = FilterForm->engine().checks();
    for (int m = 0; m < quickFilterMenuCount; ++m) {
        const QList<QAction *> actions = m_quickFilterMenus[size_t(m)]->actions();
        for (int item = 0; item < actions.size(); ++item)
            actions[item]->setChecked(checks.isChecked(m, item));
    }
    DataGrid->gridHeader()->setSortHighlight(m_dataGrid.sortHighlight());
    // The filter-clear button follows every change of the conditions, the quick filters' too.
    DataClearFiltersBtn->setEnabled(m_dataGrid.filterActive());
}

} // namespace tallyglass
