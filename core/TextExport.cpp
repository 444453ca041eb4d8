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

void appendField(QString &line, QStringView field)
{
    if (!line.isEmpty() && !line.endsWith(u'\n'))
        line += u',';
    line += u'"';
    // Doubled, so that another program reads a field with a double quote in it whole.
    for (const QChar c : field) {
        if (c == u'"')
            line += u'"';
        line += c;
    }
    line += u'"';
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
    QString out;
    out.reserve(qsizetype(grid.rowCount()) * 320);
    for (const QString &name : fieldNames)
        appendField(out, name);
    out += QStringLiteral("\r\n");

    for (int r = 1; r < grid.rowCount(); ++r) {
        const QString idCell = grid.cell(product::ProductId, r);
        const QString site = QStringLiteral("http://www.") + exportHost(idCell);
        const QString id = RemoveNewLines(trimBlanks(linkText(idCell)).toString());
        const QString title = RemoveNewLines(deletesub(QStringLiteral("\""), grid.cell(product::Title, r)));

        appendField(out, site + AmazonItemURL + id);
        appendField(out, trimBlanks(grid.cell(product::Rank, r)));
        appendField(out, trimBlanks(grid.cell(product::Category, r)));
        appendField(out, id);
        appendField(out, trimBlanks(title));
        for (int c = product::Top100; c <= product::Rating; ++c)
            appendField(out, trimBlanks(grid.cell(c, r)));
        const QString reviews = grid.cell(product::Reviews, r);
        appendField(out, trimBlanks(linkText(reviews)));
        appendField(out, site + AmazonReviewsURL + id);
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

RecordResult saveTextExport(const StringGrid &grid, const QString &path)
{
    return writeFileAtomically(path, exportText(grid));
}

} // namespace tallyglass
