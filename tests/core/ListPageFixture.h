#pragma once

// Builds storefront list pages from the small templates in tests/data: the page around the
// list (listpage.html), one product (listpage_item.html) and the product's optional pieces
// (listpage_parts.txt). Shared by the tests and the benchmarks.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>
#include <string>

#ifndef TALLYGLASS_TEST_DATA_DIR
#error "TALLYGLASS_TEST_DATA_DIR must name tests/data"
#endif

namespace testing_support {

// The product ID of numbered product n: B0 and eight digits.
inline QString asinOf(int n)
{
    return QStringLiteral("B0%1").arg(n, 8, 10, QLatin1Char('0'));
}

// The page a list address asks for (its "pg=" parameter), 0 when it names none.
inline int pageNumber(const std::string &target)
{
    const auto at = target.rfind("pg=");
    return at == std::string::npos ? 0 : std::atoi(target.c_str() + at + 3);
}

// Two lists a storefront serves one after the other, for the run-history tests: the product at
// each rank 1 to 10 of list `list` (1 or 2). The second list swaps the first two, keeps 3 to 9,
// drops product 10 and brings in product 11 at rank 10.
inline int productAt(int list, int rank)
{
    if (list == 2) {
        if (rank <= 2)
            return 3 - rank;
        if (rank == 10)
            return 11;
    }
    return rank;
}

// One product as the page shows it. An empty price or a false flag leaves that piece out.
struct ProductSpec
{
    int n = 1; // place on the page; fills the default rank, ID and link suffixes
    QString rank;
    QString asin;
    bool hasTitle = true;
    QString title;
    bool hasDays = true;
    QString daysText = QStringLiteral("12 days in the top 100");
    QString byline = QStringLiteral("by A. Writer");
    bool hasReviews = true;
    QString rating = QStringLiteral("4.5");
    QString reviewCount = QStringLiteral("1,234");
    QString listPrice = QStringLiteral("$25.00");
    QString salePrice = QStringLiteral("$19.99");

    static ProductSpec numbered(int n)
    {
        ProductSpec p;
        p.n = n;
        p.rank = QString::number(n) + u'.';
        p.asin = asinOf(n);
        p.title = QStringLiteral("Product %1").arg(n);
        return p;
    }
};

class ListPageFixture
{
public:
    static const ListPageFixture &instance()
    {
        static const ListPageFixture fixture;
        return fixture;
    }

    QString product(const ProductSpec &p) const
    {
        QString s = m_item;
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

    QString page(const QString &products, const QString &category = QStringLiteral("Books")) const
    {
        QString s = m_page;
        s.replace(QStringLiteral("{{CATEGORY}}"), category);
        s.replace(QStringLiteral("{{PRODUCTS}}"), products);
        return s;
    }

    // A page listing products 1 to `count` in the standard form.
    QString page(int count) const
    {
        QString products;
        for (int n = 1; n <= count; ++n)
            products += product(ProductSpec::numbered(n));
        return page(products);
    }

    // A page of about `bytes` UTF-8 bytes, its list filled with standard products.
    QString pageOfSize(qsizetype bytes) const
    {
        const qsizetype frame = page(QString()).toUtf8().size();
        QString products;
        for (int n = 1; frame + products.size() < bytes; ++n)
            products += product(ProductSpec::numbered(n));
        return page(products);
    }

private:
    ListPageFixture()
    {
        m_page = read(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage.html"));
        m_item = read(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage_item.html"));
        const QStringList lines = read(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/listpage_parts.txt"))
                                      .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(u'#'))
                continue;
            const qsizetype bar = line.indexOf(u'|');
            if (bar > 0)
                m_parts.insert(line.first(bar), line.sliced(bar + 1));
        }
    }

    static QString read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("missing test data file");
        return QString::fromUtf8(file.readAll());
    }

    QString m_page;
    QString m_item;
    QHash<QString, QString> m_parts;
};

} // namespace testing_support
