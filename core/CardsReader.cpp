// Today's list pages: the page holds the whole ranked list as JSON in the attribute
// data-client-recs-list (HTML-escaped), and product cards for the first ranks only; the other
// cards are loaded later by a script the program does not run. The reader keys on what the
// page means (the product IDs, the JSON list, links to /dp/ and /product-reviews/, price texts)
// and never on generated class names, which change from one build of the site to the next.

#include "ListReaders.h"

#include "HtmlTokenizer.h"
#include "PageNumbers.h"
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
    QString entry; // the list's object for this rank, as written (references decoded)
};

// The top-level elements of a JSON array that is known to be valid, as written.
std::vector<QStringView> arrayElements(QStringView json)
{
    std::vector<QStringView> out;
    qsizetype i = json.indexOf(u'[');
    if (i < 0)
        return out;
    ++i;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    for (; i < json.size(); ++i) {
        const QChar c = json[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c.unicode() <= u' ')
            continue;
        if (start < 0 && c != u']')
            start = i;
        if (c == u'"') {
            inString = true;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || (c == u']' && depth > 0)) {
            --depth;
        } else if (depth == 0 && (c == u',' || c == u']')) {
            if (start >= 0 && start < i)
                out.push_back(trimBlanks(json.sliced(start, i - start)));
            start = -1;
            if (c == u']')
                break;
        }
    }
    return out;
}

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
    const std::vector<QStringView> written = arrayElements(json);
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QJsonObject o = list.at(k).toObject();
        const QString id = o.value(QLatin1String("id")).toString();
        const int rank = rankFromJson(
            o.value(QLatin1String("metadataMap")).toObject().value(QLatin1String("render.zg.rank")));
        if (!isProductId(id) || rank == 0 || ranks.contains(rank))
            continue;
        ranks.insert(rank);
        // The element as written goes back to the storefront when the page asks for its card.
        const bool matches = written.size() == size_t(list.size());
        out.push_back({rank, id, matches ? written[size_t(k)].toString() : QString()});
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

// Reads one card, token by token, from the token after its start tag: up to the end of its
// element (matching divs) or to the start of the next card, whichever comes first, so a card
// without its closing tags never reaches into the next one. Attribute values are read decoded,
// as HTML means them; text as written, as the rest of the table keeps it.
class CardReader
{
public:
    explicit CardReader(const PriceFormat &numbers) : m_numbers(numbers) {}
    bool reading() const { return m_divDepth > 0; }
    void take(const HtmlTokenizer &t);
    // The card as read so far; call once, when the card has ended.
    Card finish();

private:
    void takeText(QStringView raw);
    void takeStartTag(const HtmlTokenizer &t);

    const PriceFormat &m_numbers; // how the storefront writes its prices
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
            m_card.reviews = reviewCountIn(text);
        return;
    }
    if (m_card.badge.isEmpty() && text.size() > 1 && text[0] == u'#' && rankFromText(text.sliced(1)) > 0) {
        m_card.badge = text.sliced(1).toString();
        return;
    }
    if (m_card.price.isEmpty())
        m_card.price = priceIn(text, m_numbers);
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
              std::vector<Card> &cards, std::vector<RankedId> *ranked, const PriceFormat &numbers)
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
                reader.emplace(numbers);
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

namespace {

// The cards of a page: those of the elements with id "gridItemRoot", or, in a page without
// them, those of the elements whose id is one of `ids` (the list's own IDs when `ranked` is
// given and `ids` is empty). One pass reads the list as well when `ranked` is given.
std::vector<Card> readCards(QStringView html, const PriceFormat &numbers, std::vector<RankedId> *ranked,
                            QSet<QString> ids = {})
{
    std::vector<Card> cards;
    readPage(
        html,
        [](const HtmlTokenizer &t) {
            return attributeIs(t, u"id", [](QStringView id) {
                return id.compare(u"gridItemRoot", Qt::CaseInsensitive) == 0;
            });
        },
        cards, ranked, numbers);
    if (ranked && ids.isEmpty()) {
        for (const RankedId &r : *ranked)
            ids.insert(r.id);
    }
    if (cards.empty() && !ids.isEmpty()) {
        readPage(
            html,
            [&ids](const HtmlTokenizer &t) {
                return attributeIs(t, u"id", [&ids](QStringView id) {
                    return id.size() <= maxIdLength && ids.contains(id.toString());
                });
            },
            cards, nullptr, numbers);
    }
    return cards;
}

} // namespace

std::vector<ListedProduct> readCardsListing(const ListText &page, const PriceFormat &numbers)
{
    std::vector<RankedId> ranked;
    const std::vector<Card> cards = readCards(page.code, numbers, &ranked);
    handleWindowEvents();

    std::vector<ListedProduct> out;
    if (!ranked.empty()) {
        QHash<QString, const Card *> byId;
        for (const Card &c : cards) {
            if (!c.id.isEmpty() && !byId.contains(c.id))
                byId.insert(c.id, &c);
        }
        out.reserve(ranked.size());
        for (const RankedId &r : ranked) {
            const Card *card = byId.value(r.id);
            out.push_back({r.rank, r.id, r.entry, card != nullptr,
                           fieldsOf(QString::number(r.rank), r.id, card)});
        }
        return out;
    }

    // No list to go by: the cards in page order, each ranked by its badge.
    QSet<int> ranks;
    for (const Card &c : cards) {
        const int rank = rankFromText(c.badge);
        if (rank == 0 || c.id.isEmpty() || ranks.contains(rank))
            continue;
        ranks.insert(rank);
        out.push_back({rank, c.id, QString(), true, fieldsOf(QString::number(rank), c.id, &c)});
    }
    return out;
}

QHash<QString, ProductFields> readAnswerCards(const ListText &answer, const QSet<QString> &asked,
                                              const PriceFormat &numbers)
{
    QHash<QString, ProductFields> out;
    if (asked.isEmpty())
        return out;
    for (const Card &c : readCards(answer.code, numbers, nullptr, asked)) {
        if (asked.contains(c.id) && !out.contains(c.id))
            out.insert(c.id, fieldsOf(QString(), c.id, &c));
    }
    return out;
}

int readCardsList(const ListText &page, const QString &category, const QString &domain,
                  const QString &decimalSeparator, const RowSink &sink)
{
    int count = 0;
    for (const ListedProduct &p : readCardsListing(page, priceFormatOf(domain))) {
        if (abort == 1)
            break;
        sink(makeProductRow(p.fields, category, domain, decimalSeparator));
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
