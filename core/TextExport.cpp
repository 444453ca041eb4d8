#include "TextExport.h"

#include "CategoryItem.h"
#include "ProgramValues.h"
#include "ProductTable.h"
#include "header.h"

namespace tallyglass {

namespace {

// The text of the link in a cell: what follows its first ">" up to the next "<"; empty for a
// cell without a link (a plain "NA", say).
QStringView linkText(const QString &cell)
{
    const qsizetype gt = cell.indexOf(u'>');
    if (gt < 0)
        return {};
    const qsizetype lt = cell.indexOf(u'<', gt + 1);
    if (lt < 0)
        return {};
    return QStringView(cell).sliced(gt + 1, lt - gt - 1);
}

// One field wrapped in double quotes, with a comma before it unless it begins its line.
void appendField(QString &out, QStringView field, bool first = false)
{
    if (!first)
        out += u',';
    out += u'"';
    if (!field.contains(u'"')) {
        out += field;
    } else {
        // Doubled, so that another program reads a field with a double quote in it whole.
        for (const QChar c : field) {
            if (c == u'"')
                out += u'"';
            out += c;
        }
    }
    out += u'"';
}

} // namespace

QString exportHost(const QString &productIdCell)
{
    const QStringList domains = StorefrontDomains();
    const qsizetype open = productIdCell.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : productIdCell.indexOf(u'"', open + 1);
    const QStringView address =
        close < 0 ? QStringView() : QStringView(productIdCell).sliced(open + 1, close - open - 1);
    return asciiLower(address).contains(domains[0]) ? domains[0] : domains[1];
}

QByteArray exportText(const StringGrid &grid)
{
    static const QStringList fieldNames{
        QStringLiteral("Product Link"), QStringLiteral("Rank"),       QStringLiteral("Category"),
        QStringLiteral("Product ID"),   QStringLiteral("Title"),      QStringLiteral("Top 100"),
        QStringLiteral("List Price"),   QStringLiteral("Sale Price"), QStringLiteral("Savings"),
        QStringLiteral("Savings %"),    QStringLiteral("Commissions"), QStringLiteral("Rating"),
        QStringLiteral("Reviews"),      QStringLiteral("Reviews Link"),
    };
    // Built line by line into UTF-8, so that the whole text is held once, not also as UTF-16.
    QByteArray out;
    out.reserve(qsizetype(grid.rowCount()) * 240);
    QString line;
    line.reserve(1024);
    for (const QString &name : fieldNames)
        appendField(line, name, &name == &fieldNames.front());
    line += QStringLiteral("\r\n");
    out += line.toUtf8();

    const QString itemPrefix = QStringLiteral("http://www.%1") + AmazonItemURL;
    const QString reviewPrefix = QStringLiteral("http://www.%1") + AmazonReviewsURL;
    const QStringList domains = StorefrontDomains();
    const QString itemLinks[] = {itemPrefix.arg(domains[0]), itemPrefix.arg(domains[1])};
    const QString reviewLinks[] = {reviewPrefix.arg(domains[0]), reviewPrefix.arg(domains[1])};
    const QString none;
    const int cols = grid.colCount();
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QList<QString> &cells = grid.rowCells(r);
        auto cell = [&](int c) -> const QString & { return c < cols ? cells[c] : none; };
        const QString &idCell = cell(product::ProductId);
        const int site = exportHost(idCell) == domains[0] ? 0 : 1;
        QString id = trimBlanks(linkText(idCell)).toString();
        if (id.contains(u'\r') || id.contains(u'\n'))
            id = RemoveNewLines(id);
        QString title = cell(product::Title);
        if (title.contains(u'"'))
            title.remove(u'"');
        if (title.contains(u'\r') || title.contains(u'\n'))
            title = RemoveNewLines(title);

        line.resize(0);
        appendField(line, itemLinks[site] + id, true);
        appendField(line, trimBlanks(cell(product::Rank)));
        appendField(line, trimBlanks(cell(product::Category)));
        appendField(line, id);
        appendField(line, trimBlanks(title));
        for (int c = product::Top100; c <= product::Rating; ++c)
            appendField(line, trimBlanks(cell(c)));
        appendField(line, trimBlanks(linkText(cell(product::Reviews))));
        appendField(line, reviewLinks[site] + id);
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
