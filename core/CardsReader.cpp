// Today's list pages: the page holds the whole ranked list as JSON in the attribute
// data-client-recs-list (HTML-escaped), and product cards for the first ranks only; the other
// cards are loaded later by a script the program does not run. The reader keys on what the
// page means (the product IDs, the JSON list, links to /dp/ and /product-reviews/, price texts)
// and never on generated class names, which change from one build of the site to the next.

#include "ListReaders.h"

#include "ProgramValues.h"
#include "header.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <limits>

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

// An attribute's value in the tag as written and in its lower-cased copy (same positions).
struct AttributeValue
{
    QStringView text;
    QStringView lower;
};

// The value of the attribute `name` (lower case) in a start tag's text, or null texts.
AttributeValue attribute(QStringView tag, QStringView tagLower, QStringView name)
{
    const auto value = [&](qsizetype start, qsizetype length) {
        return AttributeValue{tag.sliced(start, length), tagLower.sliced(start, length)};
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = tagLower.indexOf(name, from);
        if (at < 0)
            return {};
        from = at + 1;
        if (at == 0 || tagLower[at - 1].unicode() > u' ')
            continue; // part of another name
        qsizetype i = at + name.size();
        while (i < tag.size() && tag[i].unicode() <= u' ')
            ++i;
        if (i >= tag.size() || tag[i] != u'=')
            continue;
        ++i;
        while (i < tag.size() && tag[i].unicode() <= u' ')
            ++i;
        if (i >= tag.size())
            return {QStringView(u""), QStringView(u"")};
        if (tag[i] == u'"' || tag[i] == u'\'') {
            const qsizetype end = tag.indexOf(tag[i], i + 1);
            return value(i + 1, (end < 0 ? tag.size() : end) - i - 1);
        }
        qsizetype end = i;
        while (end < tag.size() && tag[end].unicode() > u' ' && tag[end] != u'>')
            ++end;
        return value(i, end - i);
    }
}

// The path segment after `marker` ("/dp/") in a link, if it reads as a product ID.
QString idAfter(QStringView href, QStringView hrefLower, QStringView marker)
{
    const qsizetype at = hrefLower.indexOf(marker);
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

// The ranks of one JSON list, in rank order. An entry without a product ID or a rank from 1 up
// is skipped, and so is a rank that an earlier entry had.
std::vector<RankedId> parseRankedList(QStringView value)
{
    std::vector<RankedId> out;
    QJsonParseError error{};
    const QString json = decodeCharacterReferences(value);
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

// The first list attribute on the page that gives at least one rank.
std::vector<RankedId> rankedList(const ListText &page)
{
    static const QString marker = QStringLiteral("data-client-recs-list");
    const QStringView code = page.code;
    const QStringView lower = page.lower;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = lower.indexOf(marker, from);
        if (at < 0)
            return {};
        qsizetype i = at + marker.size();
        from = i;
        while (i < code.size() && code[i].unicode() <= u' ')
            ++i;
        if (i >= code.size() || code[i] != u'=')
            continue;
        ++i;
        while (i < code.size() && code[i].unicode() <= u' ')
            ++i;
        if (i >= code.size() || (code[i] != u'"' && code[i] != u'\''))
            continue;
        const qsizetype end = code.indexOf(code[i], i + 1);
        if (end < 0)
            return {}; // the value runs to the end of the page: cut off
        from = end + 1;
        std::vector<RankedId> list = parseRankedList(code.sliced(i + 1, end - i - 1));
        if (!list.empty())
            return list;
    }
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

bool isVoidElement(QStringView name)
{
    static const char16_t *const names[] = {u"area", u"base", u"br", u"col", u"embed", u"hr",
                                            u"img", u"input", u"link", u"meta", u"source",
                                            u"track", u"wbr"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char16_t *n) { return name == QStringView(n); });
}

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
QString ratingIn(QStringView text, QStringView lower)
{
    const qsizetype out = lower.indexOf(u"out of");
    if (out <= 0)
        return {};
    return CleanText(text.first(out), u"decimal");
}

// Reads the card whose start tag ends just before `begin`. The card runs to the end of its
// element (matching divs) or to `end`, the start of the next card, whichever comes first, so a
// card without its closing tags never reaches into the next one.
Card readCard(const ListText &page, qsizetype begin, qsizetype end)
{
    const QStringView code = QStringView(page.code).first(end);
    const QStringView lower = QStringView(page.lower).first(end);
    Card card;
    int divDepth = 1;
    int titleDepth = -1;  // inside the title element while >= 0
    int reviewDepth = -1; // inside a review link while >= 0
    QString title;
    qsizetype i = begin;
    while (i < end && divDepth > 0) {
        if (code[i] != u'<') {
            const qsizetype start = i;
            i = code.indexOf(u'<', start);
            if (i < 0)
                i = end;
            const QStringView raw = code.sliced(start, i - start);
            const QStringView text = trimBlanks(raw);
            if (text.isEmpty())
                continue;
            if (titleDepth >= 0) {
                title += raw;
                continue;
            }
            if (reviewDepth >= 0) {
                const QStringView textLower = trimBlanks(lower.sliced(start, raw.size()));
                if (card.rating.isEmpty())
                    card.rating = ratingIn(text, textLower);
                if (card.reviews.isEmpty())
                    card.reviews = countIn(text);
                continue;
            }
            if (card.badge.isEmpty() && text.size() > 1 && text[0] == u'#'
                && rankFromText(text.sliced(1)) > 0) {
                card.badge = text.sliced(1).toString();
                continue;
            }
            if (card.price.isEmpty())
                card.price = priceIn(text);
            continue;
        }

        // A tag, a comment or a stray "<".
        if (lower.sliced(i).startsWith(u"<!--")) {
            const qsizetype close = lower.indexOf(u"-->", i + 4);
            i = close < 0 ? end : close + 3;
            continue;
        }
        const qsizetype close = code.indexOf(u'>', i + 1);
        if (close < 0)
            break; // a tag cut off by the end of the card
        const QStringView tag = code.sliced(i, close + 1 - i);
        const QStringView tagLower = lower.sliced(i, close + 1 - i);
        i = close + 1;
        const bool endTag = tag.size() > 1 && tag[1] == u'/';
        qsizetype n = endTag ? 2 : 1;
        const qsizetype nameStart = n;
        while (n < tag.size() && tagLower[n].isLetterOrNumber())
            ++n;
        const QStringView name = tagLower.sliced(nameStart, n - nameStart);
        if (name.isEmpty())
            continue; // "<!doctype", "<?…>" or a stray "<"
        if (endTag) {
            if (name == u"div")
                --divDepth;
            if (titleDepth >= 0 && --titleDepth < 0)
                card.title = trimBlanks(title).toString();
            if (reviewDepth >= 0)
                --reviewDepth;
            continue;
        }
        if (name == u"script" || name == u"style") {
            // Their text is code, not the card's; skip to the end of the element.
            const qsizetype closing = lower.indexOf(name == u"script" ? u"</script" : u"</style", i);
            i = closing < 0 ? end : closing;
            continue;
        }
        const bool opens = !isVoidElement(name) && !tag.endsWith(u"/>");
        if (name == u"div" && opens)
            ++divDepth;
        if (titleDepth >= 0 || reviewDepth >= 0) {
            if (opens)
                ++(titleDepth >= 0 ? titleDepth : reviewDepth);
            continue;
        }
        if (name == u"a") {
            const AttributeValue link = attribute(tag, tagLower, u"href");
            const QStringView href = link.text;
            const QStringView hrefLower = link.lower;
            if (hrefLower.contains(u"/product-reviews/")) {
                if (card.id.isEmpty())
                    card.id = idAfter(href, hrefLower, u"/product-reviews/");
                if (card.rating.isEmpty()) {
                    const AttributeValue t = attribute(tag, tagLower, u"title");
                    card.rating = ratingIn(t.text, t.lower);
                }
                if (opens)
                    reviewDepth = 0;
                continue;
            }
            if (card.id.isEmpty())
                card.id = idAfter(href, hrefLower, u"/dp/");
        } else if (name == u"img" && card.alt.isEmpty()) {
            card.alt = trimBlanks(attribute(tag, tagLower, u"alt").text).toString();
        }
        if (card.title.isEmpty() && opens && attribute(tag, tagLower, u"class").lower.contains(u"line-clamp")) {
            titleDepth = 0;
            title.clear();
        }
    }
    if (titleDepth >= 0 && card.title.isEmpty())
        card.title = trimBlanks(title).toString(); // the card ended inside its title
    return card;
}

// Where each card's start tag ends: the elements with id "gridItemRoot", or, on a page
// without them, the elements whose id is a product ID of the ranked list.
std::vector<qsizetype> cardStarts(const ListText &page, const QSet<QString> &listedIds)
{
    const QStringView code = page.code;
    const QStringView lower = page.lower;
    std::vector<qsizetype> starts;
    // The end of the tag holding `at`. Several markers in one tag share that end, and once no
    // ">" follows, none follows any later marker either: each search starts past the last.
    qsizetype close = 0;
    auto addAfterTag = [&](qsizetype at) {
        if (close < 0 || at < close)
            return;
        close = code.indexOf(u'>', at);
        if (close >= 0)
            starts.push_back(close + 1);
    };
    for (qsizetype at = lower.indexOf(u"id=\"griditemroot\""); at >= 0;
         at = lower.indexOf(u"id=\"griditemroot\"", at + 1))
        addAfterTag(at);
    if (!starts.empty() || listedIds.isEmpty())
        return starts;
    close = 0;
    for (qsizetype at = lower.indexOf(u"id=\""); at >= 0; at = lower.indexOf(u"id=\"", at + 1)) {
        if (at > 0 && lower[at - 1].unicode() > u' ')
            continue; // "data-id=", "asin-id=" …
        const qsizetype valueStart = at + 4;
        const qsizetype quote = code.indexOf(u'"', valueStart);
        if (quote < 0)
            break;
        if (quote - valueStart <= maxIdLength
            && listedIds.contains(code.sliced(valueStart, quote - valueStart).toString()))
            addAfterTag(quote);
    }
    return starts;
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
    return lower.contains(u"data-client-recs-list") || lower.contains(u"id=\"griditemroot\"");
}

namespace {

std::vector<Card> readCards(const ListText &page, const QSet<QString> &listedIds)
{
    const std::vector<qsizetype> starts = cardStarts(page, listedIds);
    std::vector<Card> cards;
    cards.reserve(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : page.code.size();
        cards.push_back(readCard(page, starts[k], end));
    }
    return cards;
}

} // namespace

std::vector<ListedProduct> readCardsListing(const ListText &page)
{
    const std::vector<RankedId> ranked = rankedList(page);
    QSet<QString> listedIds;
    for (const RankedId &r : ranked)
        listedIds.insert(r.id);

    const std::vector<Card> cards = readCards(page, listedIds);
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

QHash<QString, ProductFields> readAnswerCards(const ListText &answer, const QSet<QString> &asked)
{
    QHash<QString, ProductFields> out;
    for (const Card &c : readCards(answer, asked)) {
        if (asked.contains(c.id) && !out.contains(c.id))
            out.insert(c.id, fieldsOf(QString(), c.id, &c));
    }
    return out;
}

int readCardsList(const ListText &page, const QString &category, const QString &domain,
                  const QString &decimalSeparator, const RowSink &sink)
{
    int count = 0;
    for (const ListedProduct &p : readCardsListing(page)) {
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
