#pragma once

// The row commands of the results table, on the cells the user has selected: copying cell texts,
// product links or review links to the clipboard, the web search for a product's title, the
// keyword tool, deleting the selected rows, clearing all data, and finding text in the cells.
// The clipboard, the browser and every question and warning go through the host.

#include "Host.h"
#include "StringGrid.h"

#include <QList>
#include <QString>

#include <functional>

namespace tallyglass {

// A rectangle of cells in grid coordinates (row 0 is the header row), bounds included.
struct CellRange
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool contains(int col, int row) const
    {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
    bool isEmpty() const { return right < left || bottom < top; }
};

// The cells the grid reports as selected: dragged or Shift-extended ranges, cells added with
// Ctrl, the cell under the mouse on a right click. `current` is the rectangle of the current
// selection: the range the current cell lies in, or the current cell alone.
struct GridSelection
{
    QList<CellRange> ranges;
    CellRange current;

    // A row counts as selected when at least one of its cells is.
    bool rowSelected(int row) const;
};

// "Copy selected items" (and Ctrl+C): for each row present with selected cells, the texts of its
// selected cells in column order, each reduced to its visible text when it holds ">", its
// character references decoded, and followed by a tab, then CR LF. Leaves the clipboard alone when nothing was collected.
void CopySelectedData(const StringGrid &grid, const GridSelection &selection, Host &host);

// "Copy selected product links" / "Copy selected review links": for each row with a selected
// cell, the address of the link in its "Product ID" / "Reviews" cell (an empty line for a cell
// without one, as "NA"), each followed by CR LF.
void Copyselectedproductlinks(const StringGrid &grid, const GridSelection &selection, Host &host);
void Copyselectedreviewlinks(const StringGrid &grid, const GridSelection &selection, Host &host);

// The hosts of the two outside services.
inline constexpr char16_t webSearchHost[] = u"google.com";
inline constexpr char16_t keywordToolHost[] = u"adwords.google.com";

// "Search Google": on an empty table "Table is empty."; otherwise the title (column 4) of the
// first row inside the current selection, its character references decoded, goes to the
// clipboard, and the web search opens it percent-encoded after "http://www." + host + "/#q=".
// Nothing happens for an empty title.
void SearchGoogleforselectedproduct(const StringGrid &grid, const GridSelection &selection,
                                    Host &host);
// "Google keyword tool": opens "https://" + host + "/select/KeywordToolExternal".
void Googlekeywordtool(Host &host);

// "Clear": asks "Clear all data?" when the grid holds data (header cell of column 1 and cell
// (1, 1) both not empty); true when the user answered Yes and the data is to go.
bool confirmClearAllData(const StringGrid &grid, Host &host);

// ---- Find ----

struct CellPos
{
    int col = -1;
    int row = -1;
    bool isValid() const { return col >= 0 && row >= 0; }
    friend bool operator==(const CellPos &, const CellPos &) = default;
};

// What the find bar searches: a cell's text as shown (tags removed), given its text.
using ShownText = std::function<QString(const QString &cellText)>;

// The next cell after `from` whose shown text contains `text`: data rows present only, row by
// row and left to right within a row (backwards: the reverse), columns of width 0 (never shown)
// skipped, wrapping around past the end; `from` itself comes last. An invalid `from` starts
// before the first cell (backwards: after the last). Invalid when no cell matches or `text` is
// empty.
CellPos findInGrid(const StringGrid &grid, const QString &text, CellPos from, bool forward,
                   bool matchCase, const ShownText &shown);

} // namespace tallyglass
