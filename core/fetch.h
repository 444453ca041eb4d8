#pragma once

// Fetching pages as text, and the two small window services that the whole program shares.
//
// Every fetch runs on the calling thread and keeps window events flowing while it waits (through
// the current host), so the window repaints and Abort works. Each call makes its own client and
// connections and frees them before it returns; cookies live as long as the call, or as long as
// the FetchSession it is given. Proxies come from http_proxy, https_proxy and no_proxy.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tallyglass {

// The identity the first attempt sends when the settings name none: a current desktop browser
// (Chrome on Windows 10). Storefronts answer outdated browsers with robot checks and legacy
// pages, so this wants updating with the browser's releases; the Accept header is the one that
// browser sends for a page.
inline constexpr char kBrowserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/145.0.0.0 Safari/537.36";
inline constexpr char kBrowserAccept[] =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,"
    "*/*;q=0.8,application/signed-exchange;v=b3;q=0.7";

// One run's cookies, as a browser keeps them for a visit: what the storefront sets on one answer
// goes with every later request that is given the same session. Held in memory only and gone
// with the object. Fetches on several threads may share a session.
class FetchSession
{
public:
    FetchSession();
    ~FetchSession();
    FetchSession(const FetchSession &) = delete;
    FetchSession &operator=(const FetchSession &) = delete;

    // The network library's share handle; null when it could not be made (each fetch then keeps
    // its own cookies, as without a session).
    void *shareHandle() const { return m_share; }

    // The session's cookies, one a line in the Netscape cookie file format (domain, subdomains,
    // path, secure, expiry, name, value; "#HttpOnly_" before the domain of an HttpOnly one), for
    // handing the visit on to a browser engine.
    QList<QByteArray> cookies() const;

private:
    void *m_share = nullptr;
    std::recursive_mutex m_lock; // held by libcurl while it uses the shared data
};

// The connections of a run that reads several pages at once: one pool of connections (a
// libcurl multi handle) carries every request of the run, whichever thread makes it; the
// requests to one host start at least `paceMs` apart; cancelAll ends every request in flight at
// once. How many are in flight at most is up to the callers: each thread makes one at a time.
// Fetches given no pool run on their own, as they always have.
class FetchPool
{
public:
    explicit FetchPool(int paceMs = 0);
    ~FetchPool();
    FetchPool(const FetchPool &) = delete;
    FetchPool &operator=(const FetchPool &) = delete;

    // Every request in flight, and every one started after, fails at once ("cancelled").
    void cancelAll();
    // Requests on the wire now, and the most there have been at once.
    int inFlight() const;
    int mostInFlight() const;

    struct Shared; // the multi handle and its lock, in fetch.cpp
    Shared &shared() const { return *m_shared; }

private:
    std::unique_ptr<Shared> m_shared;
};

// Limits of one fetch. The defaults are the program's; tests lower them to stay quick.
struct FetchSettings
{
    int connectTimeoutMs = 5000;
    // Longest wait for the next byte once a request has been sent.
    int readTimeoutMs = 4000;
    // A larger body counts as a failure; it would otherwise exhaust memory.
    std::int64_t maxBodyBytes = std::int64_t(64) << 20;
    // The first attempt's User-Agent; empty: kBrowserAgent. One line of text (see
    // isUsableUserAgent); the fallback keeps its own agent name.
    QByteArray userAgent;
    // Sent as Accept-Language by both attempts when not empty (storefrontLanguage).
    QByteArray acceptLanguage;
    // The run's cookies, owned by whoever runs the fetches; null: cookies for one call only.
    FetchSession *session = nullptr;
    // The run's connections, owned by the run; null: this fetch's own.
    FetchPool *pool = nullptr;
    // A stop flag (non-zero: stop) that ends the request at once, failed (FetchError::Cancelled),
    // and every later one given the same flag: a run points it at the stop flag of the thread
    // that reads the page. Null: the request runs to its end as always.
    const std::atomic<std::int32_t> *cancel = nullptr;
};

enum class FetchError {
    None,
    Setup,            // the client could not be created
    BadAddress,       // malformed URL or a scheme other than http/https
    Connect,          // host or proxy not found, refused or never took the connection
    Timeout,          // no answer in time once the request was sent
    TooManyRedirects,
    HttpStatus,       // the final status was not 2xx (first attempt only)
    TooLarge,
    Transfer,         // any other network or protocol error
    Cancelled,        // FetchSettings::cancel or FetchPool::cancelAll ended it
};

struct FetchResult
{
    FetchError error = FetchError::None;
    long httpStatus = 0; // status of the final response, 0 when none arrived
    // The decoded body; empty on failure, except for an error status, whose body is kept so
    // that a block notice can be told from a plain error.
    QString text;
    QString detail;      // the network library's own description, for diagnostics only
    QString finalUrl;    // the address of the final response, after redirects
    // An error answer's Retry-After in seconds (a number or a date); -1 when it names none.
    int retryAfterSeconds = -1;
    // The fallback only: the body stopped before its end (a time-out or a broken connection);
    // `text` holds what arrived. None when the body was whole or the stop flag ended it.
    FetchError cutShortBy = FetchError::None;

    bool ok() const { return error == FetchError::None; }
};

// One list page for the analysis run: its text, or why it could not be read.
struct PageFetch
{
    enum class Failure {
        None,
        HttpStatus, // the fallback's answer too was an error status (4xx, 5xx)
        NoAnswer,   // the server took the request and fell silent, on both attempts
        CutShort,   // the fallback's connection broke off in the middle of the page
        NoConnection, // the fallback could not get the page at all; the user has been told
                      // and the stop flag is raised
        Blocked,    // an error answer that is a robot check or a notice blocking automated
                    // access: the run must stop as for a robot check
        Cancelled,  // the run no longer wanted the page (FetchSettings::cancel); nobody told
    };
    Failure failure = Failure::None;
    QString text;   // empty for a failed page: an error page is never read as a list
    QString finalUrl; // the page's address after redirects
    // For the user: "HTTP 500", "no answer within 4 s", "connection broken off", "no connection"
    QString reason;

    bool failed() const { return failure != Failure::None; }
};

// A page read in a browser: the document as shown once its cards stopped growing, or why not.
struct BrowserPage
{
    QString html;
    QString failure; // empty when the page was read; "not complete within 15 s", …
};

// Loads an address in a browser engine (with the identity, language and cookies of the fetch
// settings), scrolls it to its end until nothing more is added and gives the document. Provided
// by the window or the command line; none where no engine can be had.
using BrowserReader = std::function<BrowserPage(const QString &url, const FetchSettings &settings)>;

// The first attempt: a GET with a browser's identity and Accept header, redirects followed up to
// 20, cookies kept for this call or the settings' session, HTTP/1.1. Any non-2xx final status is
// a failure.
FetchResult httpGet(const QString &url, const FetchSettings &settings = {});

// A POST of `body` with the first attempt's identity, language and cookies plus `headers`
// ("Name: value" lines, which replace the defaults of the same name). Redirects are not
// followed: a request that carries the page's own headers goes to the address it was made for
// and nowhere else. Any non-2xx status is a failure.
FetchResult httpPost(const QString &url, const QList<QByteArray> &headers, const QByteArray &body,
                     const FetchSettings &settings = {});

// True for an error answer whose body says that the storefront blocks the client: a robot
// check, or the notice about automated access that comes with 503 and 429.
bool isBlockingAnswer(const QString &body);

// How long to wait before asking again after a 429 or 503: the answer's Retry-After, at most
// 30 s; 2 s when it names none.
int retryWaitMs(const FetchResult &answer);

// Waits `ms` milliseconds with window events flowing; false when the stop flag ended the wait.
bool waitHandlingEvents(int ms);

// The text of the page at `curl`, or the empty text. Tries httpGet, then MyDownload; never
// throws. A failed fallback has already told the user and raised the stop flag. The run reads
// its pages with fetchListPage, which says why a page failed; this is the plain form of the
// same fetch.
QString MyGetContents(const QString &curl, const FetchSettings &settings = {});

// The list page at `curl` for the analysis run: httpGet, then the fallback download. Unlike
// MyGetContents it says why a page failed, and never passes an error page off as the page:
// a fallback that ends in an error status or a time-out is a failed page, told to nobody (the
// run reports it at its end), and the stop flag stays as it was. A fallback that cannot get
// the page at all shows its message and raises the stop flag, as MyDownload does.
// An error answer that blocks the client (isBlockingAnswer) is Blocked at once, without the
// fallback; a plain 429 or 503 is asked once more after retryWaitMs, and then the page failed.
PageFetch fetchListPage(const QString &curl, const FetchSettings &settings = {});

// The fallback route. On failure it shows "The process has been aborted." when the stop flag is
// already raised, otherwise the connection error message, and raises the stop flag; the result
// is then empty.
enum class DownloadMode { Normal };
QString MyDownload(DownloadMode mode, const QString &curl, const FetchSettings &settings = {});
// The same by the mode's name: "NORMAL" is the only one (any other gives the empty text).
QString MyDownload(const QString &ftype, const QString &curl, const FetchSettings &settings = {});

// The fallback download: agent "SoftApp" followed by tuid, a fresh copy from the server, an
// error status read like any other page. Reads in pieces of at most 4097 bytes, testing the
// stop flag and handling window events around each; a zero byte ends the text of its piece.
// Succeeds whenever a response arrived, also when the stop flag or a broken connection ended
// the reading early (what was read is kept). A body over the size limit fails.
FetchResult DownloadSource(const QString &Url, const FetchSettings &settings = {});

// A modal warning with one OK button, through the current host (nothing without one).
void ShowWarningMessage(const QString &msg);

// True for the addresses the program hands to a browser: http or https with a host.
bool isWebAddress(const QString &address);

// Opens an http:// or https:// address in the user's web browser through the current host.
// Any other address is ignored: links come from pages and files and must not start programs.
void ShowWebpage(const QString &URL);

// Body bytes as text: the charset of `contentType`, else a <meta> declaration near the start,
// else UTF-8, or Latin-1 when the bytes are not valid UTF-8. A byte order mark wins over all.
QString decodeBody(const QByteArray &body, const QByteArray &contentType);

// Accept-Language for a storefront's pages: the language of the storefront on host `domain`
// (British English for "amazon.co.uk", German for "amazon.de", …); American English for a host
// that is no storefront.
QByteArray storefrontLanguage(const QString &domain);

// True for a text that can go into a User-Agent header: not empty after trimming, printable,
// no line breaks or other control characters (they would let a setting add headers).
bool isUsableUserAgent(const QString &agent);

// "no answer within 4 s": a request that the server took and never answered, for the user.
QString noAnswerReason(int readTimeoutMs);

// The messages of a failed fallback.
QString connectionErrorMessage();
QString processAbortedMessage();

} // namespace tallyglass
