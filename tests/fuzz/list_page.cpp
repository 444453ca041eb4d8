// The list page reader on arbitrary pages (the reader of the layout the page has), and the
// category tree reader on the same page. The first byte chooses the reader's options (an
// empty category, so that the caption comes from the title; the storefront; the decimal
// separator); the rest is the page as UTF-8. Every row that comes out must have the forms the
// rest of the program relies on, and every category of the tree a name on one line and a link
// on the page's own host.

#include "CategoryTree.h"
#include "Extractor.h"
#include "FuzzCheck.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "Storefronts.h"

#include <QSet>
#include <QString>
#include <QUrl>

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
    // Bit 8 picks one of today's other storefronts by the high bits, with its number format.
    const auto sites = storefronts();
    const QString domain = (options & 8) ? QString::fromUtf16(sites[(options >> 4) % sites.size()].host)
                           : (options & 2) ? QStringLiteral("amazon.co.uk")
                                           : QStringLiteral("amazon.com");
    const QString separator = (options & 4) ? QStringLiteral(",") : QStringLiteral(".");
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const ListPage page = readListPage(code, category, domain, separator);

    const QString base = QStringLiteral("https://www.") + domain + QStringLiteral("/gp/bestsellers/x");
    const CategoryTree tree = readCategoryTree(code, base);
    FUZZ_CHECK(tree.found || (tree.subCategories.empty() && tree.name.isEmpty()));
    QSet<QString> links;
    for (const TreeEntry &e : tree.subCategories) {
        FUZZ_CHECK(!e.caption.isEmpty() && e.caption.size() <= 300);
        for (const QChar c : e.caption)
            FUZZ_CHECK(c.category() != QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t');
        const QUrl url(e.link);
        FUZZ_CHECK(url.scheme() == u"http" || url.scheme() == u"https");
        FUZZ_CHECK(url.host().compare(QStringLiteral("www.") + domain, Qt::CaseInsensitive) == 0);
        FUZZ_CHECK(!e.link.contains(u'<') && !e.link.contains(u' ') && !e.link.contains(u'\n'));
        FUZZ_CHECK(!links.contains(e.link));
        links.insert(e.link);
    }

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
