/*
 * Makes the requests a list page's own script would make for the product cards the page lacks, and
 * collects the cards the answers hold. findContinuation reads the page's continuation attributes,
 * and isFollowablePath and continuationRequest turn them into a POST on the page's own host.
 * CardsCompleter::fill drives askBatch in batches until the first pending product has its card,
 * then falls back to readInBrowser at most once. Across calls for one page the completer keeps the
 * cards found, the IDs asked, the failure reasons and the robot-check flag. A robot check or block
 * notice sets the shared abort flag to 1, so the run stops.
 */
#include "CardsContinuation.h"

#include "HtmlTokenizer.h"
#include "ProgramValues.h"
#include "header.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace tallyglass {

namespace {

// An answer holds one card per product asked for, some tens of kilobytes for a full batch;
// anything near this size is not such an answer.
constexpr std::int64_t maxAnswerBytes = std::int64_t(4) << 20;
constexpr int maxPathLength = 2048;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// A header value that adds nothing but itself: printable ASCII on one line.
bool isHeaderValue(QStringView value)
{
    // The trimmed value must not be empty, and every character must lie from 0x20 to 0x7E, so no
    // line break can split the header and the later toLatin1 loses nothing.
    return !trimBlanks(value).isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
}

} // namespace

ContinuationSource findContinuation(QStringView page)
{
    // Each element with data-acp-path overwrites the previous one, so what remains is the last one
    // at or before the list element.
    ContinuationSource nearest;
    HtmlTokenizer tokens(page);
    while (tokens.next()) {
        if (tokens.kind() != HtmlTokenizer::Kind::StartTag)
            continue;
        if (tokens.hasAttribute(u"data-acp-path")) {
            nearest.path = tokens.attribute(u"data-acp-path");
            nearest.params = tokens.attribute(u"data-acp-params");
            // An attribute that is present but comes back null is made empty, so named() still
            // reports that the page names a path.
            if (nearest.path.isNull())
                nearest.path = QStringLiteral("");
        }
        if (tokens.hasAttribute(u"data-client-recs-list")) {
            nearest.refTagPrefix = tokens.attribute(u"data-reftag");
            if (nearest.refTagPrefix.isNull())
                nearest.refTagPrefix = QStringLiteral("");
            // The search ends at the first list element; its reftag is made non-null in the same
            // way.
            return nearest;
        }
    }
    // A page without a list element gives a source whose path is null, even when a data-acp-path
    // was seen.
    return {};
}

bool isFollowablePath(QStringView path)
{
    // A path starting with "//" would name another host, so it is refused along with one shorter
    // than 2 characters, longer than maxPathLength or not starting with "/".
    if (path.size() < 2 || path.size() > maxPathLength || path[0] != u'/' || path[1] == u'/')
        return false;
    static const QString allowed = QStringLiteral("-._~!$&'()*+,;=:@/%");
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        const char16_t u = c.unicode();
        const bool alnum = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        // Non-ASCII characters and any character outside the set fail, which rules out "?", "#",
        // blanks and backslashes.
        if (!alnum && (u >= 0x80 || !allowed.contains(c)))
            return false;
        // Each "%" needs two hex digits after it; "/a%2" fails because i + 2 reaches the end.
        if (c == u'%' && (i + 2 >= path.size() || !isHexDigit(path[i + 1]) || !isHexDigit(path[i + 2])))
            return false;
    }
    // Dot segments would lead out of the path the page names, written plainly or encoded.
    for (const QStringView segment : path.split(u'/')) {
        // An encoded dot counts as a dot: the segment "%2E." reads as ".." and is refused.
        const QString plain = segment.toString().replace(QStringLiteral("%2e"), QStringLiteral("."),
                                                         Qt::CaseInsensitive);
        if (plain == u"." || plain == u"..")
            return false;
    }
    return true;
}

std::optional<ContinuationRequest> continuationRequest(const QString &pageUrl,
                                                       const ContinuationSource &source,
                                                       const std::vector<const ListedProduct *> &batch,
                                                       qint64 stampMs)
{
    const QUrl page(pageUrl);
    const QString scheme = page.scheme().toLower();
    if (batch.empty() || !page.isValid() || page.host().isEmpty()
        || (scheme != u"http" && scheme != u"https") || !isFollowablePath(source.path)
        || !isHeaderValue(source.params))
        return std::nullopt;

    // Only the scheme, host and port are kept, so the page's own path and query never reach the
    // request; a port of -1 (none named) stays out of the text.
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(page.host());
    origin.setPort(page.port());
    ContinuationRequest request;
    request.url = origin.toString(QUrl::FullyEncoded) + source.path
                  + QStringLiteral("nextPage?page-type=zeitgeist&stamp=") + QString::number(stampMs);

    // params passed isHeaderValue above, so its Latin-1 bytes match its text exactly.
    request.headers = {QByteArrayLiteral("x-amz-acp-params: ") + source.params.toLatin1(),
                       QByteArrayLiteral("x-requested-with: XMLHttpRequest"),
                       QByteArrayLiteral("content-type: application/json"),
                       QByteArrayLiteral("accept: text/html, application/json")};

    QJsonArray ids;
    QJsonArray indexes;
    for (const ListedProduct *p : batch) {
        if (p->entry.isEmpty())
            return std::nullopt; // nothing to say which product is meant
        ids.append(p->entry);
        // Indexes are zero-based: a batch of ranks 31 to 38 sends indexes 30 to 37 and, below,
        // offset "30".
        indexes.append(p->rank - 1);
    }
    // The keys come out in alphabetical order, which is the order the page's script sends.
    QJsonObject body;
    body.insert(QStringLiteral("faceoutkataname"), QStringLiteral("GeneralFaceout"));
    body.insert(QStringLiteral("ids"), ids);
    body.insert(QStringLiteral("indexes"), indexes);
    body.insert(QStringLiteral("linkparameters"), QStringLiteral(""));
    body.insert(QStringLiteral("offset"), QString::number(batch.front()->rank - 1));
    // A null prefix and an empty one both go out as an empty string.
    body.insert(QStringLiteral("reftagprefix"), source.refTagPrefix.isNull() ? QStringLiteral("")
                                                                            : source.refTagPrefix);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

// (1, "HTTP 500") gives "1 product without details (HTTP 500)".
QString withoutDetailsText(int count, const QString &reason)
{
    return QStringLiteral("%1 %2 without details (%3)")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("product") : QStringLiteral("products"))
        .arg(reason);
}

CardsCompleter::CardsCompleter(Settings settings)
    : m_settings(std::move(settings)), m_numbers(priceFormatOf(QUrl(m_settings.pageUrl).host()))
{
    // The body limit is lowered to maxAnswerBytes; a smaller limit from the settings is kept.
    m_settings.fetch.maxBodyBytes = std::min(m_settings.fetch.maxBodyBytes, maxAnswerBytes);
}

void CardsCompleter::failed(const QString &reason)
{
    // Distinct reasons are joined with "; "; a reason already contained in the text is not added
    // again.
    if (m_failure.isEmpty())
        m_failure = reason;
    else if (!m_failure.contains(reason))
        m_failure += QStringLiteral("; ") + reason;
}

QHash<QString, ProductFields> CardsCompleter::fill(const ContinuationSource &source,
                                                   const std::vector<const ListedProduct *> &pending)
{
    if (pending.empty())
        return m_found;
    // With the run's set, IDs asked on an earlier page of the same category are not asked again.
    QSet<QString> &asked = m_settings.askedIds ? *m_settings.askedIds : m_askedHere;
    const QString &first = pending.front()->id;
    // Guarded by m_continuationWorks, so this reason is recorded only once across calls.
    if (!source.named() && m_continuationWorks) {
        m_continuationWorks = false;
        failed(QStringLiteral("the page names no continuation"));
    }
    // Each pass asks one batch of up to kCardsPerRequest products that are neither found nor
    // asked, tries the browser once, or stops. Every batch adds its IDs to `asked`, so the batches
    // run out even when answers lack the first product's card.
    while (!m_found.contains(first) && !m_robotCheck && abort != 1) {
        if (m_continuationWorks) {
            std::vector<const ListedProduct *> batch;
            for (const ListedProduct *p : pending) {
                if (!m_found.contains(p->id) && !asked.contains(p->id))
                    batch.push_back(p);
                if (int(batch.size()) == kCardsPerRequest)
                    break;
            }
            if (!batch.empty()) {
                askBatch(source, batch);
                continue;
            }
        }
        if (!m_browserUsed) {
            readInBrowser(pending);
            continue;
        }
        break;
    }
    return m_found;
}

bool CardsCompleter::askBatch(const ContinuationSource &source,
                              const std::vector<const ListedProduct *> &batch)
{
    QSet<QString> &asked = m_settings.askedIds ? *m_settings.askedIds : m_askedHere;
    const std::optional<ContinuationRequest> request = continuationRequest(
        m_settings.pageUrl, source, batch, QDateTime::currentMSecsSinceEpoch());
    if (!request) {
        m_continuationWorks = false;
        failed(QStringLiteral("continuation address not followed"));
        return false;
    }
    QSet<QString> ids;
    for (const ListedProduct *p : batch) {
        ids.insert(p->id);
        // IDs count as asked before the request goes out, so a failed request is not repeated for
        // them.
        asked.insert(p->id);
    }

    // Every attempt, retries included, counts in m_requests; any exception becomes a Transfer
    // error.
    auto post = [&] {
        ++m_requests;
        try {
            return httpPost(request->url, request->headers, request->body, m_settings.fetch);
        } catch (...) {
            FetchResult r;
            r.error = FetchError::Transfer;
            return r;
        }
    };
    FetchResult answer = post();
    // A 429 or 503 that is not a blocking answer is tried once more, only when the wait for
    // retryWaitMs returns true.
    if (answer.error == FetchError::HttpStatus && !isBlockingAnswer(answer.text)
        && (answer.httpStatus == 429 || answer.httpStatus == 503)
        && waitHandlingEvents(retryWaitMs(answer)))
        answer = post();

    if (answer.error == FetchError::HttpStatus && isBlockingAnswer(answer.text)) {
        m_robotCheck = true;
        abort = 1;
        return false;
    }
    // Any other failure turns the continuation off for the rest of this completer; the error
    // becomes the reason shown.
    if (!answer.ok()) {
        m_continuationWorks = false;
        switch (answer.error) {
        case FetchError::HttpStatus:
            failed(QStringLiteral("HTTP %1").arg(answer.httpStatus));
            break;
        case FetchError::Timeout:
            failed(noAnswerReason(m_settings.fetch.readTimeoutMs));
            break;
        case FetchError::TooLarge:
            failed(QStringLiteral("answer too large"));
            break;
        case FetchError::Connect:
            failed(QStringLiteral("no connection"));
            break;
        default:
            failed(QStringLiteral("connection broken off"));
            break;
        }
        return false;
    }

    const QString lower = asciiLower(answer.text);
    const QHash<QString, ProductFields> cards = readAnswerCards(ListText{answer.text, lower}, ids, m_numbers);
    // An answer is checked for a robot check or block notice only when it gave no cards.
    if (cards.isEmpty() && (isRobotCheck(lower) || isBlockNotice(lower))) {
        m_robotCheck = true;
        abort = 1;
        return false;
    }
    for (auto it = cards.begin(); it != cards.end(); ++it)
        m_found.insert(it.key(), it.value());
    // Missing cards record a reason but leave the continuation working, so the next batch is still
    // asked.
    if (cards.size() < ids.size())
        failed(QStringLiteral("answer without their cards"));
    return true;
}

void CardsCompleter::readInBrowser(const std::vector<const ListedProduct *> &pending)
{
    // The flag is set first, so the browser is tried at most once, even when none is provided.
    m_browserUsed = true;
    if (!m_settings.browser)
        return; // the continuation's failure is the one to tell
    // The browser is asked for every pending product still without a card, including those asked
    // already.
    QSet<QString> ids;
    for (const ListedProduct *p : pending) {
        if (!m_found.contains(p->id))
            ids.insert(p->id);
    }
    BrowserPage shown;
    try {
        shown = m_settings.browser(m_settings.pageUrl, m_settings.fetch);
    } catch (...) {
        shown.failure = QStringLiteral("the browser failed");
    }
    if (!shown.failure.isEmpty()) {
        failed(shown.failure);
        return;
    }
    const QString lower = asciiLower(shown.html);
    const QHash<QString, ProductFields> cards = readAnswerCards(ListText{shown.html, lower}, ids, m_numbers);
    if (cards.isEmpty() && (isRobotCheck(lower) || isBlockNotice(lower))) {
        m_robotCheck = true;
        abort = 1;
        return;
    }
    for (auto it = cards.begin(); it != cards.end(); ++it)
        m_found.insert(it.key(), it.value());
    if (cards.size() < ids.size())
        failed(QStringLiteral("not shown in the browser"));
}

} // namespace tallyglass
