// The storefront table and the numbers of today's pages as each storefront writes them.
// Fixture: cards_page_de.html, cut from a page the German storefront served (ranks 1-3).

#include "Extractor.h"
#include "PageNumbers.h"
#include "ProductTable.h"
#include "Storefronts.h"
#include "StringGrid.h"
#include "TestFiles.h"
#include "TextExport.h"
#include "fetch.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

using namespace tallyglass;

using testing_support::dataFile;

namespace {

// storefronts() holds at least 21 sites, with amazon.com and amazon.co.uk at indexes 0 and 1; only
// those two have a built-in catalogue. Every host must appear once, and storefrontIndex must map
// it back to its own position.
TEST(Storefronts, TableHoldsTheCatalogueFirstAndEveryMarketplaceOnce)
{
    const auto sites = storefronts();
    ASSERT_GE(sites.size(), 21u);
    EXPECT_EQ(QString::fromUtf16(sites[0].host), u"amazon.com");
    EXPECT_EQ(QString::fromUtf16(sites[1].host), u"amazon.co.uk");
    EXPECT_TRUE(hasBuiltInCatalogue(0));
    EXPECT_TRUE(hasBuiltInCatalogue(1));
    QSet<QString> hosts;
    for (int i = 0; i < int(sites.size()); ++i) {
        const QString host = QString::fromUtf16(sites[i].host);
        SCOPED_TRACE(host.toStdString());
        EXPECT_FALSE(hosts.contains(host));
        hosts.insert(host);
        EXPECT_EQ(storefrontIndex(host), i);
        EXPECT_EQ(hasBuiltInCatalogue(i), i < 2);
        // Prices such as 1.299,00 are read by telling the two separators apart, so they must
        // differ for every entry.
        EXPECT_NE(sites[i].numbers.decimal, sites[i].numbers.thousands);
    }
    for (const char *host : {"amazon.de", "amazon.fr", "amazon.it", "amazon.es", "amazon.nl",
                             "amazon.se", "amazon.pl", "amazon.com.be", "amazon.com.tr", "amazon.ca",
                             "amazon.com.mx", "amazon.com.br", "amazon.co.jp", "amazon.in",
                             "amazon.com.au", "amazon.sg", "amazon.ae", "amazon.sa", "amazon.eg"})
        EXPECT_TRUE(hosts.contains(QString::fromLatin1(host))) << host;
    EXPECT_EQ(todaysLists().size(), 5u);
}

TEST(Storefronts, HostsAndAddressesFindTheirStorefront)
{
    const int de = storefrontIndex(u"amazon.de");
    // amazon.de must be found, and outside the two catalogue entries.
    ASSERT_GE(de, 2);
    EXPECT_EQ(storefrontIndex(u"WWW.Amazon.DE"), de);
    EXPECT_EQ(storefrontIndex(u"amazon.com.br"), storefrontIndex(u"www.amazon.com.br"));
    EXPECT_NE(storefrontIndex(u"amazon.com.br"), 0);
    // An unknown host and an empty host both give -1.
    EXPECT_EQ(storefrontIndex(u"amazon.example"), -1);
    EXPECT_EQ(storefrontIndex(u""), -1);
    EXPECT_EQ(storefrontOfUrl(QStringLiteral("https://www.amazon.de/gp/bestsellers/ce-de/1")), de);
    EXPECT_EQ(storefrontOfUrl(QStringLiteral("http://www.amazon.com.mx/gp/x")),
              storefrontIndex(u"amazon.com.mx"));
    // Only the address's host counts; a storefront name in the path of another host gives -1.
    EXPECT_EQ(storefrontOfUrl(QStringLiteral("http://evil.example/www.amazon.de/")), -1);
}

// Each host gets an Accept-Language style value. amazon.ae asks for English, and a host outside
// the table gets the amazon.com value.
TEST(Storefronts, EachAsksForItsOwnLanguage)
{
    EXPECT_EQ(storefrontLanguage(QStringLiteral("amazon.com")), "en-US,en;q=0.9");
    EXPECT_EQ(storefrontLanguage(QStringLiteral("amazon.co.uk")), "en-GB,en;q=0.9");
    EXPECT_TRUE(storefrontLanguage(QStringLiteral("amazon.de")).startsWith("de-DE"));
    EXPECT_TRUE(storefrontLanguage(QStringLiteral("amazon.ae")).startsWith("en"));
    EXPECT_TRUE(storefrontLanguage(QStringLiteral("amazon.com.br")).startsWith("pt-BR"));
    EXPECT_TRUE(storefrontLanguage(QStringLiteral("amazon.co.jp")).startsWith("ja"));
    EXPECT_EQ(storefrontLanguage(QStringLiteral("example.org")), "en-US,en;q=0.9");
}

// One case: the host picks the price format, the text is parsed, and the expected result uses a
// dot as decimal point and no grouping.
struct PriceCase
{
    const char *host;
    const char16_t *text;
    const char *price; // "" for none
};

// priceIn returns the first price in the text, so a range gives its lower end, and "$5." gives
// "5". Groups may be commas, dots, no-break spaces, narrow no-break spaces or the Indian 1,23,456
// form. The storefront's currency must be present as a sign or word of its own: "Akkr 12" and a
// bare "59.99" give nothing.
TEST(PageNumbers, PricesAsEachStorefrontWritesThem)
{
    const PriceCase cases[] = {
        {"amazon.com", u"$59.99", "59.99"},
        {"amazon.com", u"$1,299.00", "1299.00"},
        {"amazon.com", u"$10.99 - $19.99", "10.99"},
        {"amazon.com", u"1 offer from $5.99", "5.99"},
        {"amazon.com", u"$5.", "5"},
        {"amazon.co.uk", u"£7.49", "7.49"},
        {"amazon.de", u"24,99 €", "24.99"},
        {"amazon.de", u"24,99\u00A0€", "24.99"},
        {"amazon.de", u"1.299,00 €", "1299.00"},
        {"amazon.de", u"10,99 € - 19,99 €", "10.99"},
        {"amazon.de", u"10,99 - 19,99 €", "10.99"},
        {"amazon.es", u"8,25 €", "8.25"},
        {"amazon.fr", u"1\u202F299,00\u00A0€", "1299.00"},
        {"amazon.fr", u"1 299,00 €", "1299.00"},
        {"amazon.ae", u"AED 897.65", "897.65"},
        {"amazon.ae", u"AED\u00A01,897.65", "1897.65"},
        {"amazon.com.br", u"R$ 49,90", "49.90"},
        {"amazon.com.br", u"R$\u00A01.049,90", "1049.90"},
        {"amazon.co.jp", u"¥1,980", "1980"},
        {"amazon.co.jp", u"￥1,980", "1980"},
        {"amazon.co.jp", u"1,980円", "1980"},
        {"amazon.in", u"₹421.00", "421.00"},
        {"amazon.in", u"₹1,23,456.00", "123456.00"},
        {"amazon.se", u"249,00 kr", "249.00"},
        {"amazon.pl", u"1 249,99 zł", "1249.99"},
        {"amazon.com.tr", u"1.249,99 TL", "1249.99"},
        {"amazon.sa", u"SAR 49.00", "49.00"},
        // No currency, no digits, a currency word inside another word, a lone sign.
        {"amazon.com", u"59.99", ""},
        {"amazon.de", u"€", ""},
        {"amazon.de", u"Preis auf Anfrage €", ""},
        {"amazon.se", u"Akkr 12", ""},
        {"amazon.com", u"", ""},
        {"amazon.com", u"4.6 out of 5 stars", ""},
    };
    for (const PriceCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(std::string(c.host) + " " + text.toStdString());
        // The host picks the format; the same text could read differently on another storefront.
        EXPECT_EQ(priceIn(text, priceFormatOf(QString::fromLatin1(c.host))),
                  QString::fromLatin1(c.price));
    }
}

// ratingIn reads "x of 5" phrases in English, German, Spanish and French, and the Japanese form
// where the 5 comes first. It never returns the scale itself, turns a decimal comma into a dot,
// and refuses plain numbers and scales other than five.
TEST(PageNumbers, RatingsInEveryLanguageNeverTheScale)
{
    const struct
    {
        const char16_t *text;
        const char *rating;
    } cases[] = {
        {u"4.6 out of 5 stars", "4.6"},
        {u"4,4 von 5 Sternen", "4.4"},
        {u"4,8 de 5 estrellas", "4.8"},
        {u"4,4 sur 5\u00A0étoiles", "4.4"},
        {u"5つ星のうち4.4", "4.4"},
        {u"5.0 out of 5 stars", "5.0"},
        {u"5 out of 5 stars", "5"},
        {u"4 von 5 Sternen", "4"},
        {u"5,0 von 5 Sternen", "5.0"},
        {u"558", ""},        // a review count
        {u"92.284", ""},
        {u"no rating", ""},
        {u"7 out of 10", ""}, // not a five-star scale
        {u"", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ratingIn(text), QString::fromLatin1(c.rating));
    }
}

// reviewCountIn keeps only the digits of a count grouped by commas, dots, spaces or no-break
// spaces, with parentheses allowed. Any text with words in it gives nothing.
TEST(PageNumbers, ReviewCountsAreTheirDigits)
{
    const struct
    {
        const char16_t *text;
        const char *count;
    } cases[] = {
        {u"132,223", "132223"},   {u"54.460", "54460"},       {u"1 234", "1234"},
        {u"1\u00A0234", "1234"},  {u"(6.908)", "6908"},       {u"558", "558"},
        {u"4,4 von 5 Sternen", ""}, {u"", ""},                {u"()", ""},
        {u"12 Bewertungen", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(reviewCountIn(text), QString::fromLatin1(c.count));
    }
}

TEST(PageNumbers, GermanPageGivesPricesRatingsReviewsAndLinksOnItsHost)
{
    const QString page = dataFile("cards_page_de.html");
    ASSERT_FALSE(page.isEmpty());
    // The last argument is the user's decimal separator. Prices and ratings still come out with
    // dots, but the commission in the first row uses the comma, giving "1,00".
    const ListPage read = readListPage(page, QStringLiteral("Elektronik"),
                                       QStringLiteral("amazon.de"), QStringLiteral(","));
    ASSERT_EQ(read.rows.size(), 3u);
    const ProductRow &first = read.rows[0];
    EXPECT_EQ(first[product::Rank], u"1");
    EXPECT_EQ(first[product::SalePrice], u"24.99");
    EXPECT_EQ(first[product::Rating], u"4.4");
    // The Reviews cell holds link markup whose text is the count's digits; in the second row
    // 92.284 becomes 92284.
    EXPECT_TRUE(first[product::Reviews].contains(u">558</a>")) << first[product::Reviews].toStdString();
    EXPECT_TRUE(first[product::Reviews].contains(u"http://www.amazon.de/")) << first[product::Reviews].toStdString();
    EXPECT_TRUE(first[product::ProductId].contains(u"http://www.amazon.de/")) << first[product::ProductId].toStdString();
    EXPECT_EQ(first[product::Comm], u"1,00"); // with the user's separator
    EXPECT_TRUE(read.rows[1][product::Reviews].contains(u">92284</a>"));
    EXPECT_EQ(read.rows[2][product::SalePrice], u"13.28");
    EXPECT_EQ(read.rows[2][product::Rating], u"4.6");

    // The exports keep the product's own host.
    StringGrid grid;
    // After SetDataGrid and appendProductRows, row 1 holds the first product read from the page.
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    appendProductRows(grid, read.rows);
    // exportHost takes the storefront from the ProductId link, so the exported links stay on
    // amazon.de.
    EXPECT_EQ(exportHost(grid.cell(product::ProductId, 1)), u"amazon.de");
    const QString text = QString::fromUtf8(exportText(grid));
    EXPECT_TRUE(text.contains(u"\"http://www.amazon.de/dp/"));
    EXPECT_FALSE(text.contains(u"amazon.co.uk"));
    EXPECT_FALSE(text.contains(u"amazon.com/"));
}

TEST(PageNumbers, ExportHostsOfOlderFilesStayAsTheyWere)
{
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://www.amazon.com/dp/B0/?\">B0</a>")), u"amazon.com");
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://www.amazon.co.uk/dp/B0/?\">B0</a>")), u"amazon.co.uk");
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://www.amazon.com.br/dp/B0/?\">B0</a>")), u"amazon.com.br");
    // Without a link the host falls back to amazon.co.uk.
    EXPECT_EQ(exportHost(QStringLiteral("B0")), u"amazon.co.uk");
    // Here an address on another host whose path holds "amazon.com" reads as amazon.com, unlike
    // storefrontOfUrl.
    EXPECT_EQ(exportHost(QStringLiteral("<a href=\"http://x.example/amazon.com\">B0</a>")), u"amazon.com");
}

} // namespace
