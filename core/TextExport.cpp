#include "TextExport.h"

#include "CategoryItem.h"
#include "ProgramValues.h"
#include "ProductTable.h"
#include "header.h"

namespace tallyglass {

namespace {

// The text of the link in a cell: what follows its first ">" up to the next "<"; empty for a
// cell without a link (a plain "NA", say).
QStringView linkText(QStringView cell)
{
    const qsizetype gt = cell.indexOf(u'>');
    if (gt < 0)
        return {};
    const qsizetype lt = cell.indexOf(u'<', gt + 1);
    if (lt < 0)
        return {};
    return QStringView(cell).sliced(gt + 1, lt - gt - 1);
}

// A signed number as the storefronts write them ("-5.01", "+3", "1,299.00").
bool readsAsNumber(QStringView field)
{
    qsizetype i = (field.startsWith(u'-') || field.startsWith(u'+')) ? 1 : 0;
    if (i >= field.size() || !field[i].isDigit())
        return false;
    for (; i < field.size(); ++i) {
        const QChar c = field[i];
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return false;
    }
    return true;
}

// Titles and categories come from the storefront: a field that a spreadsheet would take for a
// formula ("=HYPERLINK(…)", "@SUM(…)") gets a leading apostrophe, which spreadsheets show as text.
bool needsFormulaGuard(QStringView field)
{
    if (field.isEmpty())
        return false;
    const QChar c = field.front();
    const bool formulaStart = c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t'
                              || c == u'\r';
    return formulaStart && !readsAsNumber(field);
}

// One field wrapped in double quotes, with a comma before it unless it begins its line; `rest`
// follows `field` inside the same quotes.
void appendField(QString &out, QStringView field, QStringView rest = {}, bool first = false)
{
    if (!first)
        out += u',';
    out += u'"';
    if (needsFormulaGuard(field))
        out += u'\'';
    for (const QStringView part : {field, rest}) {
        if (!part.contains(u'"')) {
            out += part;
            continue;
        }
        // Doubled, so that another program reads a field with a double quote in it whole.
        for (const QChar c : part) {
            if (c == u'"')
                out += u'"';
            out += c;
        }
    }
    out += u'"';
}

// Whether `text`, with A-Z lower-cased, contains `lower` (all lower case).
bool containsLowered(QStringView text, QStringView lower)
{
    const qsizetype n = lower.size();
    for (qsizetype at = 0; at + n <= text.size(); ++at) {
        qsizetype i = 0;
        while (i < n) {
            char16_t c = text[at + i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != lower[i].unicode())
                break;
            ++i;
        }
        if (i == n)
            return true;
    }
    return false;
}

// The address inside a cell's link: the text between its first and second double quote.
QStringView linkAddress(QStringView cell)
{
    const qsizetype open = cell.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : cell.indexOf(u'"', open + 1);
    return close < 0 ? QStringView() : cell.sliced(open + 1, close - open - 1);
}

bool hasLineBreak(QStringView s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// The storefront of a product: the first one whose domain its link names, else the second.
int siteOf(QStringView productIdCell, const QStringList &domains)
{
    return containsLowered(linkAddress(productIdCell), domains[0]) ? 0 : 1;
}

} // namespace

QString exportHost(const QString &productIdCell)
{
    const QStringList domains = StorefrontDomains();
    return domains[siteOf(productIdCell, domains)];
}

QByteArray exportText(const StringGrid &grid)
{
    static const QStringList fieldNames = [] {
        QStringList names;
        for (const ProductColumn &c : productColumns)
            names << QString::fromUtf16(c.exportName);
        names << QStringLiteral("Reviews Link");
        return names;
    }();
    // Built line by line into UTF-8, so that the whole text is held once, not also as UTF-16.
    QByteArray out;
    out.reserve(qsizetype(grid.rowCount()) * 240);
    QString line;
    line.reserve(1024);
    for (const QString &name : fieldNames)
        appendField(line, name, {}, &name == &fieldNames.front());
    line += QStringLiteral("\r\n");
    out += line.toUtf8();

    const QStringList domains = StorefrontDomains();
    const QString itemLinks[] = {StorefrontAddress(0) + AmazonItemURL, StorefrontAddress(1) + AmazonItemURL};
    const QString reviewLinks[] = {StorefrontAddress(0) + AmazonReviewsURL,
                                   StorefrontAddress(1) + AmazonReviewsURL};
    const int cols = grid.colCount();
    QString idClean;
    QString titleClean;
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QList<QString> &cells = grid.rowCells(r);
        auto cell = [&](int c) { return c < cols ? QStringView(cells[c]) : QStringView(); };
        const QStringView idCell = cell(product::ProductId);
        const int site = siteOf(idCell, domains);
        QStringView id = trimBlanks(linkText(idCell));
        if (hasLineBreak(id)) {
            idClean = RemoveNewLines(id.toString());
            id = idClean;
        }
        // The title loses its double quotes and line breaks.
        QStringView title = cell(product::Title);
        if (title.contains(u'"') || hasLineBreak(title)) {
            titleClean = title.toString();
            titleClean.remove(u'"');
            titleClean = RemoveNewLines(titleClean);
            title = titleClean;
        }

        line.resize(0);
        for (int c = 0; c < product::ColumnCount; ++c) {
            const bool first = c == 0;
            switch (productColumns[size_t(c)].exportRule) {
            case ExportRule::ProductLink:
                appendField(line, itemLinks[site], id, first);
                break;
            case ExportRule::Trimmed:
                appendField(line, trimBlanks(cell(c)), {}, first);
                break;
            case ExportRule::ProductId:
                appendField(line, id, {}, first);
                break;
            case ExportRule::LinkText:
                appendField(line, trimBlanks(linkText(cell(c))), {}, first);
                break;
            case ExportRule::Title:
                appendField(line, trimBlanks(title), {}, first);
                break;
            }
        }
        appendField(line, reviewLinks[site], id);
        line += QStringLiteral("\r\n");
        out += line.toUtf8();
    }
    return out;
}

RecordResult saveTextExport(const StringGrid &grid, const QString &path)
{
    return writeFileAtomically(path, exportText(grid));
}

} // namespace tallyglass
