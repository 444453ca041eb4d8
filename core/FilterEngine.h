#pragma once

// The row filter of the results table. One condition list (column name, compare type, value per
// row, in a three-column grid) is edited by the quick filter menus and by the filter editor, and
// is applied as a whole by SetFilters: each condition row becomes filter entries of the results
// grid, the filtered columns' header cells get the highlight colour and the quick filter check
// marks are rebuilt from the list. Rows are hidden, never deleted.
//
// The window's versions of these operations are thin: they call the functions here and then
// bring their menus and header in line. The command-line front and the file commands call them
// directly with a grid and a condition list.

#include "ProductTable.h"
#include "StringGrid.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>

namespace tallyglass {

// ---- One filter entry against one cell ----

// A condition text of the row filter, read once and then tested against many cells. Both the
// condition and the cell compare in upper case; the cell is seen without its tags.
//   ">" ">=" "<" "<=" + threshold: as numbers when both sides read as numbers (see
//       readFilterNumber), otherwise as texts by character code over at most 255 characters;
//   anything else is a pattern that must match the whole cell: a leading "!" negates, double
//       quotes are ignored, "*" matches any run of characters, "?" any one character, every
//       other character (also "|", "(", ")") itself.
// Blanks outside double quotes and a leading "=" are dropped first. Matching takes at most
// cell length × pattern length steps, whatever the pattern.
class FilterCondition
{
public:
    explicit FilterCondition(QStringView condition, QChar decimalSeparator = u'.');

    bool passes(QStringView cellText) const;

private:
    enum class Kind { Greater, GreaterOrEqual, Less, LessOrEqual, Pattern };

    bool comparePasses(QStringView visible) const;
    bool patternMatches(QStringView visible) const;

    Kind m_kind = Kind::Pattern;
    bool m_negate = false;
    bool m_literal = false;      // a pattern without "*" or "?"
    QString m_text;              // upper case: the threshold, or the pattern without quotes
    bool m_thresholdIsNumber = false;
    double m_threshold = 0;
    QChar m_decimalSeparator;
};

// Whether a text reads as a number: at least one digit and otherwise only an optional sign,
// digits, at most one decimal separator (a point, or `decimalSeparator`) and an optional
// exponent ("5", "5.", ".5", "-1e3"). No thousands separators, no blanks inside.
bool readFilterNumber(QStringView text, QChar decimalSeparator, double &value);

// One-off evaluation: FilterCondition(condition).passes(cellText).
bool filterPasses(QStringView cellText, QStringView condition, QChar decimalSeparator = u'.');

// ---- The condition list ----

namespace filtercol {
enum : int { Column = 0, CompareType = 1, Value = 2, Count = 3 };
} // namespace filtercol

// The column names a condition can name (every results column but the link mark), in the
// order the editor offers them.
const QStringList &filterColumnNames();
// The columns whose conditions compare texts: "Category", "Product ID", "Title".
bool isTextFilterColumn(QStringView name);
// The columns whose conditions compare numbers: "Rank", "Top 100", the prices, "Savings",
// "Savings %", "Comm", "Rating", "Reviews".
bool isNumberFilterColumn(QStringView name);
// "Contains", "Does not contain".
const QStringList &textCompareTypes();
// "Equal to", "Greater than", "Less than", "Greater or equal to", "Less or equal to",
// "Not equal to".
const QStringList &numberCompareTypes();

// The characters a condition's value may not hold ("*?^<>=;&"): they would change what the
// condition text says. The editor refuses them as they are typed, the command line up front.
const QString &filterValueRefusedCharacters();

// Condition rows: the rows after the header row.
inline int conditionRowCount(const StringGrid &FilterGrid)
{
    return FilterGrid.rowCount() - 1;
}
// Exactly one condition row, and its value empty: what "Ok" clears and "Save" refuses.
bool isBlankFilterList(const StringGrid &FilterGrid);

// Resets the list to one blank condition row under the header "Column", "Compare Type",
// "Value"; widths 100 and 120 for the first two columns.
void SetFilterGrid(StringGrid &FilterGrid);
// Appends a blank condition row when the last row's three texts are all filled in.
void InsertNewFilter(StringGrid &FilterGrid);
// Upsert: overwrites the first row with the same column name and compare type, or fills a new
// row. No search is made while row 1's value is empty.
void AppendFilter(StringGrid &FilterGrid, const QString &tCol, const QString &tCompare,
                  const QString &tValue);
// `tValue` is a quick filter caption ("Less < 25"): removes the row holding its threshold. A
// list of one condition row is reset whatever that row holds.
void RemoveFilter(StringGrid &FilterGrid, const QString &tCol, const QString &tCompare,
                  const QString &tValue);
// Adds one condition row at the end (filling the blank row of a blank list): the command line's
// way of building a list, where two rows may share a column and compare type.
void AddConditionRow(StringGrid &FilterGrid, const QString &column, const QString &compare,
                     const QString &value);

// ---- Quick filter menus ----

struct QuickFilterMenu
{
    QString name;          // "RankPM"
    int dataColumn;        // the results grid column whose header opens it
    QString columnName;    // "Rank"
    QString compareType;   // "Less than"
    QString captionPrefix; // "Less < "
    QList<int> thresholds; // in item order

    // The value an item filters with, as the condition list holds it: "10".
    QString valueText(int item) const { return QString::number(thresholds.value(item)); }
    QString caption(int item) const { return captionPrefix + valueText(item); }
};

// The menus of the column table (quickFilterMenuCount of them), in column order, which is the
// order DoFilter visits them.
const std::array<QuickFilterMenu, quickFilterMenuCount> &quickFilterMenus();
// Index of the menu with that name, or -1.
int quickFilterMenuIndex(QStringView name);
// Index of the menu that the header of results column `col` opens, or -1 (columns 0, 2, 3, 4).
int quickFilterMenuForColumn(int col);

// The check marks of the quick filter menus.
class QuickFilterChecks
{
public:
    bool isChecked(int menu, int item) const;
    void setChecked(int menu, int item, bool checked);
    void uncheckMenu(int menu);
    void clear() { m_bits.fill(0); }
    // The first checked item of a menu in item order, or -1.
    int firstChecked(int menu) const;
    bool any() const;
    friend bool operator==(const QuickFilterChecks &, const QuickFilterChecks &) = default;

private:
    std::array<unsigned, quickFilterMenuCount> m_bits{};
};

// ---- Applying the list ----

// The own colour of a filtered column's header cell, which a header click keeps when sorting.
inline constexpr int filterHighlight = ProductTable::filteredSortHighlight;

// Applies the whole list to `DataGrid`: filter off, entries and header colours cleared, check
// marks cleared; then every condition row with a known column and a value left after removing
// * ? ^ < > & ; adds its entry and the "not NA" entry and colours its header; the check marks
// follow the rows; the filter goes on. A grid without data (cell (0, 1) empty) gets the entries
// and colours but hides nothing: its filter stays off. Nothing is copied.
void SetFilters(StringGrid &DataGrid, const StringGrid &FilterGrid,
                QuickFilterChecks *checks = nullptr, QChar decimalSeparator = u'.');

// Removes every filter: sort highlight none, header colours of every column but the first cleared, filter
// off and entries removed, check marks cleared, the list reset to a blank list.
void ClearAllFilters(StringGrid &DataGrid, StringGrid &FilterGrid,
                     QuickFilterChecks *checks = nullptr);

// The operations bound together for one results grid and one condition list, with the quick
// filter check marks they keep. Whoever shows the menus and the header listens to `onApplied`.
class FilterEngine
{
public:
    FilterEngine(StringGrid &dataGrid, StringGrid &filterGrid);

    StringGrid &dataGrid() { return m_dataGrid; }
    const QuickFilterChecks &checks() const { return m_checks; }

    // The user's decimal separator, accepted beside the point when numbers are read.
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    QChar decimalSeparator() const { return m_decimalSeparator; }
    // Called after every SetFilters and ClearAllFilters.
    void setAppliedHandler(std::function<void()> handler) { m_applied = std::move(handler); }

    void SetFilterGrid() { tallyglass::SetFilterGrid(m_filterGrid); }
    void InsertNewFilter() { tallyglass::InsertNewFilter(m_filterGrid); }
    void SetFilters();
    void ClearAllFilters();

    // A check box of quick filter menu `menu` toggled to `checked`: the menu keeps only that
    // item's mark, then DoFilter runs.
    void GridPMCheckClick(int menu, int item, bool checked);
    // `insertType` "insert" or "remove"; `theValue` the caption clicked. Writes the rows of every
    // menu with a checked item and applies the list.
    void DoFilter(const QString &PMName, const QString &insertType, const QString &theValue);

private:
    void applied();

    StringGrid &m_dataGrid;
    StringGrid &m_filterGrid;
    QuickFilterChecks m_checks;
    QChar m_decimalSeparator = u'.';
    std::function<void()> m_applied;
};

} // namespace tallyglass
