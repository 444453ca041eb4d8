#pragma once

// A general grid of text cells addressed by (column, row), with fixed header rows, column widths,
// row heights, an own colour per cell, sort highlight colours, stable sorting of the data rows and
// a row filter that hides rows without deleting them. It holds the results table, the scratch
// grid and the filter conditions; the Qt model in ui/ is a thin adapter over it.

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tallyglass {

// Colours in core are red + 256 × green + 65536 × blue; clNone means "no colour".
inline constexpr int clNone = 0x1FFFFFFF;
constexpr int rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// One condition of the row filter: a column and the condition text tested against its cells.
struct FilterEntry
{
    int column = 0;
    QString condition;
    friend bool operator==(const FilterEntry &, const FilterEntry &) = default;
};

// Decides whether a cell text passes a condition text. The grid only combines the answers.
using FilterTest = std::function<bool(const QString &cellText, const QString &condition)>;
// The same decision with the condition already read: a compiler turns a condition text into a
// test of cell texts once for every switch-on of the filter, so that a condition is not parsed
// again for every row.
using FilterPredicate = std::function<bool(const QString &cellText)>;
using FilterCompiler = std::function<FilterPredicate(const QString &condition)>;

// Told about every change, so that a view can follow. Row numbers are grid rows (row 0 is the
// first fixed row). Every "about to" call is followed by its matching "done" call.
class GridObserver
{
public:
    virtual ~GridObserver() = default;
    virtual void gridAboutToReset() {}
    virtual void gridReset() {}
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted() {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved() {}
    virtual void cellChanged(int /*col*/, int /*row*/) {}
    virtual void columnWidthChanged(int /*col*/) {}
    virtual void rowHeightChanged(int /*row*/) {}
};

class StringGrid
{
public:
    static constexpr int defaultColWidth = 64;
    static constexpr int defaultRowHeight = 22;

    StringGrid(int colCount = 5, int rowCount = 5);

    // Observers are not owned and are told in the order they were added. An observer must be
    // removed before it goes away.
    void addObserver(GridObserver *observer);
    void removeObserver(GridObserver *observer);

    int colCount() const { return m_colCount; }
    void setColCount(int count);
    // Rows present: hidden rows do not count, and every row number below means a row present.
    int rowCount() const { return int(m_hiddenCount ? m_present.size() : m_rows.size()); }
    void setRowCount(int count);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int count) { m_fixedRows = qMax(0, count); }
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int count) { m_fixedCols = qMax(0, count); }

    // Out-of-range reads give the empty text; out-of-range writes are ignored.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);
    const QList<QString> &rowCells(int row) const { return at(row).cells; }

    // Empties every cell of a column in the rows present.
    void clearColumn(int col);
    // Empties every cell's text and formatting, hidden rows included, and drops the hidden rows.
    void clearCells();

    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);

    // A cell's own formatting: only its colour is kept. A cell carries formatting once a colour
    // has been set on it, also when that colour is clNone, until the cells are emptied.
    bool hasOwnFormat(int col, int row) const;
    int cellColour(int col, int row) const;
    void setCellColour(int col, int row, int colour);

    // The four gradient colours of the header's sort highlight.
    const std::array<int, 4> &sortHighlight() const { return m_sortHighlight; }
    void setSortHighlight(int colour) { m_sortHighlight.fill(colour); }

    void addRow();
    void insertRow(int row);
    void removeRow(int row);

    // Takes the column count, the rows (cells, heights, own colours) and the column widths of
    // `source` as one reset, hidden rows of this grid included; `source` is left empty. This
    // grid keeps its fixed rows and columns, filter entries and state, sort highlight and
    // observers; rows that come in are not filtered.
    void takeContent(StringGrid &&source);
    // Adds copies of the cell texts of `source`'s rows present from `firstRow` on after the last
    // row (hidden rows included), cut or padded to this grid's column count, with the default
    // height and no own colours, as one insertion.
    void appendRowsFrom(const StringGrid &source, int firstRow);

    // Puts the data rows (the rows after the fixed ones) in the given order: order[i] is the
    // current number of the row that becomes data row i. It must be a permutation.
    void applyDataRowOrder(const std::vector<int> &order);
    // Stable sort of the data rows; `less` compares two current row numbers.
    void sortDataRows(const std::function<bool(int, int)> &less);

    // Row filter: entries, combined with AND while the filter is on.
    const QList<FilterEntry> &filters() const { return m_filters; }
    void addFilter(const FilterEntry &entry) { m_filters.append(entry); }
    void clearFilters() { m_filters.clear(); }
    void setFilterTest(FilterTest test) { m_filterTest = std::move(test); }
    // Takes the place of the plain test while set.
    void setFilterCompiler(FilterCompiler compiler) { m_filterCompiler = std::move(compiler); }
    bool filterActive() const { return m_filterActive; }
    // On: hides every data row that fails an entry (re-testing all rows if it was on already).
    // Off: puts the hidden rows back where they were.
    void setFilterActive(bool on);
    int hiddenRowCount() const { return m_hiddenCount; }

private:
    struct Row
    {
        QList<QString> cells;
        QMap<int, int> colours; // column → own colour
        int height = defaultRowHeight;
        bool hidden = false;
    };

    Row makeRow() const;
    bool valid(int col, int row) const;
    struct CompiledFilter
    {
        int column;
        FilterPredicate test;
    };
    std::vector<CompiledFilter> compileFilters() const;
    bool rowPasses(const Row &row, const std::vector<CompiledFilter> &tests) const;
    // Index into m_rows of the row present with number `row`.
    size_t actual(int row) const { return m_hiddenCount ? size_t(m_present[size_t(row)]) : size_t(row); }
    Row &at(int row) { return m_rows[actual(row)]; }
    const Row &at(int row) const { return m_rows[actual(row)]; }
    void rebuildPresent();

    int m_colCount = 0;
    int m_fixedRows = 1;
    int m_fixedCols = 0;
    // All rows in order, hidden ones in their places, so that they come back where they were
    // whatever happens to the rows around them.
    std::vector<Row> m_rows;
    std::vector<int> m_present; // indices of the rows present; kept only while rows are hidden
    int m_hiddenCount = 0;
    std::vector<int> m_colWidths;
    std::array<int, 4> m_sortHighlight{clNone, clNone, clNone, clNone};

    QList<FilterEntry> m_filters;
    FilterTest m_filterTest;
    FilterCompiler m_filterCompiler;
    bool m_filterActive = false;

    template<typename F>
    void notify(F &&call)
    {
        for (GridObserver *o : m_observers.list)
            call(*o);
    }

    // A copy of a grid is a grid of its own: it starts without observers.
    struct Observers
    {
        std::vector<GridObserver *> list;
        Observers() = default;
        Observers(const Observers &) {}
        Observers &operator=(const Observers &) { return *this; }
    };
    Observers m_observers;
};

} // namespace tallyglass
