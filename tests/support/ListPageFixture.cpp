/*
 * Loads the three list-page templates once into one shared instance and fills their placeholders
 * by plain text replacement: product() turns a ProductSpec into one item, and page() wraps item
 * text in the page frame. Optional pieces are substituted before the text placeholders, so any
 * text placeholder inside an inserted piece is filled as well.
 */
#include "ListPageFixture.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

#ifndef TALLYGLASS_TEST_DATA_DIR
#error "TALLYGLASS_TEST_DATA_DIR must name tests/data"
#endif

namespace testing_support {

namespace {

QString readTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test data file");
    return QString::fromUtf8(file.readAll());
}

} // namespace

const ListPageFixture &ListPageFixture::instance()
{
    // Built on first use; if the constructor throws, the next call tries again.
    static const ListPageFixture fixture;
    return fixture;
}

ListPageFixture::ListPageFixture()
{
    m_page = readTemplate(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage.html"));
    m_item = readTemplate(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage_item.html"));
    const QStringList lines = readTemplate(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage_parts.txt"))
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(u'#'))
            continue;
        const qsizetype bar = line.indexOf(u'|');
        // Skips lines with no bar or with an empty name; a repeated name replaces the earlier
        // text.
        if (bar > 0)
            m_parts.insert(line.first(bar), line.sliced(bar + 1));
    }
}

QString ListPageFixture::product(const ProductSpec &p) const
{
    QString s = m_item;
    // A part name that is absent from the file inserts nothing, because QHash::value returns an
    // empty string.
    s.replace(QStringLiteral("{{DAYS}}"), p.hasDays ? m_parts.value(QStringLiteral("DAYS")) : QString());
    s.replace(QStringLiteral("{{TITLE}}"), p.hasTitle ? m_parts.value(QStringLiteral("TITLE")) : QString());
    s.replace(QStringLiteral("{{REVIEWS}}"), p.hasReviews ? m_parts.value(QStringLiteral("REVIEWS")) : QString());
    s.replace(QStringLiteral("{{LISTPRICE}}"),
              p.listPrice.isEmpty() ? QString() : m_parts.value(QStringLiteral("LISTPRICE")));
    s.replace(QStringLiteral("{{SALEPRICE}}"),
              p.salePrice.isEmpty() ? QString() : m_parts.value(QStringLiteral("SALEPRICE")));
    s.replace(QStringLiteral("{{RANK}}"), p.rank);
    s.replace(QStringLiteral("{{ASIN}}"), p.asin);
    s.replace(QStringLiteral("{{SLUG}}"), QStringLiteral("Product-%1").arg(p.n));
    s.replace(QStringLiteral("{{N}}"), QString::number(p.n));
    s.replace(QStringLiteral("{{DAYSTEXT}}"), p.daysText);
    s.replace(QStringLiteral("{{TITLETEXT}}"), p.title);
    s.replace(QStringLiteral("{{BYLINE}}"), p.byline);
    s.replace(QStringLiteral("{{RATING}}"), p.rating);
    s.replace(QStringLiteral("{{REVIEWCOUNT}}"), p.reviewCount);
    s.replace(QStringLiteral("{{LISTPRICETEXT}}"), p.listPrice);
    s.replace(QStringLiteral("{{SALEPRICETEXT}}"), p.salePrice);
    return s;
}

QString ListPageFixture::page(const QString &products, const QString &category) const
{
    QString s = m_page;
    s.replace(QStringLiteral("{{CATEGORY}}"), category);
    s.replace(QStringLiteral("{{PRODUCTS}}"), products);
    return s;
}

QString ListPageFixture::page(int count) const
{
    QString products;
    for (int n = 1; n <= count; ++n)
        products += product(ProductSpec::numbered(n));
    return page(products);
}

QString ListPageFixture::pageOfSize(qsizetype bytes) const
{
    const qsizetype frame = page(QString()).toUtf8().size();
    QString products;
    // Adds whole products until the size is reached, so the page overshoots by less than one
    // product; when bytes is at or below the frame size, the list stays empty.
    for (int n = 1; frame + products.size() < bytes; ++n)
        products += product(ProductSpec::numbered(n));
    return page(products);
}

} // namespace testing_support
