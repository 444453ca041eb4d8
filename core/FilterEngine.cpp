/*
 * Filters the product grid by a list of conditions kept in a second grid with Column, Compare Type
 * and Value columns, and keeps the quick-filter menu checks in step with that list. SetFilters
 * turns each condition row into a condition text, such as "\"*red*\"" for a text column or ">10"
 * for a number column, and stores it on the data grid against that column. A compiler parses each
 * stored text once into a FilterCondition, which strips tags and blanks from a cell and then
 * compares it as a number, as text or by wildcard pattern. Ticking a quick menu item goes through
 * DoFilter, which edits the condition rows and then reapplies the whole list. FilterEngine holds
 * references to both grids, so they must outlive it.
 */
#include "FilterEngine.h"

#include "ProgramValues.h"
#include "ProductTable.h"
#include "header.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>

namespace tallyglass {

namespace {

// compareUpper reads at most this many units of each text, so two texts that agree on their first
// 255 characters compare as equal.
constexpr qsizetype maxComparedChars = 255;

// Every unit up to 32, control characters as well as space, counts as a blank when a condition is
// read.
bool isBlank(char16_t c)
{
    return c <= 32;
}

// Upper case of one UTF-16 unit; the ASCII range without a table look-up.
inline char16_t upper(char16_t c)
{
    if (c < 128)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}

// Upper-cases one unit at a time, so the result always has the input's length; patternMatches
// relies on this when it compares lengths before comparing units.
QString upperText(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = upper(s[i].unicode());
    return out;
}

// "BR" or "HR" in any letter case: the tags that read as line breaks.
bool isLineBreakTag(QStringView tag)
{
    // Only a tag body of exactly two units counts, so "<br/>" (body "br/") is dropped without
    // leaving a line break.
    return tag.size() == 2 && (upper(tag[0].unicode()) == u'B' || upper(tag[0].unicode()) == u'H')
           && upper(tag[1].unicode()) == u'R';
}

// -1, 0 or 1: `a` against the upper-case `b`, both cut to their first 255 characters, a prefix
// being the smaller.
int compareUpper(QStringView a, QStringView b)
{
    // Only `a` is folded to upper case here; callers pass the condition text, already upper-cased,
    // as `b`. Example: "abc" against "ABD" differs at index 2, and 'C' < 'D' gives -1; "AB"
    // against "ABC" gives -1 because it is the shorter prefix.
    const qsizetype na = std::min(a.size(), maxComparedChars);
    const qsizetype nb = std::min(b.size(), maxComparedChars);
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = upper(a[i].unicode());
        const char16_t cb = b[i].unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Whole-text match of the upper-case `pattern` ("*" any run, "?" any one character) against
// `text`, folded to upper case on the way. Greedy with one remembered star: when a later part
// fails, only the last star takes one more character, so the work is bounded by
// text length × pattern length and never grows exponentially with the number of stars.
bool wildcardMatch(QStringView pattern, QStringView text)
{
    // Trace of "A*C" against "abxc": 'A' matches; the star is remembered with resume = 1; 'C'
    // fails on 'B' and then on 'X', each time the star takes one more unit; 'C' then matches 'c'
    // and the text is used up with j == m, so the result is true.
    const char16_t *p = pattern.utf16();
    const char16_t *t = text.utf16();
    const qsizetype m = pattern.size();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (i < n) {
        // A star in the pattern is tested before "?" and literal units, so it always acts as a
        // wildcard and never matches a "*" in the text literally.
        if (j < m && p[j] == u'*') {
            star = j++;
            resume = i;
        } else if (j < m && (p[j] == u'?' || p[j] == upper(t[i]))) {
            ++i;
            ++j;
        } else if (star >= 0) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest. So "*" matches an empty text,
    // while an empty pattern matches only an empty text.
    while (j < m && p[j] == u'*')
        ++j;
    return j == m;
}

// The value of a condition row with the characters that would change a condition's meaning
// removed. Blanks and "=" stay.
QString cleanValue(const QString &raw)
{
    QString v = raw;
    // With these removed, a value typed into the list cannot add wildcards of its own or turn into
    // a comparison sign.
    v.removeIf([](QChar c) {
        switch (c.unicode()) {
        case u'*':
        case u'?':
        case u'^':
        case u'<':
        case u'>':
        case u'&':
        case u';':
            return true;
        default:
            return false;
        }
    });
    return v;
}

} // namespace

// ---- One filter entry against one cell ----

namespace {

// The text a filter sees in a cell: every "<" up to the next ">" dropped ("<BR>" and "<HR>" in
// any letter case becoming line breaks), then blanks trimmed at both ends. `buffer` holds the
// result when tags had to be removed; otherwise the view is into `cell`.
QStringView filterCellText(QStringView cell, QVarLengthArray<char16_t, 256> &buffer)
{
    // Fast path: with no "<" in the cell nothing is copied, and the returned view points into
    // `cell`.
    qsizetype lt = cell.indexOf(u'<');
    if (lt < 0)
        return trimBlanks(cell);
    buffer.clear();
    qsizetype i = 0;
    while (lt >= 0) {
        const qsizetype gt = cell.indexOf(u'>', lt + 1);
        if (gt < 0)
            break; // an open "<" to the end stays as text
        // Copies the text between the previous tag and this one. For "Price<br>12 <b>x</b>" the
        // loop builds "Price", then "\n", then "12 ", then "x", giving "Price\n12 x".
        buffer.append(cell.utf16() + i, lt - i);
        if (isLineBreakTag(cell.sliced(lt + 1, gt - lt - 1)))
            buffer.append(u'\n');
        i = gt + 1;
        lt = cell.indexOf(u'<', i);
    }
    // Appends the tail after the last closed tag, including any unclosed "<" and the text after
    // it.
    buffer.append(cell.utf16() + i, cell.size() - i);
    return trimBlanks(QStringView(buffer.constData(), buffer.size()));
}

} // namespace

// Fails on an empty text or on one that starts with a space, so such a cell falls back to a text
// comparison in comparePasses.
bool readFilterNumber(QStringView text, QChar decimalSeparator, double &value)
{
    if (text.isEmpty() || text[0] == u' ')
        return false; // readDecimal would skip leading blanks; a number here has none
    if (decimalSeparator == u'.' || !text.contains(decimalSeparator))
        return readDecimal(text, value);
    // A user separator other than "." is swapped for "." in a copy before reading. With "," as the
    // separator, "12,5" is read as 12.5.
    QVarLengthArray<char16_t, 64> copy(text.utf16(), text.utf16() + text.size());
    for (char16_t &c : copy) {
        if (c == decimalSeparator.unicode())
            c = u'.';
    }
    return readDecimal(QStringView(copy.constData(), copy.size()), value);
}

// Examples: "> = 10" becomes ">=10", giving GreaterOrEqual with threshold 10. "\"!*red box*\""
// keeps the blank inside the quotes and becomes a negated pattern "*RED BOX*".
FilterCondition::FilterCondition(QStringView condition, QChar decimalSeparator)
    : m_decimalSeparator(decimalSeparator)
{
    // Blanks outside double quotes go; a leading "=" goes; the rest compares in upper case.
    QString text;
    text.reserve(condition.size());
    bool quoted = false;
    // A double quote only toggles the quoted state; it is still appended, and only a pattern drops
    // the quotes later.
    for (const QChar c : trimBlanks(condition)) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && isBlank(c.unicode()))
            continue;
        text.append(c);
    }
    // Because the "=" goes, "Equal to 5" ends up as the literal pattern "5". It is matched as
    // whole text, not compared as a number.
    if (text.startsWith(u'='))
        text.remove(0, 1);
    text = upperText(text);

    QStringView rest = text;
    // Each two-unit sign is tested before its one-unit form, so ">=10" is not read as ">" against
    // the text "=10".
    if (rest.startsWith(u">=")) {
        m_kind = Kind::GreaterOrEqual;
        rest = rest.sliced(2);
    } else if (rest.startsWith(u'>')) {
        m_kind = Kind::Greater;
        rest = rest.sliced(1);
    } else if (rest.startsWith(u"<=")) {
        m_kind = Kind::LessOrEqual;
        rest = rest.sliced(2);
    } else if (rest.startsWith(u'<')) {
        m_kind = Kind::Less;
        rest = rest.sliced(1);
    }
    if (m_kind != Kind::Pattern) {
        // The rest is kept as upper-case text for compareUpper. It also serves as a number
        // threshold when it reads as one.
        m_text = rest.toString();
        m_thresholdIsNumber = readFilterNumber(m_text, m_decimalSeparator, m_threshold);
        return;
    }
    // Quotes are dropped only after blanks have been handled, so blanks inside the quotes survive
    // into the pattern.
    text.remove(u'"');
    if (text.startsWith(u'!')) {
        m_negate = true;
        text.remove(0, 1);
    }
    m_text = text;
    // A pattern with no wildcard takes the cheaper whole-text comparison in patternMatches.
    m_literal = !m_text.contains(u'*') && !m_text.contains(u'?');
}

bool FilterCondition::passes(QStringView cellText) const
{
    // The cell text is rebuilt on every call. The buffer holds 256 units before it needs the heap.
    QVarLengthArray<char16_t, 256> buffer;
    const QStringView visible = filterCellText(cellText, buffer);
    if (m_kind == Kind::Pattern)
        return patternMatches(visible) != m_negate;
    return comparePasses(visible);
}

bool FilterCondition::comparePasses(QStringView visible) const
{
    int order = 0;
    double cell = 0;
    // The comparison is numeric only when both the threshold and the cell read as numbers;
    // otherwise it is upper-case text order. Example: with ">10", the cell "n/a" compares "N/A"
    // with "10" as text; 'N' is above '1', so the cell passes.
    if (m_thresholdIsNumber && readFilterNumber(visible, m_decimalSeparator, cell))
        order = cell > m_threshold ? 1 : (cell < m_threshold ? -1 : 0);
    else
        order = compareUpper(visible, m_text);
    switch (m_kind) {
    case Kind::Greater:
        return order > 0;
    case Kind::GreaterOrEqual:
        return order >= 0;
    case Kind::Less:
        return order < 0;
    case Kind::LessOrEqual:
        return order <= 0;
    // passes sends patterns to patternMatches, so this case is only reached when comparePasses is
    // called directly.
    case Kind::Pattern:
        break;
    }
    return false;
}

bool FilterCondition::patternMatches(QStringView visible) const
{
    if (m_literal) {
        // Equal length is checked first, so the loop below never reads beyond either text.
        if (visible.size() != m_text.size())
            return false;
        const char16_t *p = QStringView(m_text).utf16();
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (upper(visible[i].unicode()) != p[i])
                return false;
        }
        return true;
    }
    return wildcardMatch(m_text, visible);
}

bool filterPasses(QStringView cellText, QStringView condition, QChar decimalSeparator)
{
    // Parses the condition on every call. SetFilters instead parses each condition once, through
    // its compiler.
    return FilterCondition(condition, decimalSeparator).passes(cellText);
}

// ---- The condition list ----

namespace {

bool isFilterColumnOfKind(QStringView name, FilterKind kind)
{
    // The header must match exactly, letter case included.
    for (const ProductColumn &c : productColumns)
        if (c.filter == kind && name == QStringView(c.header))
            return true;
    return false;
}

} // namespace

const QStringList &filterColumnNames()
{
    // Built on first use from productColumns in table order, leaving out columns whose filter kind
    // is None.
    static const QStringList names = [] {
        QStringList out;
        for (const ProductColumn &c : productColumns)
            if (c.filter != FilterKind::None)
                out << QString::fromUtf16(c.header);
        return out;
    }();
    return names;
}

bool isTextFilterColumn(QStringView name)
{
    return isFilterColumnOfKind(name, FilterKind::Text);
}

bool isNumberFilterColumn(QStringView name)
{
    return isFilterColumnOfKind(name, FilterKind::Number);
}

const QStringList &textCompareTypes()
{
    // conditionText compares against these exact texts. "Contains" on a text column gives a
    // positive pattern, and any other compare type gives the negated one.
    static const QStringList types{QStringLiteral("Contains"), QStringLiteral("Does not contain")};
    return types;
}

const QString &filterValueRefusedCharacters()
{
    static const QString characters = QStringLiteral("*?^<>=;&");
    return characters;
}

const QStringList &numberCompareTypes()
{
    // conditionText maps each of these exact texts to a sign; a compare type not in this list gets
    // no sign.
    static const QStringList types{
        QStringLiteral("Equal to"),         QStringLiteral("Greater than"),
        QStringLiteral("Less than"),        QStringLiteral("Greater or equal to"),
        QStringLiteral("Less or equal to"), QStringLiteral("Not equal to"),
    };
    return types;
}

bool isBlankFilterList(const StringGrid &FilterGrid)
{
    // Only the value decides: a single condition row with an empty value counts as blank, even if
    // its column or compare type is set.
    return conditionRowCount(FilterGrid) == 1 && FilterGrid.cell(filtercol::Value, 1).isEmpty();
}

// Resets the list to the header row plus one empty condition row.
void SetFilterGrid(StringGrid &FilterGrid)
{
    FilterGrid.clearCells();
    FilterGrid.setColCount(filtercol::Count);
    FilterGrid.setRowCount(2);
    FilterGrid.setFixedRows(1);
    FilterGrid.setFixedCols(0);
    FilterGrid.setCell(filtercol::Column, 0, QStringLiteral("Column"));
    FilterGrid.setCell(filtercol::CompareType, 0, QStringLiteral("Compare Type"));
    FilterGrid.setCell(filtercol::Value, 0, QStringLiteral("Value"));
    FilterGrid.setColWidth(filtercol::Column, 100);
    FilterGrid.setColWidth(filtercol::CompareType, 120);
}

void InsertNewFilter(StringGrid &FilterGrid)
{
    // Adds a row only when the last row is filled in every column, so a partly filled last row is
    // reused. With no condition row at all, nothing is added.
    const int last = FilterGrid.rowCount() - 1;
    if (last < 1)
        return;
    for (int c = 0; c < filtercol::Count; ++c) {
        if (FilterGrid.cell(c, last).isEmpty())
            return;
    }
    FilterGrid.addRow();
}

void AppendFilter(StringGrid &FilterGrid, const QString &tCol, const QString &tCompare,
                  const QString &tValue)
{
    // A list always has a condition row; one read from elsewhere might not.
    if (FilterGrid.rowCount() < 2)
        FilterGrid.setRowCount(2);
    int target = -1;
    // An empty first value means the list holds no condition yet, and the search is skipped.
    // Otherwise a row with the same column and compare type is overwritten, so each pair keeps a
    // single value, as a quick menu needs when its threshold changes.
    if (!FilterGrid.cell(filtercol::Value, 1).isEmpty()) {
        for (int r = 1; r < FilterGrid.rowCount(); ++r) {
            if (FilterGrid.cell(filtercol::Column, r) == tCol
                && FilterGrid.cell(filtercol::CompareType, r) == tCompare) {
                target = r;
                break;
            }
        }
    }
    if (target < 0) {
        InsertNewFilter(FilterGrid);
        target = FilterGrid.rowCount() - 1;
    }
    FilterGrid.setCell(filtercol::Column, target, tCol);
    FilterGrid.setCell(filtercol::CompareType, target, tCompare);
    FilterGrid.setCell(filtercol::Value, target, tValue);
}

void RemoveFilter(StringGrid &FilterGrid, const QString &tCol, const QString &tCompare,
                  const QString &tValue)
{
    // "Greater > 10" → "10": everything up to the first blank goes, twice.
    QString threshold = tValue;
    // Each pass drops everything up to and including the first blank. A text with no blank is left
    // as it is, because indexOf gives -1 and nothing is removed.
    for (int k = 0; k < 2; ++k)
        threshold.remove(0, threshold.indexOf(u' ') + 1);
    // With a single condition row, the list is reset whether or not that row matches.
    if (conditionRowCount(FilterGrid) == 1) {
        SetFilterGrid(FilterGrid);
        return;
    }
    for (int r = 1; r < FilterGrid.rowCount(); ++r) {
        if (FilterGrid.cell(filtercol::Column, r) == tCol
            && FilterGrid.cell(filtercol::CompareType, r) == tCompare
            && FilterGrid.cell(filtercol::Value, r) == threshold) {
            // Only the first matching row goes.
            FilterGrid.removeRow(r);
            return;
        }
    }
}

void AddConditionRow(StringGrid &FilterGrid, const QString &column, const QString &compare,
                     const QString &value)
{
    // A single row that is empty in all three cells is filled in place instead of being followed
    // by a new row.
    const bool blank = conditionRowCount(FilterGrid) == 1
                       && FilterGrid.cell(filtercol::Column, 1).isEmpty()
                       && FilterGrid.cell(filtercol::CompareType, 1).isEmpty()
                       && FilterGrid.cell(filtercol::Value, 1).isEmpty();
    if (!blank)
        FilterGrid.addRow();
    const int r = FilterGrid.rowCount() - 1;
    FilterGrid.setCell(filtercol::Column, r, column);
    FilterGrid.setCell(filtercol::CompareType, r, compare);
    FilterGrid.setCell(filtercol::Value, r, value);
}

// ---- Quick filter menus ----

const std::array<QuickFilterMenu, quickFilterMenuCount> &quickFilterMenus()
{
    // Each product column with a quick menu name fills the next entry, in column order.
    static const std::array<QuickFilterMenu, quickFilterMenuCount> menus = [] {
        std::array<QuickFilterMenu, quickFilterMenuCount> out;
        size_t m = 0;
        for (int col = 0; col < product::ColumnCount; ++col) {
            const ProductColumn &c = productColumns[size_t(col)];
            if (!c.quick.menuName)
                continue;
            QuickFilterMenu &menu = out[m++];
            menu.name = QString::fromUtf16(c.quick.menuName);
            menu.dataColumn = col;
            menu.columnName = QString::fromUtf16(c.header);
            menu.compareType = QString::fromUtf16(c.quick.compareType);
            menu.captionPrefix = QString::fromUtf16(c.quick.captionPrefix);
            menu.thresholds = QList<int>(c.quick.thresholds.begin(), c.quick.thresholds.end());
        }
        return out;
    }();
    return menus;
}

int quickFilterMenuIndex(QStringView name)
{
    const auto &menus = quickFilterMenus();
    for (int i = 0; i < quickFilterMenuCount; ++i) {
        if (menus[size_t(i)].name == name)
            return i;
    }
    return -1;
}

int quickFilterMenuForColumn(int col)
{
    const auto &menus = quickFilterMenus();
    for (int i = 0; i < quickFilterMenuCount; ++i) {
        if (menus[size_t(i)].dataColumn == col)
            return i;
    }
    return -1;
}

// One bit set per menu, one bit per item. Items outside 0 to 31 and unknown menus read as
// unchecked, and setChecked ignores them.
bool QuickFilterChecks::isChecked(int menu, int item) const
{
    if (menu < 0 || menu >= quickFilterMenuCount || item < 0 || item >= 32)
        return false;
    return (m_bits[size_t(menu)] >> item) & 1u;
}

void QuickFilterChecks::setChecked(int menu, int item, bool checked)
{
    if (menu < 0 || menu >= quickFilterMenuCount || item < 0 || item >= 32)
        return;
    if (checked)
        m_bits[size_t(menu)] |= 1u << item;
    else
        m_bits[size_t(menu)] &= ~(1u << item);
}

void QuickFilterChecks::uncheckMenu(int menu)
{
    if (menu >= 0 && menu < quickFilterMenuCount)
        m_bits[size_t(menu)] = 0;
}

int QuickFilterChecks::firstChecked(int menu) const
{
    if (menu < 0 || menu >= quickFilterMenuCount || m_bits[size_t(menu)] == 0)
        return -1;
    // The lowest set bit is taken: for the bits 0b1100 this gives item 2.
    return std::countr_zero(m_bits[size_t(menu)]);
}

bool QuickFilterChecks::any() const
{
    return std::any_of(m_bits.begin(), m_bits.end(), [](unsigned b) { return b != 0; });
}

// ---- Applying the list ----

namespace {

// The condition text a row of the list gives for a column of kind text or number; empty when
// the row adds no entry.
QString conditionText(const QString &column, const QString &compare, const QString &rawValue)
{
    const QString value = cleanValue(rawValue);
    // An empty value would make "Less than" hide every row and "Contains" test nothing: such a
    // row is not a condition yet.
    if (value.isEmpty())
        return QString();
    if (isTextFilterColumn(column)) {
        // Examples: "Contains" with "red" gives "\"*red*\"". "Greater than" with "10" gives ">10".
        // A number column with an unknown compare type gets the bare value, which is then read as
        // a literal pattern.
        return compare == u"Contains" ? QStringLiteral("\"*") + value + QStringLiteral("*\"")
                                      : QStringLiteral("\"!*") + value + QStringLiteral("*\"");
    }
    if (!isNumberFilterColumn(column))
        return QString();
    QString sign;
    if (compare == u"Equal to")
        sign = QStringLiteral("=");
    else if (compare == u"Greater than")
        sign = QStringLiteral(">");
    else if (compare == u"Less than")
        sign = QStringLiteral("<");
    else if (compare == u"Greater or equal to")
        sign = QStringLiteral(">=");
    else if (compare == u"Less or equal to")
        sign = QStringLiteral("<=");
    else if (compare == u"Not equal to")
        sign = QStringLiteral("!");
    return sign + value;
}

} // namespace

void SetFilters(StringGrid &DataGrid, const StringGrid &FilterGrid, QuickFilterChecks *checks,
                QChar decimalSeparator)
{
    // Everything is rebuilt from the list: filters off and cleared, header colours reset and
    // checks cleared before the rows are read again.
    DataGrid.setFilterActive(false);
    DataGrid.clearFilters();
    for (int c = 0; c < DataGrid.colCount(); ++c)
        DataGrid.setCellColour(c, 0, clNone);
    if (checks)
        checks->clear();

    const auto &menus = quickFilterMenus();
    for (int r = 1; r < FilterGrid.rowCount(); ++r) {
        const QString column = FilterGrid.cell(filtercol::Column, r);
        const QString compare = FilterGrid.cell(filtercol::CompareType, r);
        const QString raw = FilterGrid.cell(filtercol::Value, r);

        // A row whose value equals one of a menu's item texts, for that menu's column and compare
        // type, ticks that item. A list edited by hand therefore shows in the menus.
        if (checks) {
            for (int m = 0; m < quickFilterMenuCount; ++m) {
                const QuickFilterMenu &menu = menus[size_t(m)];
                if (menu.columnName != column || menu.compareType != compare)
                    continue;
                for (int item = 0; item < menu.thresholds.size(); ++item) {
                    if (menu.valueText(item) == raw) {
                        checks->setChecked(m, item, true);
                        break;
                    }
                }
            }
        }

        const QString condition = conditionText(column, compare, raw);
        if (condition.isEmpty())
            continue;
        const int col = GetColIndex(DataGrid, column);
        if (col < 0)
            continue; // a grid without that header has nothing to test
        DataGrid.addFilter({col, condition});
        DataGrid.setCellColour(col, 0, filterHighlight);
        // A second entry on the same column, which FilterCondition reads as a negated pattern. It
        // passes only cells that do not match nothingText.
        DataGrid.addFilter({col, QStringLiteral("!") + nothingText});
    }

    // Each condition text is parsed once into a FilterCondition held in the predicate, together
    // with the decimal separator captured here.
    DataGrid.setFilterCompiler([decimalSeparator](const QString &condition) -> FilterPredicate {
        return [test = FilterCondition(condition, decimalSeparator)](const QString &cell) {
            return test.passes(cell);
        };
    });
    // The placeholder row of a grid without data is no product: hiding it would leave the grid
    // without the row the next product is written into.
    if (ProductTable::holdsData(DataGrid))
        DataGrid.setFilterActive(true);
}

void ClearAllFilters(StringGrid &DataGrid, StringGrid &FilterGrid, QuickFilterChecks *checks)
{
    DataGrid.setSortHighlight(clNone);
    // Header colours are reset from column 1 up to the smaller of the product column count and the
    // grid's column count.
    for (int c = 1; c < product::ColumnCount && c < DataGrid.colCount(); ++c)
        DataGrid.setCellColour(c, 0, clNone);
    DataGrid.setFilterActive(false);
    DataGrid.clearFilters();
    if (checks)
        checks->clear();
    SetFilterGrid(FilterGrid);
}

FilterEngine::FilterEngine(StringGrid &dataGrid, StringGrid &filterGrid)
    : m_dataGrid(dataGrid), m_filterGrid(filterGrid)
{
}

void FilterEngine::applied()
{
    // The callback is optional; when set, it runs after every apply or clear.
    if (m_applied)
        m_applied();
}

void FilterEngine::SetFilters()
{
    tallyglass::SetFilters(m_dataGrid, m_filterGrid, &m_checks, m_decimalSeparator);
    applied();
}

void FilterEngine::ClearAllFilters()
{
    tallyglass::ClearAllFilters(m_dataGrid, m_filterGrid, &m_checks);
    applied();
}

void FilterEngine::GridPMCheckClick(int menu, int item, bool checked)
{
    const auto &menus = quickFilterMenus();
    if (menu < 0 || menu >= quickFilterMenuCount || item < 0
        || item >= menus[size_t(menu)].thresholds.size())
        return;
    // The whole menu is unchecked first, so ticking an item clears its siblings and unticking
    // leaves the menu with nothing checked.
    m_checks.uncheckMenu(menu);
    m_checks.setChecked(menu, item, checked);
    DoFilter(menus[size_t(menu)].name, checked ? QStringLiteral("insert") : QStringLiteral("remove"),
             menus[size_t(menu)].caption(item));
}

void FilterEngine::DoFilter(const QString &PMName, const QString &insertType,
                            const QString &theValue)
{
    const auto &menus = quickFilterMenus();
    const int clicked = quickFilterMenuIndex(PMName);
    // On "remove", the clicked menu's row is looked up by its caption, which RemoveFilter cuts
    // down to the threshold. On "insert" nothing is removed, because the new tick is already in
    // m_checks and the loop below appends it.
    if (insertType == u"remove" && clicked >= 0)
        RemoveFilter(m_filterGrid, menus[size_t(clicked)].columnName,
                     menus[size_t(clicked)].compareType, theValue);
    for (int m = 0; m < quickFilterMenuCount; ++m) {
        const int item = m_checks.firstChecked(m);
        if (item < 0)
            continue;
        const QuickFilterMenu &menu = menus[size_t(m)];
        // AppendFilter overwrites the row with the same column and compare type, so each checked
        // menu keeps one row. SetFilters then rebuilds the checks from the list.
        AppendFilter(m_filterGrid, menu.columnName, menu.compareType, menu.valueText(item));
    }
    SetFilters();
}

} // namespace tallyglass
