// Today's list pages (product cards and the ranked JSON list), the choice between the two
// readers, robot checks, and hostile pages. Fixtures: cards_page.html, cut from a page the US
// storefront served (ranks 1-6 in the JSON list, cards for ranks 1, 2, 3 and 5), and
// robot_check.html.

#include "Extractor.h"
#include "ListPageFixture.h"
#include "ListReaders.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "TestFiles.h"
#include "header.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <functional>

using namespace tallyglass;
using testing_support::ListPageFixture;
using testing_support::RecordingHost;
using testing_support::dataFile;

namespace {

// Turns UTF-8 literals into a QStringList so an expected rank column compares directly with
// column(); an empty vector gives an empty list, which the "neither" case relies on.
QStringList strings(const std::vector<const char *> &texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The fixture is read once, on the first call, and shared by every test; tests copy the QString
// before editing it, so one test's replace never reaches another's page.
const QString &cardsPage()
{
    static const QString page = dataFile("cards_page.html");
    return page;
}

// Reads a page as the US storefront with category "Tools" and "." as the decimal separator unless
// a test overrides them; the category argument does not decide the row's category when the page
// title names one, as the first test shows with an empty category.
ListPage readUs(const QString &page, const QString &category = QStringLiteral("Tools"),
                const QString &separator = QStringLiteral("."))
{
    return readListPage(page, category, QStringLiteral("amazon.com"), separator);
}

// The JSON list attribute's value as the page writes it (HTML-escaped).
QString jsonListOf(const QString &page)
{
    // The value is matched up to the first double quote, so it comes back still HTML-escaped
    // (&quot; for each quote), exactly as the page holds it.
    static const QRegularExpression re(QStringLiteral("data-client-recs-list=\"([^\"]*)\""));
    return re.match(page).captured(1);
}

// Replaces every occurrence of the old escaped value, so it relies on that text appearing only
// inside the list attribute; the page is taken by value, so the caller's copy is untouched.
QString withJsonList(QString page, const QString &escapedValue)
{
    return page.replace(jsonListOf(page), escapedValue);
}

// An HTML-escaped JSON list of entries given as (id, rank JSON value).
QString jsonList(const std::vector<std::pair<QString, QString>> &entries)
{
    // The rank is pasted in raw, so callers pass JSON text: "\"3\"" gives a string rank, "3" a
    // number and "null" a null.
    QStringList parts;
    for (const auto &[id, rank] : entries)
        parts << QStringLiteral("{\"id\":\"%1\",\"metadataMap\":{\"render.zg.rank\":%2},\"linkParameters\":{}}")
                     .arg(id, rank);
    QString json = u'[' + parts.join(u',') + u']';
    // '&' is escaped before '"'; in the other order, the '&' of each &quot; would become
    // &amp;quot;. For example, {"id" ends up as {&quot;id&quot;.
    return json.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
}

// Collects one field from each row, in row order; col must be a valid product:: index because it
// indexes the row directly.
QStringList column(const ListPage &page, int col)
{
    QStringList out;
    for (const ProductRow &r : page.rows)
        out << r[size_t(col)];
    return out;
}

class CardsReaderTest : public ::testing::Test
{
protected:
    // Each test starts with a loaded fixture, a cleared global abort flag and the recording host
    // installed, so calls the reader makes while it reads are counted.
    void SetUp() override
    {
        ASSERT_FALSE(cardsPage().isEmpty());
        tallyglass::abort = 0;
        setCurrentHost(&host);
    }
    // Undoes SetUp so that no later test sees a set abort flag or a current host pointing at this
    // fixture's destroyed member.
    void TearDown() override
    {
        setCurrentHost(nullptr);
        tallyglass::abort = 0;
    }

    // Lives as long as the fixture, so it outlives every read a test makes.
    RecordingHost host;
};

} // namespace

// Ranks 1-6 come from the JSON list, and the cards fill in fields for ranks 1, 2, 3 and 5; the
// list alone decides how many rows there are and their order.
TEST_F(CardsReaderTest, EveryRankOfTheListInRankOrderWithItsCard)
{
    const ListPage page = readUs(cardsPage(), QString());
    EXPECT_EQ(page.layout, PageLayout::Cards);
    EXPECT_EQ(page.category, u"Tools and Home Improvement"); // from the title, as ever
    EXPECT_EQ(page.highestLinkedPage, 2);
    EXPECT_FALSE(page.robotCheck);
    ASSERT_EQ(page.rows.size(), 6u);

    // Builds an expected row in column order; the link mark, product-ID link (with a trailing
    // "/?") and reviews link are all made from the one product ID, and reviews stay plain "NA"
    // with no link when there are none.
    auto row = [](const char *id, const char *rank, const QString &title, const char *sale,
                  const char *comm, const char *rating, const char *reviews) {
        const QString link = QStringLiteral("http://www.amazon.com/dp/") + QString::fromLatin1(id);
        const QString rev = QString::fromLatin1(reviews);
        return ProductRow{
            QStringLiteral("<Z>") + link + QStringLiteral("</Z>"),
            QString::fromLatin1(rank),
            QStringLiteral("Tools and Home Improvement"),
            QStringLiteral("<a href=\"") + link + QStringLiteral("/?\">") + QString::fromLatin1(id) + QStringLiteral("</a>"),
            title,
            QStringLiteral("NA"), // days in the top 100
            QStringLiteral("NA"), // list price
            QString::fromLatin1(sale),
            QStringLiteral("NA"),
            QStringLiteral("NA"),
            QString::fromLatin1(comm),
            QString::fromLatin1(rating),
            rev == u"NA" ? rev
                         : QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/") + QString::fromLatin1(id)
                               + QStringLiteral("\">") + rev + QStringLiteral("</a>"),
        };
    };
    // The expected commissions match 4% of the sale price rounded to cents: 59.99 gives 2.40,
    // 10.99 gives 0.44, 22.00 gives 0.88.
    const ProductRow expected[] = {
        row("B08N5NQ869", "1",
            QStringLiteral("Ring Video Doorbell - 1080p HD video, improved motion detection, easy "
                           "installation \u2013 Satin Nickel"),
            "59.99", "2.40", "4.6", "132223"),
        // A price range keeps its first price.
        row("B089DR29T6", "2",
            QStringLiteral("Amazon Smart Plug, for home automation, Works with Alexa - A Certified for Humans Device"),
            "10.99", "0.44", "4.7", "527720"),
        // "Currently unavailable": no price, no commission.
        row("B0932M1666", "3",
            QStringLiteral("Tenmiro Led Lights for Bedroom 100ft (2 Rolls of 50ft) Music Sync Color "
                           "Changing LED Strip Lights with Remote and App Control 5050 RGB LED Strip, "
                           "LED Lights for Room Home Party Decoration"),
            "NA", "NA", "4.5", "48878"),
        // A rank without a card on the page.
        row("B099ZRCGWW", "4", QStringLiteral("NA"), "NA", "NA", "NA", "NA"),
        // No reviews; the title keeps its character reference.
        row("B08GD3D9YJ", "5",
            QStringLiteral("myQ Chamberlain Smart Garage Control - Wireless Garage Hub and Sensor "
                           "with Wifi &amp; Bluetooth - Smartphone Controlled, myQ-G0401-ES, White"),
            "22.00", "0.88", "NA", "NA"),
        row("B09V366BDY", "6", QStringLiteral("NA"), "NA", "NA", "NA", "NA"),
    };
    // The ASSERT_EQ above fixed the size at 6, so expected[i] stays in range; SCOPED_TRACE prints
    // which row failed.
    for (size_t i = 0; i < page.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.rows[i], expected[i]);
    }
}

TEST_F(CardsReaderTest, StorefrontPoundsAndTheUsersDecimalSeparator)
{
    QString uk = cardsPage();
    uk.replace(u'$', QStringLiteral("\u00A3"));
    uk.replace(QStringLiteral("\u00A359.99"), QStringLiteral("\u00A31,059.99"));
    const ListPage page = readListPage(uk, QStringLiteral("Garden"), QStringLiteral("amazon.co.uk"),
                                       QStringLiteral(","));
    ASSERT_EQ(page.rows.size(), 6u);
    const ProductRow &first = page.rows[0];
    // The storefront host passed to readListPage, not the page, decides the host in every link.
    EXPECT_EQ(first[product::LinkMark], u"<Z>http://www.amazon.co.uk/dp/B08N5NQ869</Z>");
    EXPECT_EQ(first[product::SalePrice], u"1059.99"); // the page's own point stays
    EXPECT_EQ(first[product::Comm], u"42,40");
    EXPECT_EQ(first[product::Reviews],
              u"<a href=\"http://www.amazon.co.uk/product-reviews/B08N5NQ869\">132223</a>");
}

// The page chooses its reader; pages of the older layout read exactly as before.
TEST_F(CardsReaderTest, ThePageChoosesItsReader)
{
    // Three variants of the fixture: noList loses the list attribute, noCards loses the cards, and
    // both gains an empty older-layout marker.
    QString noList = cardsPage();
    noList.remove(QRegularExpression(QStringLiteral(" data-client-recs-list=\"[^\"]*\"")));
    QString noCards = cardsPage();
    // The greedy .* with DotMatchesEverything spans from the first card's wrapper to the last
    // "</div><div id=\"endOfList\">", removing every card and that closing text too; the ASSERT
    // below confirms that no card wrapper is left.
    noCards.remove(QRegularExpression(QStringLiteral("<div id=\"gridItemRoot\".*</div><div id=\"endOfList\">"),
                                      QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(noCards.contains(QStringLiteral("gridItemRoot")));
    // An empty older list on a page that also has today's markup.
    QString both = cardsPage();
    both.replace(QStringLiteral("<body>"), QStringLiteral("<body><div id=\"zg_list\"></div>"));

    // For each page: the layout the reader should choose and the rank column it should produce;
    // "neither" expects no layout and no rows.
    const struct
    {
        const char *name;
        QString page;
        PageLayout layout;
        std::vector<const char *> ranks;
    } cases[] = {
        {"older layout", ListPageFixture::instance().page(3), PageLayout::Classic, {"1", "2", "3"}},
        {"today's layout", cardsPage(), PageLayout::Cards, {"1", "2", "3", "4", "5", "6"}},
        {"cards without the list: ranked by their badges", noList, PageLayout::Cards, {"1", "2", "3", "5"}},
        {"the list without cards", noCards, PageLayout::Cards, {"1", "2", "3", "4", "5", "6"}},
        {"older markers that lead to nothing", both, PageLayout::Cards, {"1", "2", "3", "4", "5", "6"}},
        {"neither", QStringLiteral("<html><body><p>Hello</p></body></html>"), PageLayout::None, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ListPage page = readUs(c.page);
        EXPECT_EQ(page.layout, c.layout);
        // productCount must agree with the number of rows, not only the rows themselves.
        EXPECT_EQ(page.productCount, int(c.ranks.size()));
        EXPECT_EQ(column(page, product::Rank), strings(c.ranks));
    }
    // Cards read by their badges keep their fields.
    const ListPage badges = readUs(noList);
    ASSERT_EQ(badges.rows.size(), 4u);
    EXPECT_EQ(badges.rows[3][product::SalePrice], u"22.00");
    EXPECT_EQ(badges.rows[3][product::ProductId], u"<a href=\"http://www.amazon.com/dp/B08GD3D9YJ/?\">B08GD3D9YJ</a>");
}

// Without the cards' id, the elements whose id is a product ID of the list are the cards.
TEST_F(CardsReaderTest, CardsFoundByTheirProductIdWhenTheirWrapperChanges)
{
    // Renaming the wrapper id and the price class leaves the product IDs from the list as the only
    // way to find the cards; the prices and ratings must still come out in rank order.
    QString page = cardsPage();
    page.replace(QStringLiteral("id=\"gridItemRoot\""), QStringLiteral("id=\"gridItemRoot2\""));
    page.replace(QStringLiteral("_cDEzb_p13n-sc-price_3mJ9Z"), QStringLiteral("_xYz_price_9Q"));
    const ListPage read = readUs(page);
    ASSERT_EQ(read.rows.size(), 6u);
    EXPECT_EQ(column(read, product::SalePrice), (strings({"59.99", "10.99", "NA", "NA", "22.00", "NA"})));
    EXPECT_EQ(column(read, product::Rating), (strings({"4.6", "4.7", "4.5", "NA", "NA", "NA"})));
    EXPECT_EQ(read.rows[2][product::Title].left(13), u"Tenmiro Led L");
}

// The same page written another way, as HTML allows, gives the same rows: quoting, letter case,
// blanks, character references in attribute values, comments and extra wrapping elements. The
// page without its JSON list, too, where the cards alone give the products.
TEST_F(CardsReaderTest, HtmlEquivalentFormsGiveTheSameRows)
{
    using Rewrite = std::function<QString(QString)>;
    // Builds a rewrite that applies one regex replacement to the whole page; the lambda keeps the
    // C-string pointers, which point to literals.
    const auto replaced = [](const char *pattern, const char *with) {
        return Rewrite([pattern, with](QString page) {
            return page.replace(QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(with));
        });
    };
    // Each attribute value of the page through `f` (the page quotes every value with ").
    const auto eachValue = [](std::function<QString(const QString &name, const QString &value)> f) {
        return Rewrite([f](const QString &page) {
            static const QRegularExpression attr(QStringLiteral("(\\s)([-A-Za-z0-9_:.]+)=\"([^\"]*)\""));
            QString out;
            qsizetype last = 0;
            for (const QRegularExpressionMatch &m : attr.globalMatch(page)) {
                out += QStringView(page).sliced(last, m.capturedStart() - last);
                out += m.captured(1) + f(m.captured(2), m.captured(3));
                last = m.capturedEnd();
            }
            out += QStringView(page).sliced(last);
            return out;
        });
    };
    const struct
    {
        const char *name;
        Rewrite rewrite;
    } forms[] = {
        {"single quotes", eachValue([](const QString &n, const QString &v) {
             // A value that contains an apostrophe keeps its double quotes, because single quotes
             // could not hold it as written.
             return v.contains(u'\'') ? n + QStringLiteral("=\"") + v + u'"' : n + QStringLiteral("='") + v + u'\'';
         })},
        {"unquoted values", eachValue([](const QString &n, const QString &v) {
             // A value is left unquoted only when it has no blank, quote, =, <, > or backtick; the
             // added space ends the value before whatever followed its closing quote, such as > or
             // />.
             static const QRegularExpression bare(QStringLiteral("^[^\\s\"'=<>`]+$"));
             return bare.match(v).hasMatch() ? n + u'=' + v + u' ' : n + QStringLiteral("=\"") + v + u'"';
         })},
        {"blanks around = and between attributes", eachValue([](const QString &n, const QString &v) {
             // Puts a newline and tab before each name, CR LF around the =, and two spaces after
             // the value.
             return QStringLiteral("\n\t") + n + QStringLiteral(" =\r\n \"") + v + QStringLiteral("\"  ");
         })},
        {"upper-case names", [](QString page) {
             // Two passes: tag names are upper-cased first, then attribute names in the output of
             // that pass; attribute names containing digits, underscores or colons don't match
             // attrName and stay as they are.
             static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)"));
             static const QRegularExpression attrName(QStringLiteral("(\\s)([-A-Za-z]+)="));
             QString out;
             qsizetype last = 0;
             for (const QRegularExpressionMatch &m : tag.globalMatch(page)) {
                 out += QStringView(page).sliced(last, m.capturedStart() - last);
                 out += u'<' + m.captured(1) + m.captured(2).toUpper();
                 last = m.capturedEnd();
             }
             out += QStringView(page).sliced(last);
             page = out;
             out.clear();
             last = 0;
             for (const QRegularExpressionMatch &m : attrName.globalMatch(page)) {
                 out += QStringView(page).sliced(last, m.capturedStart() - last);
                 out += m.captured(1) + m.captured(2).toUpper() + u'=';
                 last = m.capturedEnd();
             }
             out += QStringView(page).sliced(last);
            return out;
         }},
        {"character references in values", eachValue([](const QString &n, const QString &v) {
             // None of the replacement texts contains '/', '-' or 'i', so the order of the
             // replacements cannot encode one reference twice; &quot; in the JSON list becomes
             // &#34;, so the reader must decode numeric references before parsing the list.
             QString encoded = v;
             encoded.replace(u'/', QStringLiteral("&#x2F;")).replace(u'-', QStringLiteral("&#45;"))
                 .replace(u'i', QStringLiteral("&#105;")).replace(QStringLiteral("&quot;"), QStringLiteral("&#34;"));
             return n + QStringLiteral("=\"") + encoded + u'"';
         })},
        {"comments", replaced("(</div>|<span>)", "\\1<!-- </div><div id=\"gridItemRoot\"><a href=\"/dp/B000000000\">$1.00 #9</a> -->")},
        {"end tags with blanks", replaced("</(div|a|span)>", "</\\1 >")},
        {"extra wrappers", [](QString page) {
             page.replace(QStringLiteral("<body>"), QStringLiteral("<body><main><section class=\"outer\">"));
             page.replace(QStringLiteral("</body>"), QStringLiteral("</section></main></body>"));
             page.replace(QRegularExpression(QStringLiteral("(line-clamp[^\"]*\">)([^<]*)(</div>)")),
                          QStringLiteral("\\1<span><b>\\2</b></span>\\3"));
             page.replace(QRegularExpression(QStringLiteral("(p13n-sc-price[^\"]*\">)([^<]*)(</span>)")),
                          QStringLiteral("\\1<span>\\2</span>\\3"));
             return page;
         }},
    };
    // Baselines read from the unchanged fixture: six rows with the list, four (ranks 1, 2, 3 and
    // 5) without it.
    QString noList = cardsPage();
    noList.remove(QRegularExpression(QStringLiteral(" data-client-recs-list=\"[^\"]*\"")));
    const ListPage withListRows = readUs(cardsPage());
    const ListPage noListRows = readUs(noList);
    ASSERT_EQ(withListRows.rows.size(), 6u);
    ASSERT_EQ(noListRows.rows.size(), 4u);
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        const QString page = form.rewrite(cardsPage());
        // Stops a form that changed nothing from passing without testing anything.
        ASSERT_NE(page, cardsPage());
        const ListPage read = readUs(page);
        EXPECT_EQ(read.layout, PageLayout::Cards);
        EXPECT_EQ(read.rows.size(), withListRows.rows.size());
        // The bound uses both sizes, so a size mismatch already reported above cannot index past
        // either vector.
        for (size_t i = 0; i < read.rows.size() && i < withListRows.rows.size(); ++i)
            EXPECT_EQ(read.rows[i], withListRows.rows[i]) << "row " << i;

        // Without the list only the cards can tell; a reference in their id hides them from
        // the reader's choice (the page names no marker of either layout), so that form is
        // left out here.
        if (QByteArrayView(form.name) == "character references in values")
            continue;
        // The same rewrite applied to the page without the list must give the same four
        // badge-ranked rows.
        const ListPage cardsOnly = readUs(form.rewrite(noList));
        EXPECT_EQ(cardsOnly.rows.size(), noListRows.rows.size());
        for (size_t i = 0; i < cardsOnly.rows.size() && i < noListRows.rows.size(); ++i)
            EXPECT_EQ(cardsOnly.rows[i], noListRows.rows[i]) << "row " << i;
    }
}

// robot_check.html must be flagged, and no products are taken from it.
TEST_F(CardsReaderTest, RobotCheckPage)
{
    const ListPage robot = readUs(dataFile("robot_check.html"));
    EXPECT_TRUE(robot.robotCheck);
    EXPECT_EQ(robot.productCount, 0);

    // Each sign on its own is enough; a list page is never one.
    for (const char *sign : {"<title> Robot Check </title>", "<form action=\"/errors/validateCaptcha\">",
                             "Enter the characters you see below", "Type the characters you see in this image:"}) {
        SCOPED_TRACE(sign);
        // isRobotCheck is given lower-cased text, so each sign is checked in the lower-case form
        // the reader compares against.
        EXPECT_TRUE(isRobotCheck(asciiLower(QStringLiteral("<html><body>") + QString::fromLatin1(sign))));
    }
    // A title that merely contains the words is not a robot check; an empty page is not one
    // either.
    EXPECT_FALSE(isRobotCheck(asciiLower(QStringLiteral("<title>Robot Check Kit - Toys</title>"))));
    EXPECT_FALSE(readUs(cardsPage()).robotCheck);
    EXPECT_FALSE(readUs(QString()).robotCheck);
}

TEST_F(CardsReaderTest, AbortSkipsTheRanksNotYetRead)
{
    // onProcessEvents runs on each call the reader makes to the host; setting abort on the third
    // call leaves exactly two rows.
    host.onProcessEvents = [this] {
        if (host.eventCalls == 3) // after the cards were read and two products handed on
            tallyglass::abort = 1;
    };
    EXPECT_EQ(readUs(cardsPage()).rows.size(), 2u);
}

// What a page cannot give is "NA" or skipped; nothing crashes or hangs.
TEST_F(CardsReaderTest, HostilePages)
{
    // Every case keeps the fixture's cards and changes one thing; the expected rank column shows
    // what survives.
    const QString page = cardsPage();
    const QString escaped = jsonListOf(page);
    // Makes sure the list is long enough that cutting it in half leaves broken JSON.
    ASSERT_GT(escaped.size(), 100);
    QString unclosed = page;
    // Removes every </div>, so no card element is ever closed.
    unclosed.replace(QStringLiteral("</div>"), QString());
    // 200000 nested brackets, to check that the list parser neither recurses without bound nor
    // hangs.
    QString deep = QString(200000, u'[') + QString(200000, u']');
    // One valid entry followed by an object padded with 10 << 20 (10,485,760) x characters,
    // inserted before the closing ']'; the pad has no id, so only rank 1 is expected.
    QString padded = jsonList({{QStringLiteral("B000000001"), QStringLiteral("\"1\"")}});
    padded.insert(padded.size() - 1, QStringLiteral(",{&quot;pad&quot;:&quot;") + QString(10 << 20, u'x')
                                         + QStringLiteral("&quot;}"));

    // In the ranks case, only B0CCCCCCCC's number 1 and the 3 that two entries claim survive: "x",
    // negative, zero, too large, fractional and null ranks are dropped, and the duplicated 3 gives
    // one row. The rows come out in rank order even though the list does not.
    const struct
    {
        const char *name;
        QString page;
        std::vector<const char *> ranks;
    } cases[] = {
        // A list that does not parse leaves the cards, ranked by their badges.
        {"list cut short", withJsonList(page, escaped.first(escaped.size() / 2)), {"1", "2", "3", "5"}},
        {"list not JSON", withJsonList(page, QStringLiteral("not json at all")), {"1", "2", "3", "5"}},
        {"list nested absurdly deep", withJsonList(page, deep), {"1", "2", "3", "5"}},
        {"list an object", withJsonList(page, QStringLiteral("{&quot;id&quot;:1}")), {"1", "2", "3", "5"}},
        {"10 MB list", withJsonList(page, padded), {"1"}},
        {"ranks not numbers, duplicated, negative, zero, out of range",
         withJsonList(page, jsonList({{QStringLiteral("B08N5NQ869"), QStringLiteral("\"x\"")},
                                      {QStringLiteral("B089DR29T6"), QStringLiteral("\"3\"")},
                                      {QStringLiteral("B0932M1666"), QStringLiteral("3")},
                                      {QStringLiteral("B099ZRCGWW"), QStringLiteral("\"-4\"")},
                                      {QStringLiteral("B08GD3D9YJ"), QStringLiteral("\"0\"")},
                                      {QStringLiteral("B09V366BDY"), QStringLiteral("\"99999999999\"")},
                                      {QStringLiteral("B0AAAAAAAA"), QStringLiteral("2.5")},
                                      {QStringLiteral("B0BBBBBBBB"), QStringLiteral("null")},
                                      {QStringLiteral("B0CCCCCCCC"), QStringLiteral("1")}})),
         {"1", "3"}},
        {"IDs that are not product IDs",
         withJsonList(page, jsonList({{QStringLiteral("B0\\\"><script>"), QStringLiteral("\"1\"")},
                                      {QString(), QStringLiteral("\"2\"")},
                                      {QStringLiteral("B08N5NQ869"), QStringLiteral("\"3\"")}})),
         {"3"}},
        {"cards without closing tags", unclosed, {"1", "2", "3", "4", "5", "6"}},
        {"page ends inside a card's tag",
         page.first(page.indexOf(QStringLiteral("p13n-sc-price\">$59.99"))), {"1", "2", "3", "4", "5", "6"}},
        {"unclosed comment in a card",
         QString(page).replace(QStringLiteral("<span class=\"zg-bdg-text\">#1</span>"), QStringLiteral("<!-- ")),
         {"1", "2", "3", "4", "5", "6"}},
    };
    // Each hostile page must still read, giving exactly its expected ranks in order.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ListPage read = readUs(c.page);
        EXPECT_EQ(column(read, product::Rank), strings(c.ranks));
    }

    // Each card stops where the next begins, so a card without closing tags keeps its own
    // fields and never takes the next one's.
    const ListPage read = readUs(unclosed);
    // Ranks 4 and 6 have no card, so their fields stay "NA".
    EXPECT_EQ(column(read, product::SalePrice), (strings({"59.99", "10.99", "NA", "NA", "22.00", "NA"})));
    EXPECT_EQ(column(read, product::Rating), (strings({"4.6", "4.7", "4.5", "NA", "NA", "NA"})));
}

// A 4 MB page of cards and a list for every one of them.
TEST_F(CardsReaderTest, FourMegabytePage)
{
    // Cuts the first card out of the fixture, from its wrapper to the start of the next card's
    // wrapper.
    const QString page = cardsPage();
    const qsizetype from = page.indexOf(QStringLiteral("<div id=\"gridItemRoot\""));
    const QString card = page.mid(from, page.indexOf(QStringLiteral("<div id=\"gridItemRoot\""), from + 1) - from);
    QString cards;
    std::vector<std::pair<QString, QString>> entries;
    // Copies that card until the copies reach 4 << 20 (4,194,304) characters; each copy gets a new
    // ID of B plus nine zero-padded digits (n = 7 gives B000000007) and badge #n.
    for (int n = 1; cards.size() < (4 << 20); ++n) {
        const QString id = QStringLiteral("B%1").arg(n, 9, 10, QLatin1Char('0'));
        cards += QString(card).replace(QStringLiteral("B08N5NQ869"), id)
                     .replace(QStringLiteral("#1<"), QStringLiteral("#%1<").arg(n));
        entries.emplace_back(id, QStringLiteral("\"%1\"").arg(n));
    }
    // The list is replaced with one entry per copy, and the copies go in before the fixture's
    // first card.
    QString big = withJsonList(page, jsonList(entries));
    big.insert(big.indexOf(QStringLiteral("<div id=\"gridItemRoot\"")), cards);
    ASSERT_GT(big.size(), 4 << 20);

    // The number of rows equals the number of list entries, and the last rank and its price
    // (copied from the rank-1 card) show that the end of a 4 MB page is still read.
    const ListPage read = readUs(big);
    ASSERT_EQ(read.rows.size(), entries.size());
    EXPECT_EQ(read.rows.back()[product::Rank], QString::number(entries.size()));
    EXPECT_EQ(read.rows.back()[product::SalePrice], u"59.99");
}

TEST_F(CardsReaderTest, LinkedPages)
{
    // The expected 0 for the last string shows that spg=9, zg_bs_pg_4, a bare pg=7 and a
    // non-numeric &pg=x all don't count; for the second string the result is the largest linked
    // number, 12, not the first, 3.
    EXPECT_EQ(highestLinkedPage(asciiLower(cardsPage())), 2);
    EXPECT_EQ(highestLinkedPage(u"<a href=\"/x?pg=3\">3</a> <a href=\"/x?a=1&pg=12\">"), 12);
    EXPECT_EQ(highestLinkedPage(u"spg=9 zg_bs_pg_4 pg=7 &pg=x"), 0);
}
