#pragma once

// Builds storefront list pages from the small templates in tests/data: the page around the
// list (listpage.html), one product (listpage_item.html) and the product's optional pieces
// (listpage_parts.txt). Shared by the tests and the benchmarks.

#include <QHash>
#include <QString>

#include <cstdlib>
#include <string>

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
    static const ListPageFixture &instance();

    QString product(const ProductSpec &p) const;
    QString page(const QString &products, const QString &category = QStringLiteral("Books")) const;
    // A page listing products 1 to `count` in the standard form.
    QString page(int count) const;
    // A page of about `bytes` UTF-8 bytes, its list filled with standard products.
    QString pageOfSize(qsizetype bytes) const;

private:
    ListPageFixture();

    QString m_page;
    QString m_item;
    QHash<QString, QString> m_parts;
};

} // namespace testing_support
