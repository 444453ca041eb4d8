#include "RowCommands.h"

#include "ProductTable.h"
#include "fetch.h"
#include "header.h"

#include <QUrl>

namespace tallyglass {

namespace {

// The ranges that reach into `row`, so that the cells of a row are tested against those only.
QList<CellRange> rangesInRow(const GridSelection &selection, int row)
{
    QList<CellRange> out;
    for (const CellRange &r : selection.ranges) {
        if (row >= r.top && row <= r.bottom)
            out.append(r);
    }
    return out;
}

// The address of the link in a cell: everything up to and including the "h" of the first
// "href" goes, then everything up to and including the next double quote; what comes before
// the following double quote is the address. Empty for a cell without one.
QString linkAddress(QString text)
{
    const qsizetype href = text.indexOf(u"href");
    if (href >= 0)
        text.remove(0, href + 1);
    const qsizetype open = text.indexOf(u'"');
    if (open >= 0)
        text.remove(0, open + 1);
    const qsizetype close = text.indexOf(u'"');
    return close >= 0 ? text.left(close) : QString();
}

void copyLinks(const StringGrid &grid, const GridSelection &selection, Host &host,
               const QString &columnName)
{
    const int col = GetColIndex(grid, columnName);
    QString result;
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (selection.rowSelected(r))
            result += decodeCharacterReferences(linkAddress(grid.cell(col, r)))
                      + QStringLiteral("\r\n");
    }
    if (!result.isEmpty())
        host.setClipboardText(result);
}

bool cellMatches(const StringGrid &grid, int col, int row, const QString &text,
                 Qt::CaseSensitivity cs, const ShownText &shown)
{
    const QString &cell = grid.rowCells(row).at(col);
    return (shown ? shown(cell) : cell).contains(text, cs);
}

} // namespace

bool GridSelection::rowSelected(int row) const
{
    for (const CellRange &r : ranges) {
        if (!r.isEmpty() && row >= r.top && row <= r.bottom)
            return true;
    }
    return false;
}

void CopySelectedData(const StringGrid &grid, const GridSelection &selection, Host &host)
{
    QString result;
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QList<CellRange> inRow = rangesInRow(selection, r);
        if (inRow.isEmpty())
            continue;
        QString rowText;
        for (int c = 0; c < grid.colCount(); ++c) {
            bool selected = false;
            for (const CellRange &range : inRow)
                selected = selected || range.contains(c, r);
            if (!selected)
                continue;
            const QString &text = grid.rowCells(r).at(c);
            // What is pasted elsewhere reads as the grid shows it, references decoded.
            rowText += decodeCharacterReferences(text.contains(u'>') ? ParseOutData(text) : text);
            rowText += u'\t';
        }
        if (!rowText.isEmpty())
            result += rowText + QStringLiteral("\r\n");
    }
    if (!result.isEmpty())
        host.setClipboardText(result);
}

void Copyselectedproductlinks(const StringGrid &grid, const GridSelection &selection, Host &host)
{
    copyLinks(grid, selection, host, QStringLiteral("Product ID"));
}

void Copyselectedreviewlinks(const StringGrid &grid, const GridSelection &selection, Host &host)
{
    copyLinks(grid, selection, host, QStringLiteral("Reviews"));
}

void SearchGoogleforselectedproduct(const StringGrid &grid, const GridSelection &selection,
                                    Host &host)
{
    if (const QString message = noProductShownMessage(grid); !message.isEmpty()) {
        host.showWarning(message);
        return;
    }
    const CellRange &range = selection.current;
    if (range.isEmpty())
        return;
    const int row = qMax(1, range.top);
    if (row > range.bottom || row >= grid.rowCount())
        return;
    const QString title = decodeCharacterReferences(grid.cell(product::Title, row));
    if (title.isEmpty())
        return;
    host.setClipboardText(title);
    // Encoded whole, so that a "&", "#" or "+" in the title is searched for, not read as a
    // part of the address.
    host.openUrl(QStringLiteral("http://www.") + QString::fromUtf16(webSearchHost)
                 + QStringLiteral("/#q=") + QString::fromLatin1(QUrl::toPercentEncoding(title)));
}

void Googlekeywordtool(Host &host)
{
    host.openUrl(QStringLiteral("https://") + QString::fromUtf16(keywordToolHost)
                 + QStringLiteral("/select/KeywordToolExternal"));
}

bool confirmClearAllData(const StringGrid &grid, Host &host)
{
    return holdsUserData(grid) && host.askYesNo(QStringLiteral("Clear all data?"));
}

CellPos findInGrid(const StringGrid &grid, const QString &text, CellPos from, bool forward,
                   bool matchCase, const ShownText &shown)
{
    const int first = grid.fixedRows();
    const int rows = grid.rowCount() - first;
    const int cols = grid.colCount();
    if (text.isEmpty() || rows <= 0 || cols <= 0)
        return {};
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Cells numbered row by row from the first data row; `start` is where the walk begins.
    const qint64 total = qint64(rows) * cols;
    qint64 start;
    if (from.isValid() && from.row >= first && from.row < grid.rowCount() && from.col < cols)
        start = qint64(from.row - first) * cols + from.col;
    else
        start = forward ? total - 1 : 0; // the step below moves onto the first (last) cell
    for (qint64 step = 1; step <= total; ++step) {
        const qint64 i = forward ? (start + step) % total : ((start - step) % total + total) % total;
        const int row = int(i / cols) + first;
        const int col = int(i % cols);
        if (grid.colWidth(col) == 0)
            continue;
        if (cellMatches(grid, col, row, text, cs, shown))
            return {col, row};
    }
    return {};
}

} // namespace tallyglass
