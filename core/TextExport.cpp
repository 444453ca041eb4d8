#include "TextExport.h"

#include "CategoryItem.h"
#include "ProgramValues.h"
#include "ProductTable.h"
#include "RecordFile.h"
#include "Storefronts.h"
#include "header.h"

#include <QRegularExpression>

#include <array>
#include <vector>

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

// The host of an address: between "//" and the next "/", ":", "?" or "#".
QStringView hostOf(QStringView address)
{
    const qsizetype slashes = address.indexOf(u"//");
    if (slashes < 0)
        return {};
    const QStringView rest = address.sliced(slashes + 2);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u':' && rest[end] != u'?'
           && rest[end] != u'#')
        ++end;
    return rest.first(end);
}

// The storefront of a product: the one on whose host its link lies; for a link on no
// storefront's host, the US one when the link names its domain, else the UK one (as files
// written before there were other storefronts always had it).
int siteOf(QStringView productIdCell)
{
    const QStringView address = linkAddress(productIdCell);
    if (const int site = storefrontIndex(hostOf(address)); site >= 0)
        return site;
    return containsLowered(address, u"amazon.com") ? 0 : 1;
}

} // namespace

QString exportHost(const QString &productIdCell)
{
    return StorefrontDomains().at(siteOf(productIdCell));
}

namespace {

const QStringList &fieldNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ProductColumn &c : productColumns)
            out << QString::fromUtf16(c.exportName);
        out << QStringLiteral("Reviews Link");
        return out;
    }();
    return names;
}

// The export's fields of the rows present, one row at a time, as plain text before any
// quoting or guarding: what both the quoted-field text and the JSON write. The views stay valid
// until the next row is read.
class ExportRows
{
public:
    explicit ExportRows(const StringGrid &grid) : m_grid(grid)
    {
        for (int site = 0; site < int(storefronts().size()); ++site) {
            m_itemLinks.push_back(StorefrontAddress(site) + AmazonItemURL);
            m_reviewLinks.push_back(StorefrontAddress(site) + AmazonReviewsURL);
        }
    }

    struct Row
    {
        QStringView itemLink;   // the product address without the ID
        QStringView reviewLink; // the reviews address without the ID
        QStringView id;
        std::array<QStringView, product::ColumnCount> field; // the ProductLink column unused
    };

    Row read(int r)
    {
        const QList<QString> &cells = m_grid.rowCells(r);
        const int cols = m_grid.colCount();
        auto cell = [&](int c) { return c < cols ? QStringView(cells[c]) : QStringView(); };
        // The texts leave as the user reads them in the grid: character references the page
        // wrote ("&amp;", "&#39;") are decoded first, before any of the field rules.
        auto plain = [&](int c) {
            const QStringView text = cell(c);
            if (!text.contains(u'&'))
                return text;
            m_plain[size_t(c)] = decodeCharacterReferences(text);
            return QStringView(m_plain[size_t(c)]);
        };
        const QStringView idCell = cell(product::ProductId);
        const int site = siteOf(idCell);
        QStringView id = trimBlanks(linkText(idCell));
        if (hasLineBreak(id)) {
            m_idClean = RemoveNewLines(id.toString());
            id = m_idClean;
        }
        // The title loses its double quotes and line breaks.
        QStringView title = plain(product::Title);
        if (title.contains(u'"') || hasLineBreak(title)) {
            m_titleClean = title.toString();
            m_titleClean.remove(u'"');
            m_titleClean = RemoveNewLines(m_titleClean);
            title = m_titleClean;
        }

        Row row;
        row.itemLink = m_itemLinks[size_t(site)];
        row.reviewLink = m_reviewLinks[size_t(site)];
        row.id = id;
        for (int c = 0; c < product::ColumnCount; ++c) {
            switch (productColumns[size_t(c)].exportRule) {
            case ExportRule::ProductLink:
                break;
            case ExportRule::Trimmed:
                row.field[size_t(c)] = trimBlanks(plain(c));
                break;
            case ExportRule::ProductId:
                row.field[size_t(c)] = id;
                break;
            case ExportRule::LinkText:
                row.field[size_t(c)] = trimBlanks(linkText(cell(c)));
                break;
            case ExportRule::Title:
                row.field[size_t(c)] = trimBlanks(title);
                break;
            }
        }
        return row;
    }

private:
    const StringGrid &m_grid;
    std::vector<QString> m_itemLinks;   // by storefront
    std::vector<QString> m_reviewLinks; // by storefront
    QString m_idClean;
    QString m_titleClean;
    std::array<QString, product::ColumnCount> m_plain;
};

// A number field's text as a JSON number when it is one (thousands separators dropped), "null"
// for "NA" and an empty field, otherwise empty: the caller writes it as a string.
QString jsonNumber(QStringView text)
{
    if (text.isEmpty() || text == u"NA")
        return QStringLiteral("null");
    QString plain = text.toString();
    plain.remove(u',');
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    return number.match(plain).hasMatch() ? plain : QString();
}

void appendJsonString(QString &out, QStringView text)
{
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

} // namespace

QByteArray exportText(const StringGrid &grid)
{
    const QStringList &names = fieldNames();
    // Built line by line into UTF-8, so that the whole text is held once, not also as UTF-16.
    QByteArray out;
    out.reserve(qsizetype(grid.rowCount()) * 240);
    QString line;
    line.reserve(1024);
    for (const QString &name : names)
        appendField(line, name, {}, &name == &names.front());
    line += QStringLiteral("\r\n");
    out += line.toUtf8();

    ExportRows rows(grid);
    for (int r = 1; r < grid.rowCount(); ++r) {
        const ExportRows::Row row = rows.read(r);
        line.resize(0);
        for (int c = 0; c < product::ColumnCount; ++c) {
            const bool first = c == 0;
            if (productColumns[size_t(c)].exportRule == ExportRule::ProductLink)
                appendField(line, row.itemLink, row.id, first);
            else
                appendField(line, row.field[size_t(c)], {}, first);
        }
        appendField(line, row.reviewLink, row.id);
        line += QStringLiteral("\r\n");
        out += line.toUtf8();
    }
    return out;
}

QByteArray exportJson(const StringGrid &grid)
{
    const QStringList &names = fieldNames();
    QByteArray out("[");
    QString line;
    ExportRows rows(grid);
    // The empty row of a table without products is no product.
    const int end = ProductTable::holdsData(grid) ? grid.rowCount() : 1;
    for (int r = 1; r < end; ++r) {
        const ExportRows::Row row = rows.read(r);
        line = r == 1 ? QStringLiteral("\n{") : QStringLiteral(",\n{");
        for (int c = 0; c < product::ColumnCount; ++c) {
            if (c > 0)
                line += u',';
            appendJsonString(line, names[c]);
            line += u':';
            const ProductColumn &column = productColumns[size_t(c)];
            if (column.exportRule == ExportRule::ProductLink) {
                appendJsonString(line, row.itemLink.toString().append(row.id));
                continue;
            }
            const QString number =
                column.filter == FilterKind::Number ? jsonNumber(row.field[size_t(c)]) : QString();
            if (number.isEmpty())
                appendJsonString(line, row.field[size_t(c)]);
            else
                line += number;
        }
        line += u',';
        appendJsonString(line, names.last());
        line += u':';
        appendJsonString(line, row.reviewLink.toString().append(row.id));
        line += u'}';
        out += line.toUtf8();
    }
    out += "\n]\n";
    return out;
}

RecordResult saveTextExport(const StringGrid &grid, const QString &path)
{
    return writeFileAtomically(path, exportText(grid));
}

} // namespace tallyglass
