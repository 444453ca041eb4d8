// Filter conditions against cell texts, and a condition list applied to a small results grid.
// The input is a condition and a cell text (UTF-8) separated by the first zero byte; the first
// byte of the input, taken off, picks the column of a condition row and the decimal separator.
// Checked on every input: a pattern and its negation ("!" in front) never agree; ">" and "<="
// (and "<" and ">=") of one threshold always disagree; applying a list built from the input
// hides no row of a grid without data and never loses a row.

#include "FilterEngine.h"
#include "FuzzCheck.h"
#include "ProductTable.h"

#include <QString>

#include <cstdint>

using namespace tallyglass;

namespace {

// The condition as the engine reads it before deciding its kind: blanks (code 32 and below)
// outside double quotes dropped.
QString squeezed(const QString &condition)
{
    QString out;
    bool quoted = false;
    for (const QChar c : condition) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c.unicode() <= 32)
            continue;
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QString condition = QString::fromUtf8(zero < 0 ? rest : rest.first(zero));
    const QString cell = zero < 0 ? QString() : QString::fromUtf8(rest.sliced(zero + 1));
    const QChar separator = (pick & 0x80) ? QChar(u',') : QChar(u'.');

    const bool passes = filterPasses(cell, condition, separator);
    const QString head = squeezed(condition);
    QString unquoted = head;
    unquoted.remove(u'"');
    if (!head.startsWith(u'>') && !head.startsWith(u'<') && !head.startsWith(u'=')
        && !unquoted.startsWith(u'!'))
        FUZZ_CHECK(filterPasses(cell, QStringLiteral("!") + condition, separator) == !passes);
    if (!head.startsWith(u'=')) {
        FUZZ_CHECK(filterPasses(cell, u'>' + condition, separator)
                   != filterPasses(cell, QStringLiteral("<=") + condition, separator));
        FUZZ_CHECK(filterPasses(cell, u'<' + condition, separator)
                   != filterPasses(cell, QStringLiteral(">=") + condition, separator));
    }

    // The condition as a row's value on one column, applied to a grid of one product (the cell
    // in every column) and to a grid without data.
    const QStringList &names = filterColumnNames();
    const QString column = names[pick % names.size()];
    const QStringList &types = isTextFilterColumn(column) ? textCompareTypes() : numberCompareTypes();
    StringGrid list;
    SetFilterGrid(list);
    AddConditionRow(list, column, types[(pick >> 4) % types.size()], condition);
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    SetFilters(grid, list, nullptr, separator);
    FUZZ_CHECK(grid.rowCount() == 2 && grid.hiddenRowCount() == 0);
    for (int c = 0; c < grid.colCount(); ++c)
        grid.setCell(c, 1, c == 0 ? QStringLiteral("<Z>x</Z>") : cell);
    QuickFilterChecks checks;
    SetFilters(grid, list, &checks, separator);
    FUZZ_CHECK(grid.rowCount() + grid.hiddenRowCount() == 2);
    ClearAllFilters(grid, list, &checks);
    FUZZ_CHECK(grid.rowCount() == 2 && !checks.any() && isBlankFilterList(list));
    return 0;
}
