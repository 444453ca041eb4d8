#pragma once

// Fetching pages as text, and the two small window services that the whole program shares.
//
// Every fetch runs on the calling thread and keeps window events flowing while it waits (through
// the current host), so the window repaints and Abort works. Nothing survives from one fetch to
// the next: each call makes its own client, cookie store and connections and frees them before
// it returns. Proxies come from http_proxy, https_proxy and no_proxy.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace tallyglass {

// Limits of one fetch. The defaults are the program's; tests lower them to stay quick.
struct FetchSettings
{
    int connectTimeoutMs = 5000;
    // Longest wait for the next byte once a request has been sent.
    int readTimeoutMs = 4000;
    // A larger body counts as a failure; it would otherwise exhaust memory.
    std::int64_t maxBodyBytes = std::int64_t(64) << 20;
    // The first attempt's User-Agent; empty: the browser identity the program always sent.
    // One line of text (see isUsableUserAgent); the fallback keeps its own agent name.
    QByteArray userAgent;
    // Sent as Accept-Language by both attempts when not empty (storefrontLanguage).
    QByteArray acceptLanguage;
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
};

struct FetchResult
{
    FetchError error = FetchError::None;
    long httpStatus = 0; // status of the final response, 0 when none arrived
    QString text;        // the decoded body; empty on failure
    QString detail;      // the network library's own description, for diagnostics only
    QString finalUrl;    // httpGet only: the address the body came from, after redirects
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
    };
    Failure failure = Failure::None;
    QString text;   // empty for a failed page: an error page is never read as a list
    // For the user: "HTTP 500", "no answer within 4 s", "connection broken off", "no connection"
    QString reason;

    bool failed() const { return failure != Failure::None; }
};

// The first attempt: a GET with a browser's identity, redirects followed up to 20, cookies kept
// for this call only, HTTP/1.1. Any non-2xx final status is a failure.
FetchResult httpGet(const QString &url, const FetchSettings &settings = {});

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

// The messages of a failed fallback.
QString connectionErrorMessage();
QString processAbortedMessage();

} // namespace tallyglass
