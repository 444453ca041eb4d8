#pragma once

// The rest of a list page of today's layout. Such a page holds every rank in its JSON list but
// cards for the first ranks only; its script asks the storefront for the other cards as the
// user scrolls, with a POST to the path the page names (data-acp-path) and the token it carries
// (data-acp-params). The run makes the same requests after reading the page, and the answers'
// cards fill those ranks' rows. A page whose script works another way is read once more in the
// browser engine, when the window or the command line provides one.

#include "ListReaders.h"
#include "PageOutcome.h"
#include "fetch.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace tallyglass {

// What a page says about asking for the cards it lacks.
struct ContinuationSource
{
    QString path;         // data-acp-path, references decoded; null when the page names none
    QString params;       // data-acp-params, references decoded
    QString refTagPrefix; // data-reftag of the list's element; empty when it has none

    bool named() const { return !path.isNull(); }
};

// The continuation attributes of the element that holds the list (data-client-recs-list), or of
// the nearest element before it that has them.
ContinuationSource findContinuation(QStringView page);

// A path that may be asked on the page's own host: starts with one "/", holds only the
// characters of a URL path (no query, fragment, blank or backslash) and no "." or ".." segment.
bool isFollowablePath(QStringView path);

// The most cards one request asks for, as the page's script does.
inline constexpr int kCardsPerRequest = 8;

struct ContinuationRequest
{
    QString url;
    QList<QByteArray> headers; // "name: value"
    QByteArray body;           // JSON
};

// The request for the cards of `batch` (in rank order, at most kCardsPerRequest, each with its
// list entry), for a page that came from `pageUrl`; `stampMs` is the time in milliseconds. None
// when the page's path is not followable, its token cannot go into a header, or the page's
// address is not http(s).
std::optional<ContinuationRequest> continuationRequest(const QString &pageUrl,
                                                       const ContinuationSource &source,
                                                       const std::vector<const ListedProduct *> &batch,
                                                       qint64 stampMs);

// Gets the cards a page lacks, one page at a time: first through the page's continuation, in
// batches of kCardsPerRequest, then, for what is still missing, by reading the page once in the
// browser. Never asks for a product ID twice in the IDs set it is given (one per category).
class CardsCompleter
{
public:
    struct Settings
    {
        QString pageUrl; // where the page came from, after redirects
        FetchSettings fetch;
        QSet<QString> *askedIds = nullptr; // owned by the run, one per category; may be null
        BrowserReader browser;             // null: no browser fallback
    };

    explicit CardsCompleter(Settings settings);

    // The cards of `pending` (the products still without one, in rank order; the first is the
    // next row to go out) that can be had, by product ID. Tries until the first product has its
    // card or every way has been tried; later calls go on from there.
    QHash<QString, ProductFields> fill(const ContinuationSource &source,
                                       const std::vector<const ListedProduct *> &pending);

    // The answer was a robot check or a block notice: the run must stop.
    bool robotCheck() const { return m_robotCheck; }
    // Why products stayed without their card, for the user: "HTTP 500", …; empty when nothing
    // went wrong.
    QString failure() const { return m_failure; }
    int requestsMade() const { return m_requests; }
    bool browserUsed() const { return m_browserUsed; }

private:
    bool askBatch(const ContinuationSource &source, const std::vector<const ListedProduct *> &batch);
    void readInBrowser(const std::vector<const ListedProduct *> &pending);
    void failed(const QString &reason);

    Settings m_settings;
    PriceFormat m_numbers; // how the page's storefront writes its prices, for the later cards
    QHash<QString, ProductFields> m_found;
    QSet<QString> m_askedHere; // when the run keeps no set of its own
    bool m_continuationWorks = true;
    bool m_browserUsed = false;
    bool m_robotCheck = false;
    QString m_failure;
    int m_requests = 0;
};

// "20 products without details (HTTP 500)".
QString withoutDetailsText(int count, const QString &reason);

} // namespace tallyglass
