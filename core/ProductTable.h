#pragma once

// The rules of the results table on a StringGrid: its columns (see ProductColumns.h) and header
// texts, the reset, the column widths and their ratios across window resizes, the item count and
// sorting.

#include "ProductColumns.h"
#include "StringGrid.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tallyglass {

class ProductTable
{
public:
    // Sort highlight for a column that carries a header colour of its own (a filtered column).
    static constexpr int filteredSortHighlight = rgb(255, 128, 64);
    static constexpr int fixedColumnsWidth = tallyglass::fixedColumnsWidth; // the fixed widths
    static constexpr int widthAllowance = 18;     // scroll bar and borders

    explicit ProductTable(StringGrid &grid) : m_grid(grid) {}

    StringGrid &grid() { return m_grid; }
    const StringGrid &grid() const { return m_grid; }

    static const QStringList &headerTexts();
    // The width of a fixed-width column; -1 for a column that shares the rest.
    static int initialWidth(int col);
    // Width of each column that shares what the fixed ones leave, for a grid control
    // `gridWidth` pixels wide.
    static int computedWidth(int gridWidth);

    // "FULL" empties and reshapes the grid and sets headers and widths; any other text only
    // sets headers and widths and keeps the rows.
    void SetDataGrid(const QString &stype, int gridWidth);

    // The grid holds data when cell (column 0, row 1) is not empty.
    static bool holdsData(const StringGrid &grid);

    // Panel texts of the status bar for the item count.
    struct ItemCount
    {
        QString text;
        bool clearOtherPanels = false;
    };
    static ItemCount itemCount(const StringGrid &grid);

    // Width ratios of every column but the first, captured before the window changes size and applied
    // after (halves to even); nothing happens before the first capture.
    void captureColumnRatios(int gridWidth);
    void applyColumnRatios(int gridWidth);
    const std::vector<long double> &columnRatios() const { return m_colRatios; }

    // Column 0 never sorts; every other column can.
    static bool canSort(int col) { return col > 0; }
    // A header click: sorts by `col`, descending on the column's first sort, flipping after;
    // sets the sort highlight. Returns false when the column cannot be sorted.
    bool sortByHeaderClick(int col);
    int sortColumn() const { return m_sortColumn; }
    // Rows that came from elsewhere (a loaded or appended file) are in no known order: no column
    // counts as sorted, and the next header click sorts descending.
    void forgetSortOrder() { m_sortColumn = -1; }
    bool sortDescending() const { return m_sortDescending; }

    // Stable sort of the data rows by one column with the table's comparison.
    static void sortRows(StringGrid &grid, int col, bool descending);
    // The comparison of two rows' cells in column `col`: -1, 0 or 1.
    static int rawCompare(const StringGrid &grid, int col, int row1, int row2);

private:
    StringGrid &m_grid;
    std::vector<long double> m_colRatios;
    int m_sortColumn = -1;
    bool m_sortDescending = true;
};

} // namespace tallyglass
