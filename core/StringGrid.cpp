/*
 * Keeps every row, hidden or not, in one vector and maps the row numbers callers use onto it
 * through a list of present indices that exists only while some row is hidden. Each changing
 * method first tells the observers what is coming, then updates the rows, the present list and the
 * hidden count together, then sends the matching done call. rebuildPresent recounts the hidden
 * rows and rebuilds the list after any change that shifts row indices. Sorting builds a
 * permutation of present data-row numbers and applies it one cycle at a time. The filter compiles
 * its entries once and then marks rows hidden.
 */
#include "StringGrid.h"

#include <algorithm>
#include <numeric>

namespace tallyglass {

void StringGrid::addObserver(GridObserver *observer)
{
    // Null pointers and observers already in the list are ignored, so each observer is told once
    // per change.
    if (observer && std::find(m_observers.list.begin(), m_observers.list.end(), observer)
                        == m_observers.list.end())
        m_observers.list.push_back(observer);
}

void StringGrid::removeObserver(GridObserver *observer)
{
    // Removes every entry equal to the pointer; a pointer that was never added leaves the list
    // unchanged.
    std::erase(m_observers.list, observer);
}

StringGrid::StringGrid(int colCount, int rowCount)
{
    // The column count starts at 0, so the columns are set first and each new row is then made
    // with that many cells; no observer is registered yet, so these notifications reach no one.
    setColCount(colCount);
    setRowCount(rowCount);
}

StringGrid::Row StringGrid::makeRow() const
{
    Row r;
    // A new row gets one empty cell per column, the default height and no own colours, and is not
    // hidden.
    r.cells.resize(m_colCount);
    return r;
}

bool StringGrid::valid(int col, int row) const
{
    // The row is checked against the rows present, so a hidden row cannot be reached by number.
    return col >= 0 && col < m_colCount && row >= 0 && row < rowCount();
}

void StringGrid::rebuildPresent()
{
    // The hidden count is recounted from the flags. Example: hidden flags false, true, false give
    // a count of 1 and present indices {0, 2}, so rowCount() is 2 and row 1 means m_rows[2].
    m_hiddenCount = 0;
    m_present.clear();
    for (const Row &r : m_rows)
        m_hiddenCount += r.hidden ? 1 : 0;
    // With nothing hidden the list stays empty and row numbers are indices into m_rows directly.
    if (m_hiddenCount == 0)
        return;
    m_present.reserve(m_rows.size() - size_t(m_hiddenCount));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].hidden)
            m_present.push_back(int(i));
    }
}

void StringGrid::setColCount(int count)
{
    count = qMax(0, count);
    if (count == m_colCount)
        return;
    notify([&](GridObserver &o) { o.gridAboutToReset(); });
    m_colCount = count;
    // Surviving columns keep their widths; added columns take defaultColWidth.
    m_colWidths.resize(size_t(count), defaultColWidth);
    for (Row &r : m_rows) {
        r.cells.resize(count);
        // Own colours of columns that no longer exist are dropped, so those cells have no own
        // format if the columns come back.
        r.colours.removeIf([count](const auto &it) { return it.key() >= count; });
    }
    notify([&](GridObserver &o) { o.gridReset(); });
}

void StringGrid::setRowCount(int count)
{
    count = qMax(0, count);
    const int old = rowCount();
    if (count > old) {
        notify([&](GridObserver &o) { o.rowsAboutToBeInserted(old, count - 1); });
        for (int i = old; i < count; ++i) {
            m_rows.push_back(makeRow());
            // Added rows are present, so while rows are hidden each one must also be listed, or
            // rowCount() would not grow.
            if (m_hiddenCount)
                m_present.push_back(int(m_rows.size() - 1));
        }
        notify([&](GridObserver &o) { o.rowsInserted(); });
    } else if (count < old) {
        // Rows are erased from the highest number down, so the present indices still to be used
        // keep pointing at the same rows.
        notify([&](GridObserver &o) { o.rowsAboutToBeRemoved(count, old - 1); });
        // Rows present beyond `count` go; hidden rows among them stay hidden.
        for (int r = old - 1; r >= count; --r)
            m_rows.erase(m_rows.begin() + qsizetype(actual(r)));
        // The loop leaves the present list stale, so it is rebuilt once here, before observers
        // hear that the removal is done.
        rebuildPresent();
        notify([&](GridObserver &o) { o.rowsRemoved(); });
    }
}

QString StringGrid::cell(int col, int row) const
{
    return valid(col, row) ? at(row).cells[col] : QString();
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    if (!valid(col, row))
        return;
    at(row).cells[col] = text;
    // Every write is reported, even when the text stays the same.
    notify([&](GridObserver &o) { o.cellChanged(col, row); });
}

void StringGrid::clearColumn(int col)
{
    if (col < 0 || col >= m_colCount)
        return;
    for (int r = 0; r < rowCount(); ++r) {
        // Goes through setCell, so each cell that was not empty sends its own cellChanged; empty
        // cells send nothing.
        if (!at(r).cells[col].isEmpty())
            setCell(col, r, QString());
    }
}

void StringGrid::clearCells()
{
    notify([&](GridObserver &o) { o.gridAboutToReset(); });
    // Hidden rows would come back empty; they go instead.
    std::erase_if(m_rows, [](const Row &r) { return r.hidden; });
    // Row heights are left as they were.
    for (Row &r : m_rows) {
        for (QString &c : r.cells)
            c.clear();
        r.colours.clear();
    }
    // No row is hidden any more, so this empties the present list and sets the hidden count to 0.
    rebuildPresent();
    notify([&](GridObserver &o) { o.gridReset(); });
}

int StringGrid::colWidth(int col) const
{
    return (col >= 0 && col < m_colCount) ? m_colWidths[size_t(col)] : 0;
}

void StringGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= m_colCount)
        return;
    // Negative widths become 0; an unchanged width sends no notification.
    width = qMax(0, width);
    if (m_colWidths[size_t(col)] == width)
        return;
    m_colWidths[size_t(col)] = width;
    notify([&](GridObserver &o) { o.columnWidthChanged(col); });
}

int StringGrid::rowHeight(int row) const
{
    return (row >= 0 && row < rowCount()) ? at(row).height : 0;
}

void StringGrid::setRowHeight(int row, int height)
{
    if (row < 0 || row >= rowCount())
        return;
    // Negative heights become 0; the change is reported even when the height is the same.
    at(row).height = qMax(0, height);
    notify([&](GridObserver &o) { o.rowHeightChanged(row); });
}

bool StringGrid::hasOwnFormat(int col, int row) const
{
    return valid(col, row) && at(row).colours.contains(col);
}

int StringGrid::cellColour(int col, int row) const
{
    // A cell without an own colour, or out of range, reads as clNone.
    return valid(col, row) ? at(row).colours.value(col, clNone) : clNone;
}

void StringGrid::setCellColour(int col, int row, int colour)
{
    if (!valid(col, row))
        return;
    // insert replaces any earlier colour of the same cell.
    at(row).colours.insert(col, colour);
    notify([&](GridObserver &o) { o.cellChanged(col, row); });
}

void StringGrid::addRow()
{
    insertRow(rowCount());
}

void StringGrid::insertRow(int row)
{
    // Numbers past the end append; negative ones insert at the top.
    row = std::clamp(row, 0, rowCount());
    notify([&](GridObserver &o) { o.rowsAboutToBeInserted(row, row); });
    // The new row goes just before the row present now at that number, so hidden rows before it
    // stay before it; at the end it goes after every row, hidden ones included.
    const size_t pos = row < rowCount() ? actual(row) : m_rows.size();
    m_rows.insert(m_rows.begin() + qsizetype(pos), makeRow());
    // Indices after the insertion point have shifted by one, so the list is rebuilt rather than
    // patched.
    if (m_hiddenCount)
        rebuildPresent();
    notify([&](GridObserver &o) { o.rowsInserted(); });
}

void StringGrid::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    notify([&](GridObserver &o) { o.rowsAboutToBeRemoved(row, row); });
    m_rows.erase(m_rows.begin() + qsizetype(actual(row)));
    if (m_hiddenCount)
        rebuildPresent();
    notify([&](GridObserver &o) { o.rowsRemoved(); });
}

void StringGrid::takeContent(StringGrid &&source)
{
    notify([&](GridObserver &o) { o.gridAboutToReset(); });
    // Only this grid's observers see the reset; the observers of source are not told.
    m_colCount = source.m_colCount;
    m_rows = std::move(source.m_rows);
    m_colWidths = std::move(source.m_colWidths);
    rebuildPresent();
    notify([&](GridObserver &o) { o.gridReset(); });
    // The moved-from vectors are cleared and refilled explicitly, leaving source with its column
    // count, default widths and no rows.
    source.m_rows.clear();
    source.m_colWidths.assign(size_t(source.m_colCount), defaultColWidth);
    // With its rows gone, source's hidden count returns to 0.
    source.rebuildPresent();
}

void StringGrid::appendRowsFrom(const StringGrid &source, int firstRow)
{
    firstRow = qMax(0, firstRow);
    const int end = source.rowCount(); // fixed first: `source` may be this grid
    const int count = end - firstRow;
    if (count <= 0)
        return;
    const int old = rowCount();
    notify([&](GridObserver &o) { o.rowsAboutToBeInserted(old, old + count - 1); });
    // One allocation covers all the added rows.
    m_rows.reserve(m_rows.size() + size_t(count));
    for (int r = firstRow; r < end; ++r) {
        Row row;
        // rowCells reads through the source's present numbering, so the hidden rows of source are
        // skipped; when source is this grid, the rows just appended lie past end and are not read
        // again.
        row.cells = source.rowCells(r);
        row.cells.resize(m_colCount);
        m_rows.push_back(std::move(row));
        if (m_hiddenCount)
            m_present.push_back(int(m_rows.size() - 1));
    }
    notify([&](GridObserver &o) { o.rowsInserted(); });
}

void StringGrid::applyDataRowOrder(const std::vector<int> &order)
{
    const int first = qMin(m_fixedRows, rowCount());
    // order has one entry per data row, each entry a present row number from first on.
    Q_ASSERT(order.size() == size_t(rowCount() - first));
    notify([&](GridObserver &o) { o.gridAboutToReset(); });
    // Hidden rows keep their places; the rows present are reordered among theirs, in place,
    // one cycle of the permutation at a time.
    std::vector<bool> done(order.size(), false);
    // Example with first 1 and order {3, 1, 2}: row 1 is carried out, row 1 takes row 3, row 3
    // takes row 2, and the carried row lands in row 2, closing the cycle; the done flags then skip
    // slots 1 and 2.
    for (size_t start = 0; start < order.size(); ++start) {
        if (done[start])
            continue;
        // Lifting the first row of a cycle out frees its place, so each row is moved once and the
        // table is never copied.
        Row carried = std::move(at(first + int(start)));
        size_t slot = start;
        for (;;) {
            done[slot] = true;
            const size_t from = size_t(order[slot] - first);
            // The cycle closes when the next source is the start, whose row is the one being
            // carried.
            if (from == start) {
                at(first + int(slot)) = std::move(carried);
                break;
            }
            at(first + int(slot)) = std::move(at(first + int(from)));
            slot = from;
        }
    }
    notify([&](GridObserver &o) { o.gridReset(); });
}

void StringGrid::sortDataRows(const std::function<bool(int, int)> &less)
{
    const int first = qMin(m_fixedRows, rowCount());
    // Holds the current numbers of the data rows; with one fixed row and four rows present it is
    // {1, 2, 3}.
    std::vector<int> order(size_t(rowCount() - first));
    std::iota(order.begin(), order.end(), first);
    // stable_sort keeps equal rows in their current order, and the sorted numbers are exactly the
    // form applyDataRowOrder takes.
    std::stable_sort(order.begin(), order.end(), less);
    applyDataRowOrder(order);
}

std::vector<StringGrid::CompiledFilter> StringGrid::compileFilters() const
{
    std::vector<CompiledFilter> tests;
    if (!m_filterCompiler && !m_filterTest)
        return tests; // nothing decides: every row passes
    tests.reserve(size_t(m_filters.size()));
    for (const FilterEntry &f : m_filters) {
        // When a compiler is set it is used instead of the plain test, and each condition is read
        // only once, here.
        if (m_filterCompiler)
            tests.push_back({f.column, m_filterCompiler(f.condition)});
        else
            tests.push_back({f.column, [test = m_filterTest, condition = f.condition](
                                           const QString &cell) { return test(cell, condition); }});
    }
    return tests;
}

bool StringGrid::rowPasses(const Row &row, const std::vector<CompiledFilter> &tests) const
{
    // Filters on a column outside the grid test the empty text.
    static const QString outside;
    for (const CompiledFilter &f : tests) {
        const QString &text =
            (f.column >= 0 && f.column < m_colCount) ? row.cells[f.column] : outside;
        // An entry without a test passes every row.
        if (f.test && !f.test(text))
            return false;
    }
    return true;
}

void StringGrid::setFilterActive(bool on)
{
    // Switching off while already off does nothing; switching on always recompiles and re-tests
    // every row.
    if (!on && !m_filterActive)
        return;
    // The tests are built once and shared by all rows.
    const std::vector<CompiledFilter> tests = on ? compileFilters() : std::vector<CompiledFilter>();
    notify([&](GridObserver &o) { o.gridAboutToReset(); });
    m_filterActive = on;
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].hidden = on && int(r) >= m_fixedRows && !rowPasses(m_rows[r], tests);
    rebuildPresent();
    notify([&](GridObserver &o) { o.gridReset(); });
}

} // namespace tallyglass
