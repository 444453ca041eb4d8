// Today's list pages: the page holds the whole ranked list as JSON in the attribute
// data-client-recs-list (HTML-escaped), and product cards for the first ranks only; the other
// cards are loaded later by a script the program does not run. The reader keys on what the
// page means (the product IDs, the JSON list, links to /dp/ and /product-reviews/, price texts)
// and never on generated class names, which change from one build of the site to the next.

#include "ListReaders.h"

#include "HtmlTokenizer.h"
#include "ProgramValues.h"
#include "header.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace tallyglass {

namespace {

constexpr int maxIdLength = 20;

// A product ID as the storefront writes it: letters and digits only (ten of them today). An ID
// goes into links and HTML cells, so nothing else may pass.
bool isProductId(QStringView id)
{
    if (id.isEmpty() || id.size() > maxIdLength)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    });
}

// A rank: a whole number from 1 up that fits 32 bits, as decimal digits.
int rankFromText(QStringView s)
{
    s = trimBlanks(s);
    if (s.isEmpty() || s.size() > 10)
        return 0;
    qint64 value = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= 1 && value <= std::numeric_limits<qint32>::max() ? int(value) : 0;
}

int rankFromJson(const QJsonValue &v)
{
    if (v.isString())
        return rankFromText(v.toString());
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d >= 1 && d <= std::numeric_limits<qint32>::max() && d == double(qint64(d)))
            return int(d);
    }
    return 0;
}

// The path segment after `marker` ("/dp/", any letter case) in a link, if it reads as a
// product ID.
QString idAfter(QStringView href, QStringView marker)
{
    const qsizetype at = href.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QStringView rest = href.sliced(at + marker.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    rest = rest.first(end);
    return isProductId(rest) ? rest.toString() : QString();
}

// ---- The ranked list ----

struct RankedId
{
    int rank = 0;
    QString id;
};

// The ranks of one JSON list (the attribute's value, references decoded), in rank order. An
// entry without a product ID or a rank from 1 up is skipped, and so is a rank that an earlier
// entry had.
std::vector<RankedId> parseRankedList(const QString &json)
{
    std::vector<RankedId> out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return out;
    QSet<int> ranks;
    const QJsonArray list = doc.array();
    for (const QJsonValue &entry : list) {
        const QJsonObject o = entry.toObject();
        const QString id = o.value(QLatin1String("id")).toString();
        const int rank = rankFromJson(
            o.value(QLatin1String("metadataMap")).toObject().value(QLatin1String("render.zg.rank")));
        if (!isProductId(id) || rank == 0 || ranks.contains(rank))
            continue;
        ranks.insert(rank);
        out.push_back({rank, id});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RankedId &a, const RankedId &b) { return a.rank < b.rank; });
    return out;
}

// ---- Cards ----

struct Card
{
    QString badge;   // the "#N" badge's number text
    QString id;      // from the product link, else from the review link
    QString title;   // the line-clamped title element's text
    QString alt;     // the product image's alt text, the title's stand-in
    QString rating;  // "4.6"
    QString reviews; // "132223"
    QString price;   // the first price: "59.99"
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isCurrencySign(QChar c)
{
    switch (c.unicode()) {
    case u'$':
    case u'\u00A3': // pound
    case u'\u20AC': // euro
    case u'\u00A5': // yen
    case u'\u20B9': // rupee
        return true;
    default:
        return false;
    }
}

// The first price of a text such as "$59.99", "£1,299.00", "$10.99 - $19.99" or
// "1 offer from $5.99": the number after the first currency sign, without thousands
// separators. Empty when the text holds no price.
QString priceIn(QStringView text)
{
    const auto sign = std::find_if(text.begin(), text.end(), isCurrencySign);
    if (sign == text.end())
        return {};
    qsizetype i = (sign - text.begin()) + 1;
    while (i < text.size() && text[i] == u' ')
        ++i;
    QString digits;
    for (; i < text.size() && (isDigit(text[i]) || text[i] == u',' || text[i] == u'.'); ++i) {
        if (text[i] != u',')
            digits.append(text[i]);
    }
    while (digits.endsWith(u'.'))
        digits.chop(1);
    double value = 0;
    return !digits.isEmpty() && readDecimal(digits, value) ? digits : QString();
}

// A review count as the card writes it: "132,223", perhaps between parentheses.
QString countIn(QStringView text)
{
    if (text.startsWith(u'(') && text.endsWith(u')'))
        text = trimBlanks(text.sliced(1, text.size() - 2));
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return isDigit(c) || c == u',' || c == u'.';
        }))
        return {};
    return CleanText(text, u"integer");
}

// The rating of a text such as "4.6 out of 5 stars".
QString ratingIn(QStringView text)
{
    const qsizetype out = text.indexOf(u"out of", 0, Qt::CaseInsensitive);
    if (out <= 0)
        return {};
    return CleanText(text.first(out), u"decimal");
}

// Reads one card, token by token, from the token after its start tag: up to the end of its
// element (matching divs) or to the start of the next card, whichever comes first, so a card
// without its closing tags never reaches into the next one. Attribute values are read decoded,
// as HTML means them; text as written, as the rest of the table keeps it.
class CardReader
{
public:
    bool reading() const { return m_divDepth > 0; }
    void take(const HtmlTokenizer &t);
    // The card as read so far; call once, when the card has ended.
    Card finish();

private:
    void takeText(QStringView raw);
    void takeStartTag(const HtmlTokenizer &t);

    Card m_card;
    int m_divDepth = 1;
    int m_titleDepth = -1;  // inside the title element while >= 0
    int m_reviewDepth = -1; // inside a review link while >= 0
    QString m_title;
};

void CardReader::take(const HtmlTokenizer &t)
{
    switch (t.kind()) {
    case HtmlTokenizer::Kind::Text:
        // Script and style hold code, not the card's text.
        if (!t.isRawText())
            takeText(t.text());
        return;
    case HtmlTokenizer::Kind::EndTag:
        if (t.isTag(u"div"))
            --m_divDepth;
        if (m_titleDepth >= 0 && --m_titleDepth < 0)
            m_card.title = trimBlanks(m_title).toString();
        if (m_reviewDepth >= 0)
            --m_reviewDepth;
        return;
    case HtmlTokenizer::Kind::StartTag:
        takeStartTag(t);
        return;
    case HtmlTokenizer::Kind::Comment:
    case HtmlTokenizer::Kind::End:
        return;
    }
}

void CardReader::takeText(QStringView raw)
{
    const QStringView text = trimBlanks(raw);
    if (text.isEmpty())
        return;
    if (m_titleDepth >= 0) {
        m_title += raw;
        return;
    }
    if (m_reviewDepth >= 0) {
        if (m_card.rating.isEmpty())
            m_card.rating = ratingIn(text);
        if (m_card.reviews.isEmpty())
            m_card.reviews = countIn(text);
        return;
    }
    if (m_card.badge.isEmpty() && text.size() > 1 && text[0] == u'#' && rankFromText(text.sliced(1)) > 0) {
        m_card.badge = text.sliced(1).toString();
        return;
    }
    if (m_card.price.isEmpty())
        m_card.price = priceIn(text);
}

void CardReader::takeStartTag(const HtmlTokenizer &t)
{
    const bool opens = !t.isVoidElement() && !t.selfClosing();
    if (opens && t.isTag(u"div"))
        ++m_divDepth;
    if (m_titleDepth >= 0 || m_reviewDepth >= 0) {
        if (opens)
            ++(m_titleDepth >= 0 ? m_titleDepth : m_reviewDepth);
        return;
    }
    if (t.isTag(u"a")) {
        const QString href = t.attribute(u"href");
        if (href.contains(u"/product-reviews/", Qt::CaseInsensitive)) {
            if (m_card.id.isEmpty())
                m_card.id = idAfter(href, u"/product-reviews/");
            if (m_card.rating.isEmpty())
                m_card.rating = ratingIn(t.attribute(u"title"));
            if (opens)
                m_reviewDepth = 0;
            return;
        }
        if (m_card.id.isEmpty())
            m_card.id = idAfter(href, u"/dp/");
    } else if (t.isTag(u"img") && m_card.alt.isEmpty()) {
        // Kept as HTML text like the text of the page: "&" as "&amp;" however the page wrote it.
        m_card.alt = trimBlanks(t.attribute(u"alt")).toString().toHtmlEscaped();
    }
    if (m_card.title.isEmpty() && opens && t.attribute(u"class").contains(u"line-clamp", Qt::CaseInsensitive)) {
        m_titleDepth = 0;
        m_title.clear();
    }
}

Card CardReader::finish()
{
    if (m_titleDepth >= 0 && m_card.title.isEmpty())
        m_card.title = trimBlanks(m_title).toString(); // the card ended inside its title
    return std::move(m_card);
}

// The value of a start tag's attribute as HTML means it, compared without copying where the
// page wrote no character reference.
bool attributeIs(const HtmlTokenizer &t, QStringView lowerName,
                 const std::function<bool(QStringView)> &test)
{
    const QStringView raw = t.rawAttribute(lowerName);
    if (raw.isNull())
        return false;
    if (!raw.contains(u'&'))
        return test(raw);
    return test(decodeCharacterReferences(raw));
}

// Reads the page's tokens once: the first list attribute that gives at least one rank goes to
// `ranked` (when given), and each start tag for which `isCardStart` is true begins a card.
void readPage(QStringView html, const std::function<bool(const HtmlTokenizer &)> &isCardStart,
              std::vector<Card> &cards, std::vector<RankedId> *ranked)
{
    HtmlTokenizer t(html);
    std::optional<CardReader> reader;
    while (t.next()) {
        if (t.kind() == HtmlTokenizer::Kind::StartTag) {
            if (ranked && ranked->empty()) {
                const QStringView list = t.rawAttribute(u"data-client-recs-list");
                if (!list.isNull())
                    *ranked = parseRankedList(decodeCharacterReferences(list));
            }
            if (isCardStart(t)) {
                if (reader)
                    cards.push_back(reader->finish());
                reader.emplace();
                continue;
            }
        }
        if (reader && reader->reading())
            reader->take(t);
    }
    if (reader)
        cards.push_back(reader->finish());
}

ProductFields fieldsOf(const QString &rank, const QString &id, const Card *card)
{
    ProductFields f;
    f.rank = rank;
    f.itemNumber = id;
    f.days = nothingText;
    f.listprice = nothingText;
    f.title = nothingText;
    f.rating = nothingText;
    f.reviews = nothingText;
    f.saleprice = nothingText;
    if (!card)
        return f;
    if (!card->title.isEmpty())
        f.title = card->title;
    else if (!card->alt.isEmpty())
        f.title = card->alt;
    if (!card->rating.isEmpty())
        f.rating = card->rating;
    if (!card->reviews.isEmpty())
        f.reviews = card->reviews;
    if (!card->price.isEmpty())
        f.saleprice = card->price;
    return f;
}

} // namespace

bool hasCardsMarkers(QStringView lower)
{
    // The names alone: the markup around them may be written in any of HTML's ways.
    return lower.contains(u"data-client-recs-list") || lower.contains(u"griditemroot");
}

int readCardsList(const ListText &page, const QString &category, const QString &domain,
                  const QString &decimalSeparator, const RowSink &sink)
{
    // One pass reads the list and the cards of the elements with id "gridItemRoot"; a page
    // without them takes a second for the elements whose id is a product ID of the list.
    std::vector<RankedId> ranked;
    std::vector<Card> cards;
    readPage(
        page.code,
        [](const HtmlTokenizer &t) {
            return attributeIs(t, u"id", [](QStringView id) {
                return id.compare(u"gridItemRoot", Qt::CaseInsensitive) == 0;
            });
        },
        cards, &ranked);
    if (cards.empty() && !ranked.empty()) {
        QSet<QString> listedIds;
        for (const RankedId &r : ranked)
            listedIds.insert(r.id);
        readPage(
            page.code,
            [&listedIds](const HtmlTokenizer &t) {
                return attributeIs(t, u"id", [&listedIds](QStringView id) {
                    return id.size() <= maxIdLength && listedIds.contains(id.toString());
                });
            },
            cards, nullptr);
    }
    handleWindowEvents();

    int count = 0;
    if (!ranked.empty()) {
        QHash<QString, const Card *> byId;
        for (const Card &c : cards) {
            if (!c.id.isEmpty() && !byId.contains(c.id))
                byId.insert(c.id, &c);
        }
        for (const RankedId &r : ranked) {
            if (abort == 1)
                break;
            sink(makeProductRow(fieldsOf(QString::number(r.rank), r.id, byId.value(r.id)),
                                category, domain, decimalSeparator));
            ++count;
            handleWindowEvents();
        }
        return count;
    }

    // No list to go by: the cards in page order, each ranked by its badge.
    QSet<int> ranks;
    for (const Card &c : cards) {
        if (abort == 1)
            break;
        const int rank = rankFromText(c.badge);
        if (rank == 0 || c.id.isEmpty() || ranks.contains(rank))
            continue;
        ranks.insert(rank);
        sink(makeProductRow(fieldsOf(QString::number(rank), c.id, &c), category, domain,
                            decimalSeparator));
        ++count;
        handleWindowEvents();
    }
    return count;
}

bool isRobotCheck(QStringView lower)
{
    if (lower.contains(u"/errors/validatecaptcha")
        || lower.contains(u"enter the characters you see below")
        || lower.contains(u"type the characters you see in this image"))
        return true;
    const qsizetype title = lower.indexOf(u"<title");
    if (title < 0)
        return false;
    const qsizetype open = lower.indexOf(u'>', title);
    const qsizetype close = open < 0 ? -1 : lower.indexOf(u"</title", open);
    return close >= 0 && trimBlanks(lower.sliced(open + 1, close - open - 1)) == u"robot check";
}

int highestLinkedPage(QStringView lower)
{
    int highest = 0;
    for (qsizetype at = lower.indexOf(u"pg="); at >= 0; at = lower.indexOf(u"pg=", at + 1)) {
        // A query parameter: after "?", "&" or the ";" of "&amp;".
        if (at == 0 || (lower[at - 1] != u'?' && lower[at - 1] != u'&' && lower[at - 1] != u';'))
            continue;
        qsizetype end = at + 3;
        while (end < lower.size() && end - at < 13 && isDigit(lower[end]))
            ++end;
        highest = std::max(highest, rankFromText(lower.sliced(at + 3, end - at - 3)));
    }
    return highest;
}

} // namespace tallyglass
