#include "TextExport.h"

#include "ProductCells.h"
#include "ProductTable.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QFile>

using namespace tallyglass;
using testing_support::ProductCells;

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct Product
{
    QString rank = QStringLiteral("1");
    QString domain = QStringLiteral("amazon.com");
    QString id = QStringLiteral("B000000001");
    QString category = QStringLiteral("Books");
    QString title = QStringLiteral("A title");
    QString reviews = QStringLiteral("17"); // the count, or "NA" for no link
};

// A results table with one row per product, cells as the extractor writes them.
StringGrid table(const QList<Product> &products)
{
    StringGrid g;
    ProductTable(g).SetDataGrid(QStringLiteral("FULL"), 768);
    for (const Product &p : products) {
        ProductCells()
            .product(p.id, p.domain)
            .rank(p.rank)
            .set(product::Category, p.category)
            .title(p.title)
            .set(product::Top100, QStringLiteral("12"))
            .listPrice(QStringLiteral("25.00"))
            .set(product::SalePrice, QStringLiteral("19.99"))
            .set(product::Savings, QStringLiteral("5.01"))
            .set(product::SavingsPercent, QStringLiteral("20"))
            .set(product::Comm, QStringLiteral("0.80"))
            .rating(QStringLiteral("4.5"))
            .reviews(p.reviews)
            .appendTo(g);
    }
    return g;
}

const char header[] = "\"Product Link\",\"Rank\",\"Category\",\"Product ID\",\"Title\",\"Top 100\","
                      "\"List Price\",\"Sale Price\",\"Savings\",\"Savings %\",\"Commissions\","
                      "\"Rating\",\"Reviews\",\"Reviews Link\"\r\n";

QStringList linesOf(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.last(), QString()); // the last line ends with CR LF too
    lines.removeLast();
    return lines;
}

} // namespace

// One US product written out in full: the fields in order, trimmed, links on the row's
// storefront, CR LF line ends, UTF-8 without a byte order mark.
TEST(TextExport, WritesFourteenQuotedFieldsPerRow)
{
    Product p;
    p.rank = QStringLiteral(" 3 ");
    p.title = S("  Caf\xc3\xa9 \"Deluxe\"\r\n edition\t");
    StringGrid g = table({p});
    g.setCell(product::ProductId, 1, QStringLiteral("<a href=\"http://www.amazon.com/dp/B1/?\"> B1\r\n </a>"));
    const QByteArray expected =
        QByteArray(header)
        + "\"http://www.amazon.com/dp/B1\",\"3\",\"Books\",\"B1\",\"Caf\xc3\xa9 Deluxe edition\","
          "\"12\",\"25.00\",\"19.99\",\"5.01\",\"20\",\"0.80\",\"4.5\",\"17\","
          "\"http://www.amazon.com/product-reviews/B1\"\r\n";
    EXPECT_EQ(exportText(g), expected);
}

TEST(TextExport, EdgeCases)
{
    struct Case
    {
        const char *name;
        QList<Product> products;
        int hideRanks = 0;        // a filter hides the products ranked above this (0: none)
        QStringList fields;       // of the last line, all fourteen
        int lines;                // header included
    };
    Product na;
    na.reviews = QStringLiteral("NA");
    Product uk;
    uk.domain = QStringLiteral("amazon.co.uk");
    uk.id = QStringLiteral("B0UK");
    Product quotes;
    quotes.title = S("The \"Best\" Book");
    quotes.category = S("Kids' \"Stuff\"");
    Product references; // as the pages write them; the grid shows them decoded
    references.title = S("Wifi &amp; Bluetooth &quot;Original&quot; Kid&#39;s&nbsp;Set &amp;amp;");
    references.category = S("Bath &amp; Shower &quot;Spa&quot;");
    Product formulas;
    formulas.title = S("=HYPERLINK(\"http://example.com\")");
    formulas.category = S("@SUM(1+1)");
    Product signs;
    signs.rank = S("-3");
    signs.category = S("+cmd|' /C calc'!A0");
    signs.title = S("-2 for 1");
    QList<Product> five;
    for (int n = 1; n <= 5; ++n) {
        Product p;
        p.rank = QString::number(n);
        five << p;
    }
    const QString us = QStringLiteral("http://www.amazon.com");
    auto fields = [](QStringList middle, const QString &site, const QString &id) {
        return QStringList{site + QStringLiteral("/dp/") + id} + middle
               + QStringList{site + QStringLiteral("/product-reviews/") + id};
    };
    const QStringList standard{QStringLiteral("12"), QStringLiteral("25.00"), QStringLiteral("19.99"),
                               QStringLiteral("5.01"), QStringLiteral("20"), QStringLiteral("0.80"),
                               QStringLiteral("4.5")};
    auto middle = [&](const QString &rank, const QString &category, const QString &id,
                      const QString &title, const QString &reviews) {
        return QStringList{rank, category, id, title} + standard + QStringList{reviews};
    };
    const Case cases[] = {
        {"NA reviews: empty count, link on the US storefront", {na}, 0,
         fields(middle(QStringLiteral("1"), QStringLiteral("Books"), na.id, na.title, QString()), us, na.id), 2},
        {"UK product", {uk}, 0,
         fields(middle(QStringLiteral("1"), QStringLiteral("Books"), uk.id, uk.title, QStringLiteral("17")),
                QStringLiteral("http://www.amazon.co.uk"), uk.id), 2},
        // The title loses its quotes; any other field keeps them, doubled.
        {"quotes in title and category", {quotes}, 0,
         fields(middle(QStringLiteral("1"), S("Kids' \"\"Stuff\"\""), quotes.id, S("The Best Book"),
                       QStringLiteral("17")), us, quotes.id), 2},
        // Decoded first; then the title's rule drops the quotes it now holds, and another
        // field's quotes are doubled. "&amp;amp;" is decoded once only.
        {"character references", {references}, 0,
         fields(middle(QStringLiteral("1"), S("Bath & Shower \"\"Spa\"\""), references.id,
                       S("Wifi & Bluetooth Original Kid's\xc2\xa0Set &amp;"), QStringLiteral("17")),
                us, references.id), 2},
        {"a filter hides two of five", five, 3,
         fields(middle(QStringLiteral("3"), QStringLiteral("Books"), five[0].id, five[0].title,
                       QStringLiteral("17")), us, five[0].id), 4},
        // Texts a spreadsheet would take for formulas get a leading apostrophe; numbers do not.
        {"formula in title and category", {formulas}, 0,
         fields(middle(QStringLiteral("1"), S("'@SUM(1+1)"), formulas.id,
                       S("'=HYPERLINK(http://example.com)"), QStringLiteral("17")),
                us, formulas.id), 2},
        {"signs: a negative number stays, texts get the apostrophe", {signs}, 0,
         fields(middle(QStringLiteral("-3"), S("'+cmd|' /C calc'!A0"), signs.id, S("'-2 for 1"),
                       QStringLiteral("17")), us, signs.id), 2},
        // The empty row 1 of an empty table is written like any row: no link, so the UK host.
        {"empty table", {}, 0,
         fields(QStringList(12, QString()), QStringLiteral("http://www.amazon.co.uk"), QString()), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid g = table(c.products);
        if (c.hideRanks > 0) {
            const int limit = c.hideRanks;
            g.setFilterTest([limit](const QString &cell, const QString &) { return cell.toInt() <= limit; });
            g.addFilter({product::Rank, QStringLiteral("<=")});
            g.setFilterActive(true);
        }
        const QStringList lines = linesOf(exportText(g));
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines[0] + QStringLiteral("\r\n"), QLatin1String(header));
        QStringList quoted;
        for (const QString &f : c.fields)
            quoted << u'"' + f + u'"';
        EXPECT_EQ(lines.last(), quoted.join(u','));
    }
}

// The JSON of the same rows: numbers as numbers, "NA" and empty fields null, texts as strings
// with their references decoded, the links whole.
TEST(TextExport, JsonCarriesTheFieldsAsPlainValues)
{
    Product p;
    p.title = S("Salt &amp; \"Pepper\"\\ Mill");
    p.reviews = QStringLiteral("1,234");
    Product na;
    na.reviews = QStringLiteral("NA");
    const QByteArray json = exportJson(table({p, na}));
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(json, &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows.at(0).toObject();
    EXPECT_EQ(first.value(S("Title")), QJsonValue(S("Salt & Pepper\\ Mill")));
    EXPECT_EQ(first.value(S("Reviews")), QJsonValue(1234));
    EXPECT_EQ(first.value(S("Sale Price")), QJsonValue(19.99));
    EXPECT_EQ(first.value(S("Rank")), QJsonValue(1));
    EXPECT_EQ(first.value(S("Product Link")), QJsonValue(S("http://www.amazon.com/dp/") + p.id));
    EXPECT_TRUE(rows.at(1).toObject().value(S("Reviews")).isNull());
    EXPECT_EQ(exportJson(table({})), QByteArray("[\n]\n"));
}

TEST(TextExport, HostFollowsTheAddressInTheProductIdLink)
{
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://www.AMAZON.COM/dp/B1/?\">B1</a>")), u"amazon.com");
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://www.amazon.co.uk/dp/B1/?\">B1</a>")), u"amazon.co.uk");
    // Only the address counts, not what the link shows.
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://x/\">amazon.com</a>")), u"amazon.co.uk");
    EXPECT_EQ(exportHost(QStringLiteral("NA")), u"amazon.co.uk");
}

TEST(TextExport, SaveWritesTheFileAndNamesItOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const StringGrid g = table({Product()});
    ASSERT_TRUE(saveTextExport(g, path).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), exportText(g));

    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    const RecordResult failed = saveTextExport(g, missing);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.startsWith(QStringLiteral("Cannot save ") + missing)) << failed.error.toStdString();
}
