#include "TextExport.h"

#include "CategoryItem.h"
#include "ProgramValues.h"
#include "ProductTable.h"
#include "header.h"

#include <QRegularExpression>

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

// One field wrapped in double quotes, with a comma before it unless it begins its line; `rest`
// follows `field` inside the same quotes.
void appendField(QString &out, QStringView field, QStringView rest = {}, bool first = false)
{
    if (!first)
        out += u',';
    out += u'"';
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

namespace {

const QStringList &fieldNames()
{
    static const QStringList names{
        QStringLiteral("Product Link"), QStringLiteral("Rank"),       QStringLiteral("Category"),
        QStringLiteral("Product ID"),   QStringLiteral("Title"),      QStringLiteral("Top 100"),
        QStringLiteral("List Price"),   QStringLiteral("Sale Price"), QStringLiteral("Savings"),
        QStringLiteral("Savings %"),    QStringLiteral("Commissions"), QStringLiteral("Rating"),
        QStringLiteral("Reviews"),      QStringLiteral("Reviews Link"),
    };
    return names;
}

// The export's fields of the rows present, one row at a time, as plain text before any
// escaping: what both the quoted-field text and the JSON write. The views stay valid until the
// next row is read.
class ExportRows
{
public:
    explicit ExportRows(const StringGrid &grid) : m_grid(grid), m_domains(StorefrontDomains())
    {
        for (int site = 0; site < 2; ++site) {
            m_itemLinks[site] = StorefrontAddress(site) + AmazonItemURL;
            m_reviewLinks[site] = StorefrontAddress(site) + AmazonReviewsURL;
        }
    }

    int firstRow() const { return 1; }
    int endRow() const { return m_grid.rowCount(); }

    // Fields 1 to 13 of the row (0 and 14 are the links, linkBase + id): the texts of a row.
    struct Row
    {
        QStringView linkBase[2]; // product link, then reviews link, without the ID
        QStringView id;
        QStringView field[14];   // by index as in the field names; 0 and 13 unused
    };

    Row read(int r)
    {
        const QList<QString> &cells = m_grid.rowCells(r);
        const int cols = m_grid.colCount();
        auto cell = [&](int c) { return c < cols ? QStringView(cells[c]) : QStringView(); };
        const QStringView idCell = cell(product::ProductId);
        const int site = siteOf(idCell, m_domains);
        QStringView id = trimBlanks(linkText(idCell));
        if (hasLineBreak(id)) {
            m_idClean = RemoveNewLines(id.toString());
            id = m_idClean;
        }
        // The texts leave as the user reads them in the grid: character references the page
        // wrote ("&amp;", "&#39;") are decoded first, before any of the field rules below.
        QStringView category = cell(product::Category);
        if (category.contains(u'&')) {
            m_categoryPlain = decodeCharacterReferences(category);
            category = m_categoryPlain;
        }
        QStringView title = cell(product::Title);
        if (title.contains(u'&')) {
            m_titlePlain = decodeCharacterReferences(title);
            title = m_titlePlain;
        }
        // The title loses its double quotes and line breaks.
        if (title.contains(u'"') || hasLineBreak(title)) {
            m_titleClean = title.toString();
            m_titleClean.remove(u'"');
            m_titleClean = RemoveNewLines(m_titleClean);
            title = m_titleClean;
        }

        Row row;
        row.linkBase[0] = m_itemLinks[site];
        row.linkBase[1] = m_reviewLinks[site];
        row.id = id;
        row.field[1] = trimBlanks(cell(product::Rank));
        row.field[2] = trimBlanks(category);
        row.field[3] = id;
        row.field[4] = trimBlanks(title);
        for (int c = product::Top100; c <= product::Rating; ++c)
            row.field[c - product::Top100 + 5] = trimBlanks(cell(c));
        row.field[12] = trimBlanks(linkText(cell(product::Reviews)));
        return row;
    }

private:
    const StringGrid &m_grid;
    const QStringList m_domains;
    QString m_itemLinks[2];
    QString m_reviewLinks[2];
    QString m_idClean;
    QString m_titleClean;
    QString m_titlePlain;
    QString m_categoryPlain;
};

// A field's text as a JSON number when it is one (thousands separators dropped), "null" for
// "NA" and an empty field, otherwise empty: the caller writes it as a string.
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
    for (int r = rows.firstRow(); r < rows.endRow(); ++r) {
        const ExportRows::Row row = rows.read(r);
        line.resize(0);
        appendField(line, row.linkBase[0], row.id, true);
        for (int f = 1; f <= 12; ++f)
            appendField(line, row.field[f]);
        appendField(line, row.linkBase[1], row.id);
        line += QStringLiteral("\r\n");
        out += line.toUtf8();
    }
    return out;
}

QByteArray exportJson(const StringGrid &grid)
{
    const QStringList &names = fieldNames();
    static const bool textField[14] = {true, false, true, true, true, false, false,
                                       false, false, false, false, false, false, true};
    QByteArray out("[");
    QString line;
    ExportRows rows(grid);
    // The empty row of a table without products is no product.
    const int end = ProductTable::holdsData(grid) ? rows.endRow() : rows.firstRow();
    for (int r = rows.firstRow(); r < end; ++r) {
        const ExportRows::Row row = rows.read(r);
        line = r == rows.firstRow() ? QStringLiteral("\n{") : QStringLiteral(",\n{");
        for (int f = 0; f < 14; ++f) {
            if (f > 0)
                line += u',';
            appendJsonString(line, names[f]);
            line += u':';
            if (f == 0 || f == 13) {
                appendJsonString(line, row.linkBase[f == 0 ? 0 : 1].toString().append(row.id));
                continue;
            }
            const QString number = textField[f] ? QString() : jsonNumber(row.field[f]);
            if (number.isEmpty())
                appendJsonString(line, row.field[f]);
            else
                line += number;
        }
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
