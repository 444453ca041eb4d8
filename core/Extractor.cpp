#include "Extractor.h"

#include "CardsContinuation.h"
#include "Host.h"
#include "ListReaders.h"
#include "ProgramValues.h"
#include "StringGrid.h"
#include "header.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tallyglass {

void handleWindowEvents()
{
    if (Host *host = currentHost())
        host->processEvents();
}

namespace {

// A working text of the reader: a piece of the page together with the same piece of the page's
// lower-cased copy. Markers are searched in the lower-cased piece (so they match in any letter
// case) unless a search says "exact". Cutting only moves the start of the two views, which
// keeps reading a page linear in its size however many cuts it takes.
struct Work
{
    QStringView text;
    QStringView lower;

    qsizetype find(QStringView marker) const { return lower.indexOf(marker); }
    qsizetype findExact(QStringView marker) const { return text.indexOf(marker); }
    bool contains(QStringView marker) const { return find(marker) >= 0; }

    Work first(qsizetype n) const { return {text.first(n), lower.first(n)}; }
    void drop(qsizetype n)
    {
        n = std::clamp<qsizetype>(n, 0, text.size());
        text = text.sliced(n);
        lower = lower.sliced(n);
    }

    // Cut at M: everything before M and the first character of M go; nothing without M.
    void cutAtIndex(qsizetype at)
    {
        if (at >= 0)
            drop(at + 1);
    }
    void cutAt(QStringView marker) { cutAtIndex(find(marker)); }
    void cutAtExact(QStringView marker) { cutAtIndex(findExact(marker)); }
    // Cut past M: everything through the whole of M goes; without M still (length of M - 1)
    // characters go.
    void cutPast(QStringView marker)
    {
        const qsizetype at = find(marker);
        drop(at >= 0 ? at + marker.size() : marker.size() - 1);
    }

    // The text before M (empty without M) and the text through M's first character (likewise).
    Work before(QStringView marker) const { return beforeIndex(find(marker)); }
    Work beforeExact(QStringView marker) const { return beforeIndex(findExact(marker)); }
    Work through(QStringView marker) const { return throughIndex(find(marker)); }
    Work throughExact(QStringView marker) const { return throughIndex(findExact(marker)); }

private:
    Work beforeIndex(qsizetype at) const { return first(at >= 0 ? at : 0); }
    Work throughIndex(qsizetype at) const { return first(at >= 0 ? at + 1 : 0); }
};

QString trimmed(QStringView s)
{
    return trimBlanks(s).toString();
}

// The text of `s` before `marker` searched in any letter case; empty without it.
QStringView beforeAnyCase(QStringView s, QStringView marker)
{
    const qsizetype at = asciiLower(s).indexOf(marker);
    return s.first(at >= 0 ? at : 0);
}

// Decimal digits with an optional sign that fit a 32-bit signed integer.
bool readsAsInt32(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        ++i;
    }
    if (i == s.size())
        return false;
    const qint64 limit = negative ? qint64(2147483648) : qint64(2147483647);
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        if (value > limit)
            return false;
    }
    return true;
}

// A price text: only the first price of a range, then digits and points; "NA" when nothing is
// left.
QString priceText(const QString &raw)
{
    const qsizetype dash = raw.indexOf(u'-');
    const QString digits = CleanText(dash >= 0 ? QStringView(raw).first(dash) : QStringView(raw),
                                     CleanMode::Decimal);
    return digits.isEmpty() ? nothingText : digits;
}

enum class Ties { ToEven, AwayFromZero };

// Rounds to `decimals` places. Prices are decimal texts, so a binary value within a hair of a
// decimal half (25.005 is stored as 25.00499…) is rounded as the half it stands for.
double roundDecimal(double x, int decimals, Ties ties)
{
    // From 2^52 on every double is a whole number: nothing to round, and scaling a value near
    // the top of the range would overflow into infinity.
    if (std::fabs(x) >= 0x1p52)
        return x;
    const double scale = std::pow(10.0, decimals);
    const double scaled = x * scale;
    const double down = std::floor(scaled);
    const double tolerance = std::max(1e-9, std::fabs(scaled) * 1e-13);
    double r = 0;
    if (std::fabs(scaled - down - 0.5) <= tolerance) {
        if (ties == Ties::ToEven)
            r = std::fmod(down, 2.0) == 0 ? down : down + 1;
        else
            r = scaled > 0 ? down + 1 : down;
    } else {
        r = std::round(scaled);
    }
    return r / scale + 0.0; // + 0.0 turns a negative zero into zero
}

QString formatFixed(double value, int decimals, const QString &decimalSeparator)
{
    QString text = QString::number(value, 'f', decimals);
    if (decimals > 0)
        text.replace(u'.', decimalSeparator);
    return text;
}

// Reads the fields of one product's piece, in an order that matters: several steps consume the
// front of `s` and later ones start where earlier ones stopped.
ProductFields readFields(Work s)
{
    const Work cc = s; // the whole piece, for the fields read from a copy
    ProductFields f;

    // Rank; "12." reads as 12. Leading zeros stay as the page has them.
    s.cutAt(u"rank");
    f.rank = ParseOutData(s.through(u"</").text.toString());
    f.rank.remove(u'.');
    if (!readsAsInt32(f.rank))
        f.rank = nothingText;
    handleWindowEvents();

    // Days in the top 100.
    if (cc.contains(u"zg_daysinlist")) {
        Work t = cc;
        t.cutAt(u"zg_daysinlist");
        t.cutAt(u">");
        f.days = CleanText(trimBlanks(t.beforeExact(u"days").text), CleanMode::Integer);
    } else {
        Work t = s.throughExact(u"</div");
        t.cutAtExact(u"</");
        const QString data = ParseOutData(t.text.toString());
        const qsizetype at = data.indexOf(u"days");
        f.days = CleanText(trimBlanks(QStringView(data).first(at >= 0 ? at : 0)), CleanMode::Integer);
    }
    if (f.days.isEmpty())
        f.days = nothingText;
    handleWindowEvents();

    // Product ID: the path segment after "/dp/" of the first link. `s` then starts with it.
    s.cutAt(u"href");
    s.cutPast(u"/dp/");
    f.itemNumber = s.beforeExact(u"/").text.toString();

    // Title; character references stay as written.
    if (cc.contains(u"zg_title")) {
        Work t = cc;
        t.cutAt(u"zg_title");
        t.cutAt(u"href");
        t.cutAt(u">");
        f.title = trimmed(t.before(u"<").text);
    } else {
        s.cutAt(u">");
        f.title = trimmed(s.before(u"<").text);
    }
    handleWindowEvents();

    // Star rating and review count, behind the review link. The count is the text of a link
    // between parentheses: "(<a …>1,234</a>)".
    if (s.contains(u"/product-reviews/")) {
        s.cutAt(u"/product-reviews/");
        s.cutAt(u"stars");
        const QString ratingText = ParseOutData(s.through(u"</").text.toString());
        f.rating = trimmed(CleanText(beforeAnyCase(ratingText, u"out"), CleanMode::Decimal));

        QStringView r = s.through(u"</div>").text;
        r = r.first(qMax<qsizetype>(r.lastIndexOf(u')'), 0));
        r = r.first(qMax<qsizetype>(r.lastIndexOf(u'<'), 0));
        r = r.sliced(r.lastIndexOf(u'>') + 1);
        f.reviews = CleanText(trimBlanks(r), CleanMode::Integer);
        handleWindowEvents();
    }
    if (f.rating.isEmpty())
        f.rating = nothingText;
    if (f.reviews.isEmpty())
        f.reviews = nothingText;

    // Prices: the list price, then the sale price after it.
    s.cutAt(u"priceblock");
    Work item = s;
    QString listprice;
    if (item.contains(u"listprice")) {
        item.cutAt(u"listprice");
        item.cutAt(u">");
        listprice = trimmed(item.before(u"<").text);
    }
    f.listprice = priceText(listprice);
    QString saleprice;
    if (item.contains(u"class=\"price\"")) {
        item.cutAt(u"class=\"price\"");
        item.cutAt(u">");
        saleprice = trimmed(ParseOutData(item.through(u"</").text.toString()));
    }
    f.saleprice = priceText(saleprice);
    handleWindowEvents();
    return f;
}

std::optional<double> number(const QString &price)
{
    double value = 0;
    if (price == nothingText || !readDecimal(price, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString productLink(const QString &domain, const QString &id)
{
    return QStringLiteral("http://www.") + domain + AmazonItemURL + id;
}

ProductRow makeProductRow(const ProductFields &f, const QString &category, const QString &domain,
                          const QString &decimalSeparator)
{
    const std::optional<double> list = number(f.listprice);
    const std::optional<double> sale = number(f.saleprice);

    QString discount = nothingText;
    QString disp = nothingText;
    if (list && sale) {
        const double savings = roundDecimal(*list - *sale, 2, Ties::ToEven);
        discount = formatFixed(savings, 2, decimalSeparator);
        // A list price of 0 leaves the percentage undefined.
        if (*list != 0) {
            const double percent = roundDecimal(savings / *list * 100, 0, Ties::ToEven);
            if (std::isfinite(percent))
                disp = formatFixed(percent, 0, decimalSeparator);
        }
    }

    QString commission = nothingText;
    if (const std::optional<double> base = sale ? sale : list)
        commission = formatFixed(roundDecimal(0.04 * *base, 2, Ties::AwayFromZero), 2, decimalSeparator);

    const QString host = QStringLiteral("http://www.") + domain;
    const QString link = productLink(domain, f.itemNumber);

    ProductRow row;
    row[product::LinkMark] = QStringLiteral("<Z>") + link + QStringLiteral("</Z>");
    row[product::Rank] = f.rank;
    row[product::Category] = category;
    row[product::ProductId] =
        QStringLiteral("<a href=\"") + link + QStringLiteral("/?\">") + f.itemNumber + QStringLiteral("</a>");
    row[product::Title] = f.title;
    row[product::Top100] = f.days;
    row[product::ListPrice] = f.listprice;
    row[product::SalePrice] = f.saleprice;
    row[product::Savings] = discount;
    row[product::SavingsPercent] = disp;
    row[product::Comm] = commission;
    row[product::Rating] = f.rating;
    row[product::Reviews] = f.reviews == nothingText
        ? nothingText
        : QStringLiteral("<a href=\"") + host + AmazonReviewsURL + f.itemNumber + QStringLiteral("\">")
            + f.reviews + QStringLiteral("</a>");
    return row;
}

int readClassicList(const ListText &page, const QString &category, const QString &domain,
                    const QString &decimalSeparator, const RowSink &sink)
{
    const QString &code = page.code;
    const QString &lower = page.lower;
    const TextSpan body = ParseITagsSpan(code, lower, u"body");
    Work w{QStringView(code).sliced(body.start, body.length), QStringView(lower).sliced(body.start, body.length)};

    // The list starts at its id, or at the centre column's wrapper on pages without one.
    if (const qsizetype at = w.find(u"id=\"zg_list\""); at >= 0)
        w.cutAtIndex(at);
    else
        w.cutAt(u"zg_centerlistwrapper");

    // The cut leaves the rest of the marker's attribute at the front ('d="zg_list">…'). Put in
    // front of it, "ddfs<div " makes that an opening div tag, so the element's inner HTML, the
    // list, can be cut out by matching divs.
    const QString prefix = QStringLiteral("ddfs<div ");
    QString listText;
    listText.reserve(prefix.size() + w.text.size());
    listText.append(prefix).append(w.text);
    QString listLower;
    listLower.reserve(listText.size());
    listLower.append(prefix).append(w.lower);
    const TextSpan list = ParseITagsSpan(listText, listLower, u"div");
    Work rest{QStringView(listText).sliced(list.start, list.length),
              QStringView(listLower).sliced(list.start, list.length)};
    handleWindowEvents();

    // One piece per product, each ending with the "z" of "zg_clear"; a later piece starts with
    // the rest of the marker before it.
    int count = 0;
    qsizetype at = rest.find(u"zg_clear");
    while (at >= 0 && abort != 1) {
        const Work piece = rest.first(at + 1);
        rest.drop(at + 1);
        const ProductFields f = readFields(piece);
        if (!f.title.isEmpty() && f.rank != nothingText
            && (f.listprice != nothingText || f.saleprice != nothingText)) {
            ++count;
            sink(makeProductRow(f, category, domain, decimalSeparator));
        }
        at = rest.find(u"zg_clear");
        handleWindowEvents();
    }
    return count;
}

bool isBlockNotice(QStringView lower)
{
    return lower.contains(u"to discuss automated access to amazon data")
           || lower.contains(u"api-services-support@amazon.com");
}

bool hasClassicMarkers(QStringView lower)
{
    return lower.contains(u"id=\"zg_list\"") || lower.contains(u"zg_centerlistwrapper");
}

namespace {

// Today's products in rank order, each row going out once its fields are known: a product
// without a card waits for the completion, which is asked again only for a product that is
// still without one. Returns the number of products handed to the sink.
int readCardsCompleted(const ListText &page, const QString &category, const QString &domain,
                       const QString &decimalSeparator, const RowSink &sink,
                       const CardsCompletion &completion, int &withoutDetails)
{
    const std::vector<ListedProduct> listing = readCardsListing(page, priceFormatOf(domain));
    const auto wanted = [&](const ListedProduct &p) { return !completion.wanted || completion.wanted(p); };
    std::optional<ContinuationSource> source; // read from the page when first needed
    QHash<QString, ProductFields> found;
    int count = 0;
    for (size_t i = 0; i < listing.size(); ++i) {
        if (abort == 1)
            break;
        const ListedProduct &p = listing[i];
        ProductFields fields = p.fields;
        if (!p.hasCard && wanted(p)) {
            if (!found.contains(p.id) && completion.fill) {
                if (!source)
                    source = findContinuation(page.code);
                std::vector<const ListedProduct *> pending;
                for (size_t j = i; j < listing.size(); ++j) {
                    const ListedProduct &q = listing[j];
                    if (!q.hasCard && !found.contains(q.id) && wanted(q))
                        pending.push_back(&q);
                }
                found = completion.fill(*source, pending);
                if (abort == 1)
                    break; // stopped, or a robot check in the answer: no more rows
            }
            if (const auto card = found.constFind(p.id); card != found.constEnd()) {
                fields = *card;
                fields.rank = p.fields.rank;
                fields.itemNumber = p.id;
            } else {
                ++withoutDetails;
            }
        }
        sink(makeProductRow(fields, category, domain, decimalSeparator));
        ++count;
        handleWindowEvents();
    }
    return count;
}

} // namespace

ListPage readListPage(const QString &code, const QString &category, const QString &domain,
                      const QString &decimalSeparator, const RowSink &sink,
                      const CardsCompletion *completion)
{
    ListPage page;
    page.category = category.isEmpty() ? GetCategoryFromTitle(code) : category;

    const QString lower = asciiLower(code);
    const ListText text{code, lower};
    const bool cards = hasCardsMarkers(lower);
    // Any page without today's markers goes to the older reader, which has always been given
    // every page; today's reader also gets a page whose older markers led to nothing.
    if (!cards || hasClassicMarkers(lower)) {
        page.productCount = readClassicList(text, page.category, domain, decimalSeparator, sink);
        if (page.productCount > 0 || hasClassicMarkers(lower))
            page.layout = PageLayout::Classic;
    }
    if (cards && page.productCount == 0 && abort != 1) {
        page.layout = PageLayout::Cards;
        page.productCount =
            completion ? readCardsCompleted(text, page.category, domain, decimalSeparator, sink,
                                            *completion, page.withoutDetails)
                       : readCardsList(text, page.category, domain, decimalSeparator, sink);
    }
    page.highestLinkedPage = highestLinkedPage(lower);
    page.robotCheck = page.productCount == 0 && (isRobotCheck(lower) || isBlockNotice(lower));
    return page;
}

ListPage readListPage(const QString &code, const QString &category, const QString &domain,
                      const QString &decimalSeparator)
{
    std::vector<ProductRow> rows;
    ListPage page = readListPage(code, category, domain, decimalSeparator,
                                 [&rows](ProductRow &&row) { rows.push_back(std::move(row)); });
    page.rows = std::move(rows);
    return page;
}

int appendProductRow(StringGrid &grid, const ProductRow &row)
{
    if (grid.rowCount() < 2 || !grid.cell(product::LinkMark, 1).isEmpty())
        grid.addRow();
    const int target = grid.rowCount() - 1;
    for (int col = 0; col < product::ColumnCount; ++col)
        grid.setCell(col, target, row[size_t(col)]);
    return target;
}

void appendProductRows(StringGrid &grid, const std::vector<ProductRow> &rows)
{
    for (const ProductRow &row : rows)
        appendProductRow(grid, row);
}

namespace {

// Reads the page's rows into `grid`, or, without one, only into the outcome.
PageOutcome appendPage(StringGrid *grid, const QString &code, const PageRequest &request,
                       const PageReadOptions &options, CardsCompleter *completer)
{
    // The run's own record of what this category has had, not the grid: the user may clear,
    // sort or filter the grid while the run goes on.
    const auto key = [](const QString &rank, const QString &linkMark) { return rank + u'\n' + linkMark; };
    CardsCompletion completion;
    if (completer) {
        completion.fill = [completer](const ContinuationSource &source,
                                      const std::vector<const ListedProduct *> &pending) {
            return completer->fill(source, pending);
        };
        completion.wanted = [&](const ListedProduct &p) {
            return !request.seen
                   || !request.seen->contains(key(p.fields.rank, QStringLiteral("<Z>")
                                                                     + productLink(options.domain, p.id)
                                                                     + QStringLiteral("</Z>")));
        };
    }
    PageOutcome outcome;
    const ListPage page = readListPage(
        code, request.category, options.domain, options.decimalSeparator, [&](ProductRow &&row) {
            if (request.seen) {
                const QString rowKey = key(row[product::Rank], row[product::LinkMark]);
                if (request.seen->contains(rowKey))
                    return;
                request.seen->insert(rowKey);
            }
            if (!grid) {
                outcome.appended.push_back(std::move(row));
                return;
            }
            const int gridRow = appendProductRow(*grid, row);
            outcome.gridRows.push_back(gridRow);
            outcome.appended.push_back(std::move(row));
            if (options.rowAppended)
                options.rowAppended(gridRow, outcome.appended.back());
        },
        completer ? &completion : nullptr);
    outcome.layout = page.layout;
    // A robot check's title is no category's caption.
    outcome.category = page.robotCheck ? request.category : page.category;
    outcome.productsRead = page.productCount;
    outcome.highestLinkedPage = page.highestLinkedPage;
    outcome.robotCheck = page.robotCheck || (completer && completer->robotCheck());
    outcome.withoutDetails = page.withoutDetails;
    if (completer && page.withoutDetails > 0 && !outcome.robotCheck)
        outcome.detailsFailure = completer->failure().isEmpty() ? QStringLiteral("not shown")
                                                                : completer->failure();
    if (request.readTree && !outcome.robotCheck)
        outcome.tree = readCategoryTree(code, request.url);
    return outcome;
}

} // namespace

PageOutcome appendListPage(StringGrid &grid, const QString &code, const PageRequest &request,
                           const PageReadOptions &options)
{
    return appendPage(&grid, code, request, options, nullptr);
}

namespace {

PageOutcome fetchAndRead(StringGrid *grid, const PageRequest &request, const PageReadOptions &options)
{
    FetchSettings settings = options.fetch;
    if (settings.acceptLanguage.isEmpty())
        settings.acceptLanguage = storefrontLanguage(options.domain);
    PageFetch fetched = fetchListPage(request.url, settings);
    handleWindowEvents();
    if (fetched.failure == PageFetch::Failure::Cancelled) {
        PageOutcome outcome;
        outcome.category = request.category;
        outcome.failed = true;
        outcome.failure = fetched.reason;
        outcome.cancelled = true;
        return outcome;
    }
    if (fetched.failure == PageFetch::Failure::Blocked) {
        PageOutcome outcome;
        outcome.category = request.category;
        outcome.robotCheck = true;
        return outcome;
    }
    if (fetched.failed()) {
        PageOutcome outcome;
        outcome.category = request.category;
        outcome.failed = true;
        outcome.failure = fetched.reason;
        outcome.failureStopsRun = fetched.failure == PageFetch::Failure::NoConnection;
        return outcome;
    }
    CardsCompleter::Settings completion;
    completion.pageUrl = fetched.finalUrl.isEmpty() ? request.url : fetched.finalUrl;
    completion.fetch = settings;
    completion.askedIds = request.askedCards;
    completion.browser = options.browser;
    CardsCompleter completer(std::move(completion));
    return appendPage(grid, fetched.text, request, options, &completer);
}

} // namespace

PageOutcome ExtractAmazonItems(StringGrid &grid, const PageRequest &request,
                               const PageReadOptions &options)
{
    return fetchAndRead(&grid, request, options);
}

PageOutcome readPageRows(const PageRequest &request, const PageReadOptions &options)
{
    return fetchAndRead(nullptr, request, options);
}

void appendPageRows(StringGrid &grid, PageOutcome &page, const PageReadOptions &options)
{
    page.gridRows.clear();
    for (const ProductRow &row : page.appended) {
        const int gridRow = appendProductRow(grid, row);
        page.gridRows.push_back(gridRow);
        if (options.rowAppended)
            options.rowAppended(gridRow, row);
    }
}

} // namespace tallyglass
