// The list page reader on arbitrary pages (the reader of the layout the page has). The first byte chooses the reader's options (an
// empty category, so that the caption comes from the title; the storefront; the decimal
// separator); the rest is the page as UTF-8. Every row that comes out must have the forms the
// rest of the program relies on.

#include "Extractor.h"
#include "FuzzCheck.h"
#include "ProductTable.h"
#include "ProgramValues.h"

#include <QString>

#include <cstdint>

using namespace tallyglass;

namespace {

bool onlyDigits(const QString &s, bool points)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (!((c >= u'0' && c <= u'9') || (points && c == u'.')))
            return false;
    }
    return true;
}

bool digitsOrMissing(const QString &s, bool points)
{
    return s == nothingText || onlyDigits(s, points);
}

// "12.34", "-0,50" and the like: what the reader writes for savings and commission.
bool fixedOrMissing(const QString &s, const QString &separator, int decimals)
{
    if (s == nothingText)
        return true;
    QStringView v(s);
    if (v.startsWith(u'-'))
        v = v.sliced(1);
    if (decimals == 0)
        return onlyDigits(v.toString(), false);
    const qsizetype sep = v.lastIndexOf(separator);
    return sep > 0 && v.size() - sep - separator.size() == decimals
           && onlyDigits(v.first(sep).toString(), false)
           && onlyDigits(v.sliced(sep + separator.size()).toString(), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    nothingText = QStringLiteral("NA");
    AmazonItemURL = QStringLiteral("/dp/");
    AmazonReviewsURL = QStringLiteral("/product-reviews/");
    tallyglass::abort = 0;

    const uint8_t options = data[0];
    const QString category = (options & 1) ? QString() : QStringLiteral("Books");
    const QString domain = (options & 2) ? QStringLiteral("amazon.co.uk") : QStringLiteral("amazon.com");
    const QString separator = (options & 4) ? QStringLiteral(",") : QStringLiteral(".");
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const ListPage page = readListPage(code, category, domain, separator);

    // The older layout gives at most one product per piece ending in "zg_clear".
    if (page.layout == PageLayout::Classic)
        FUZZ_CHECK(qsizetype(page.rows.size()) <= code.count(QStringLiteral("zg_clear"), Qt::CaseInsensitive));
    if (!category.isEmpty())
        FUZZ_CHECK(page.category == category);
    const QString link = QStringLiteral("http://www.") + domain + QStringLiteral("/dp/");
    for (const ProductRow &row : page.rows) {
        FUZZ_CHECK(row[product::LinkMark].startsWith(QStringLiteral("<Z>") + link));
        FUZZ_CHECK(row[product::LinkMark].endsWith(QStringLiteral("</Z>")));
        FUZZ_CHECK(row[product::Category] == page.category);
        FUZZ_CHECK(row[product::ProductId].startsWith(QStringLiteral("<a href=\"") + link));
        FUZZ_CHECK(!row[product::Title].isEmpty());
        FUZZ_CHECK(row[product::Rank] != nothingText);
        FUZZ_CHECK(digitsOrMissing(row[product::Top100], false));
        FUZZ_CHECK(digitsOrMissing(row[product::ListPrice], true));
        FUZZ_CHECK(digitsOrMissing(row[product::SalePrice], true));
        // The older reader keeps only products with a price; today's cards may have none.
        if (page.layout == PageLayout::Classic)
            FUZZ_CHECK(row[product::ListPrice] != nothingText || row[product::SalePrice] != nothingText);
        FUZZ_CHECK(digitsOrMissing(row[product::Rating], true));
        FUZZ_CHECK(fixedOrMissing(row[product::Savings], separator, 2));
        FUZZ_CHECK(fixedOrMissing(row[product::SavingsPercent], separator, 0));
        FUZZ_CHECK(fixedOrMissing(row[product::Comm], separator, 2));
        FUZZ_CHECK(row[product::Reviews] == nothingText
                   || row[product::Reviews].startsWith(QStringLiteral("<a href=\"http://www.") + domain
                                                       + QStringLiteral("/product-reviews/")));
    }
    return 0;
}
