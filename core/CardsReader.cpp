// Today's list pages: the page holds the whole ranked list as JSON in the attribute
// data-client-recs-list (HTML-escaped), and product cards for the first ranks only; the other
// cards are loaded later by a script the program does not run. The reader keys on what the
// page means (the product IDs, the JSON list, links to /dp/ and /product-reviews/, price texts)
// and never on generated class names, which change from one build of the site to the next.

#include "ListReaders.h"

#include "PageNumbers.h"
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
};

// The ranks of one JSON list, in rank order. An entry without a product ID or a rank from 1 up
// is skipped, and so is a rank that an earlier entry had.
std::vector<RankedId> parseRankedList(QStringView value)
{
    std::vector<RankedId> out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(decodeCharacterReferences(value).toUtf8(), &error);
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

// Reads the card whose start tag ends just before `begin`. The card runs to the end of its
// element (matching divs) or to `end`, the start of the next card, whichever comes first, so a
// card without its closing tags never reaches into the next one.
Card readCard(const ListText &page, qsizetype begin, qsizetype end, const PriceFormat &numbers)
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
                if (card.rating.isEmpty())
                    card.rating = ratingIn(text);
                if (card.reviews.isEmpty())
                    card.reviews = reviewCountIn(text);
                continue;
            }
            if (card.badge.isEmpty() && text.size() > 1 && text[0] == u'#'
                && rankFromText(text.sliced(1)) > 0) {
                card.badge = text.sliced(1).toString();
                continue;
            }
            if (card.price.isEmpty())
                card.price = priceIn(text, numbers);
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
                    card.rating = ratingIn(attribute(tag, tagLower, u"title").text);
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

int readCardsList(const ListText &page, const QString &category, const QString &domain,
                  const QString &decimalSeparator, const RowSink &sink)
{
    const std::vector<RankedId> ranked = rankedList(page);
    QSet<QString> listedIds;
    for (const RankedId &r : ranked)
        listedIds.insert(r.id);

    const std::vector<qsizetype> starts = cardStarts(page, listedIds);
    std::vector<Card> cards;
    cards.reserve(starts.size());
    const PriceFormat numbers = priceFormatOf(domain);
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : page.code.size();
        cards.push_back(readCard(page, starts[k], end, numbers));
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
