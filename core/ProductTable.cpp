#include "ProductTable.h"

#include "header.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numeric>

namespace tallyglass {

namespace {

// The header texts of the columns compared as text after removing tags; every other column
// compares as numbers. Looked up by the grid's own header, once per comparison.
const QStringList &textCompareHeaders()
{
    static const QStringList headers = [] {
        QStringList out;
        for (const ProductColumn &c : productColumns)
            if (c.compare == CompareMode::Text)
                out << QString::fromUtf16(c.header);
        return out;
    }();
    return headers;
}

bool comparesAsText(const QString &header)
{
    for (const QString &h : textCompareHeaders())
        if (header == h)
            return true;
    return false;
}

} // namespace

const QStringList &ProductTable::headerTexts()
{
    static const QStringList headers = [] {
        QStringList out;
        for (const ProductColumn &c : productColumns)
            out << QString::fromUtf16(c.header);
        return out;
    }();
    return headers;
}

int ProductTable::initialWidth(int col)
{
    if (col < 0 || col >= product::ColumnCount)
        return -1;
    const int width = productColumns[size_t(col)].width;
    return width == sharedWidth ? -1 : width;
}

int ProductTable::computedWidth(int gridWidth)
{
    const int spare = gridWidth - fixedColumnsWidth - widthAllowance;
    const int perColumn = int(std::floor(spare / double(sharedColumnCount)));
    return std::max(0, perColumn);
}

void ProductTable::SetDataGrid(const QString &stype, int gridWidth)
{
    if (stype == u"FULL") {
        m_grid.setColCount(product::ColumnCount);
        m_grid.setRowCount(2);
        m_grid.clearCells();
        m_grid.setFixedRows(1);
        m_grid.setFixedCols(0);
        m_sortColumn = -1; // a fresh table has no sorted column: the next click sorts descending
    }
    const QStringList &headers = headerTexts();
    for (int c = 0; c < product::ColumnCount; ++c)
        m_grid.setCell(c, 0, headers[c]);
    const int shared = computedWidth(gridWidth);
    for (int c = 0; c < product::ColumnCount; ++c) {
        const int fixed = initialWidth(c);
        m_grid.setColWidth(c, fixed >= 0 ? fixed : shared);
    }
}

bool ProductTable::holdsData(const StringGrid &grid)
{
    return grid.rowCount() > 1 && !grid.cell(0, 1).isEmpty();
}

ProductTable::ItemCount ProductTable::itemCount(const StringGrid &grid)
{
    if (holdsData(grid))
        return {QStringLiteral("Total Items: ") + QString::number(grid.rowCount() - 1), false};
    return {QStringLiteral("Total Items: 0"), true};
}

void ProductTable::captureColumnRatios(int gridWidth)
{
    if (gridWidth <= 0)
        return; // a grid without width has no meaningful ratios; keep the last ones
    m_colRatios.resize(product::ColumnCount - 1);
    for (int c = 1; c < product::ColumnCount; ++c)
        m_colRatios[size_t(c - 1)] =
            static_cast<long double>(m_grid.colWidth(c)) / static_cast<long double>(gridWidth);
}

void ProductTable::applyColumnRatios(int gridWidth)
{
    if (m_colRatios.empty())
        return;
    // Round to nearest with ties to even, whatever mode the process was left in.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    for (int c = 1; c < product::ColumnCount; ++c) {
        const long double w = static_cast<long double>(gridWidth) * m_colRatios[size_t(c - 1)];
        m_grid.setColWidth(c, int(std::nearbyintl(w)));
    }
    std::fesetround(oldMode);
}

bool ProductTable::sortByHeaderClick(int col)
{
    if (!canSort(col) || col >= m_grid.colCount())
        return false;
    m_sortDescending = (col == m_sortColumn) ? !m_sortDescending : true;
    m_sortColumn = col;
    const bool ownColour = m_grid.hasOwnFormat(col, 0) && m_grid.cellColour(col, 0) != clNone;
    m_grid.setSortHighlight(ownColour ? filteredSortHighlight : clNone);
    sortRows(m_grid, col, m_sortDescending);
    return true;
}

void ProductTable::sortRows(StringGrid &grid, int col, bool descending)
{
    // Each cell's key is derived once. The comparison orders every non-number (a cell whose
    // number does not read, or reads below 0) before every number, numbers by value and
    // non-numbers by their text, so the rows fall into two runs that sort on their own.
    const int first = qMin(grid.fixedRows(), grid.rowCount());
    const int n = grid.rowCount() - first;
    const bool asText = comparesAsText(grid.cell(col, 0));
    std::vector<std::pair<double, int>> numbers;
    std::vector<std::pair<QString, int>> texts;
    if (asText)
        texts.reserve(size_t(n));
    else
        numbers.reserve(size_t(n));
    // Every cell lives in its own allocation, two pointers away from the row list: fetch the
    // rows ahead of time so that reading a column is not one cache miss after another.
    constexpr int listAhead = 16;
    constexpr int textAhead = 8;
    for (int i = 0; i < n; ++i) {
        const int row = first + i;
        if (i + listAhead < n)
            __builtin_prefetch(grid.rowCells(row + listAhead).constData() + col);
        if (i + textAhead < n) {
            const QString &ahead = grid.rowCells(row + textAhead).at(col);
            const char *chars = reinterpret_cast<const char *>(ahead.constData());
            // Link cells run over a few cache lines.
            for (qsizetype b = 0; b < ahead.size() * 2 && b < 256; b += 64)
                __builtin_prefetch(chars + b);
        }
        const QString &text = grid.rowCells(row).at(col);
        if (asText) {
            texts.emplace_back(StripHTML(text), row);
            continue;
        }
        const double number = StripNumber(text);
        if (number >= 0)
            numbers.emplace_back(number, row);
        else
            texts.emplace_back(text, row);
    }

    // Equal keys keep their row order: the row number breaks ties, so a plain sort is stable.
    if (descending)
        std::sort(numbers.begin(), numbers.end(), [](const auto &a, const auto &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    else
        std::sort(numbers.begin(), numbers.end());
    std::stable_sort(texts.begin(), texts.end(), [descending](const auto &a, const auto &b) {
        const int c = QStringView(a.first).compare(QStringView(b.first));
        return descending ? c > 0 : c < 0;
    });

    std::vector<int> order;
    order.reserve(size_t(n));
    auto appendNumbers = [&] {
        for (const auto &e : numbers)
            order.push_back(e.second);
    };
    auto appendTexts = [&] {
        for (const auto &e : texts)
            order.push_back(e.second);
    };
    if (descending) {
        appendNumbers();
        appendTexts();
    } else {
        appendTexts();
        appendNumbers();
    }
    grid.applyDataRowOrder(order);
}

int ProductTable::rawCompare(const StringGrid &grid, int col, int row1, int row2)
{
    const QString a = grid.cell(col, row1);
    const QString b = grid.cell(col, row2);
    return comparesAsText(grid.cell(col, 0)) ? MyHTMLCompare(a, b) : MyCompare(a, b);
}

} // namespace tallyglass
