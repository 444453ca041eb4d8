#include "fetch.h"

#include "Host.h"
#include "ListReaders.h"
#include "ProgramValues.h"
#include "Storefronts.h"
#include "header.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace tallyglass {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for network activity lasts before window events are handled again. Short
// enough that the window stays smooth, long enough not to spin.
constexpr int pollIntervalMs = 10;

constexpr long browserMaxRedirects = 20;
// The fallback follows redirects as a system library would; the cap only stops endless loops.
constexpr long fallbackMaxRedirects = 30;
constexpr qsizetype fallbackReadSize = 4097;

bool curlReady()
{
    // Once per process; never cleaned up, the library stays usable until exit.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

QByteArray encodedUrl(const QString &url)
{
    // Spaces and non-ASCII characters in typed-in links are percent-encoded; what already is
    // stays as it is.
    const QUrl parsed(url, QUrl::TolerantMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed.toEncoded();
    return url.toUtf8();
}

FetchError errorFor(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return FetchError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return FetchError::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return FetchError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return FetchError::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return FetchError::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
        return FetchError::TooLarge;
    default:
        return FetchError::Transfer;
    }
}

} // namespace

namespace fetch_detail {
class Transfer;
}

struct FetchPool::Shared
{
    // Guards the lists below and every pooled transfer: libcurl calls a transfer's callbacks
    // from the driving thread while its owner waits on another. Recursive: an owner's condition
    // asks about its transfer from inside the owner's wait loop.
    std::recursive_mutex mutex;
    // Told after every round of the driver.
    std::condition_variable_any changed;
    CURLM *multi = nullptr;
    int paceMs = 0;
    std::map<QString, Clock::time_point> lastStart;    // by host
    std::deque<fetch_detail::Transfer *> waiting;      // to start, in the order asked
    std::vector<fetch_detail::Transfer *> leaving;     // to take off the handle before they end
    std::vector<fetch_detail::Transfer *> active;      // on the handle
    std::atomic<bool> cancelled{false};
    std::atomic<bool> quit{false};
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::thread driver; // the one thread that calls the multi handle
};

namespace fetch_detail {

// One request on libcurl's multi interface, driven from the calling thread: on a multi handle of
// its own, or on the pool's, which every thread with a request on it drives in turn. The body
// collects in a buffer that the owner drains; run() returns as soon as the owner's condition
// holds, so the fallback can read piece by piece while the first attempt simply runs to the end.
class Transfer
{
public:
    struct Config
    {
        QByteArray userAgent;
        long maxRedirects = 0;
        QList<QByteArray> headers;
        // A POST with this body; none: a GET.
        std::optional<QByteArray> postBody;
    };

    Transfer(const QString &url, const Config &config, const FetchSettings &settings)
        : m_settings(settings), m_pool(settings.pool ? &settings.pool->shared() : nullptr)
    {
        if (!curlReady())
            return;
        m_easy = curl_easy_init();
        m_multi = m_pool ? m_pool->multi : curl_multi_init();
        if (!m_easy || !m_multi)
            return;
        m_url = encodedUrl(url);
        m_host = QUrl::fromEncoded(m_url).host().toLower();
        m_agent = config.userAgent;
        if (config.postBody)
            m_postBody = *config.postBody;
        for (const QByteArray &h : config.headers)
            m_headers = curl_slist_append(m_headers, h.constData());
        m_errorText[0] = '\0';

        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(m_easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, m_url.constData());
        set(CURLOPT_PRIVATE, static_cast<void *>(this));
        set(CURLOPT_ERRORBUFFER, m_errorText);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, config.maxRedirects > 0 ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, config.maxRedirects);
        // An empty name turns on a cookie store in memory: this handle's alone, so that cookies
        // go along this call's redirects and die with it, or the session's, kept for its run.
        set(CURLOPT_COOKIEFILE, "");
        if (settings.session && settings.session->shareHandle())
            set(CURLOPT_SHARE, static_cast<CURLSH *>(settings.session->shareHandle()));
        if (config.postBody) {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_postBody.size()));
            set(CURLOPT_POSTFIELDS, m_postBody.constData());
        }
        set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_USERAGENT, m_agent.constData());
        set(CURLOPT_ACCEPT_ENCODING, "");
        // A proxy's answer to CONNECT is not the page's response.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (m_headers)
            set(CURLOPT_HTTPHEADER, m_headers);
        set(CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.maxBodyBytes));
        set(CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
        set(CURLOPT_SOCKOPTDATA, this);
        set(CURLOPT_PREREQFUNCTION, &Transfer::onRequestReady);
        set(CURLOPT_PREREQDATA, this);
        if (!ok)
            return;
        m_valid = true;
        // On a pool the driver starts the request in its turn (the pace), once run() asks.
        if (!m_pool) {
            if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
                return;
            m_added = true;
            m_lastActivity = Clock::now();
        }
    }

    ~Transfer()
    {
        if (m_pool) {
            leavePool();
        } else if (m_added) {
            curl_multi_remove_handle(m_multi, m_easy);
        }
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi && !m_pool)
            curl_multi_cleanup(m_multi);
        curl_slist_free_all(m_headers);
    }

    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    bool valid() const { return m_valid && (m_added || m_pool); }
    // The final response has begun (its headers are in); redirects that get followed don't count.
    bool opened() const
    {
        const auto lock = guard();
        return m_opened || (m_done && m_code == CURLE_OK);
    }
    qsizetype available() const
    {
        const auto lock = guard();
        return m_buffer.size() - m_readPos;
    }

    // Drives the transfer until `enough` holds, the transfer ends, or (with `stopOnAbort`) the
    // stop flag is raised. Window events are handled between short waits.
    void run(const std::function<bool()> &enough, bool stopOnAbort)
    {
        if (m_pool)
            runPooled(enough, stopOnAbort);
        else
            runAlone(enough, stopOnAbort);
    }

    void runToEnd()
    {
        run([] { return false; }, false);
    }

    // Takes up to `max` body bytes from the front of what has arrived.
    QByteArray take(qsizetype max)
    {
        const auto lock = guard();
        const qsizetype n = qMin(max, m_buffer.size() - m_readPos);
        QByteArray out = m_buffer.mid(m_readPos, n);
        m_readPos += n;
        if (m_readPos > 65536 && m_readPos * 2 > m_buffer.size()) {
            m_buffer.remove(0, m_readPos);
            m_readPos = 0;
        }
        return out;
    }

    QByteArray takeAll() { return take(available()); }

    FetchError error() const
    {
        const auto lock = guard();
        if (!m_done)
            return FetchError::None;
        if (m_cancelled)
            return FetchError::Cancelled;
        if (m_tooLarge)
            return FetchError::TooLarge;
        if (m_readTimedOut)
            return FetchError::Timeout;
        // A time-out before the request went out is a connection that could not be made.
        if (m_code == CURLE_OPERATION_TIMEDOUT && !m_requestSent)
            return FetchError::Connect;
        return errorFor(m_code);
    }

    QString detail() const
    {
        const auto lock = guard();
        return m_detail;
    }

    long status() const
    {
        const auto lock = guard();
        long code = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // The address of the last request made, after any redirects.
    QString effectiveUrl() const
    {
        const auto lock = guard();
        const char *url = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url);
        return url ? QString::fromUtf8(url) : QString();
    }

    // The final response's Retry-After, as written; empty without one.
    QByteArray retryAfter() const
    {
        const auto lock = guard();
        return m_retryAfter;
    }

    QByteArray contentType() const
    {
        const auto lock = guard();
        const char *type = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &type);
        return type ? QByteArray(type) : QByteArray();
    }

    // The pool's driving thread: starts the waiting transfers as the pace allows, takes off those
    // that leave, drives the handle and ends the transfers that finished or fell silent, then
    // waits for activity outside the lock. The only thread that calls the multi handle.
    static void drivePool(FetchPool::Shared &pool)
    {
        for (;;) {
            auto wait = std::chrono::milliseconds(pollIntervalMs);
            {
                const std::lock_guard lock(pool.mutex);
                if (pool.quit)
                    return;
                for (Transfer *t : pool.leaving)
                    t->takeOff();
                pool.leaving.clear();
                const auto now = Clock::now();
                for (auto it = pool.waiting.begin(); it != pool.waiting.end();) {
                    Transfer *t = *it;
                    const auto due = pool.paceMs > 0 && pool.lastStart.contains(t->m_host)
                                         ? pool.lastStart[t->m_host] + std::chrono::milliseconds(pool.paceMs)
                                         : now;
                    if (due > now) {
                        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(due - now));
                        ++it;
                        continue;
                    }
                    it = pool.waiting.erase(it);
                    t->m_queued = false;
                    t->putOn(now);
                }
                int running = 0;
                const CURLMcode mc = curl_multi_perform(pool.multi, &running);
                int queued = 0;
                while (CURLMsg *msg = curl_multi_info_read(pool.multi, &queued)) {
                    if (msg->msg != CURLMSG_DONE)
                        continue;
                    void *owner = nullptr;
                    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &owner);
                    if (auto *t = static_cast<Transfer *>(owner)) {
                        t->finish(msg->data.result, QString());
                        t->takeOff();
                    }
                }
                for (size_t i = pool.active.size(); i-- > 0;) {
                    Transfer *t = pool.active[i];
                    if (mc != CURLM_OK)
                        t->finish(CURLE_FAILED_INIT, QString::fromUtf8(curl_multi_strerror(mc)));
                    else
                        t->checkSilence();
                    if (t->m_done)
                        t->takeOff();
                }
            }
            pool.changed.notify_all();
            curl_multi_poll(pool.multi, nullptr, 0, int(wait.count()), nullptr);
        }
    }

private:
    // The pool's lock, held while anything of a pooled transfer is touched; nothing on its own.
    std::unique_lock<std::recursive_mutex> guard() const
    {
        return m_pool ? std::unique_lock(m_pool->mutex) : std::unique_lock<std::recursive_mutex>();
    }

    bool cancelled() const
    {
        return (m_settings.cancel && m_settings.cancel->load() != 0) || (m_pool && m_pool->cancelled);
    }

    void cancel()
    {
        m_cancelled = true;
        finish(CURLE_ABORTED_BY_CALLBACK, QStringLiteral("Cancelled"));
    }

    void runAlone(const std::function<bool()> &enough, bool stopOnAbort)
    {
        while (!m_done) {
            if (enough() || (stopOnAbort && abort > 0))
                return;
            if (cancelled()) {
                cancel();
                return;
            }
            int running = 0;
            const CURLMcode mc = curl_multi_perform(m_multi, &running);
            if (mc != CURLM_OK) {
                finish(CURLE_FAILED_INIT, QString::fromUtf8(curl_multi_strerror(mc)));
                break;
            }
            int queued = 0;
            while (CURLMsg *msg = curl_multi_info_read(m_multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy)
                    finish(msg->data.result, QString());
            }
            if (m_done || enough())
                break;
            if (checkSilence())
                break;
            curl_multi_poll(m_multi, nullptr, 0, pollIntervalMs, nullptr);
            handleWindowEvents();
        }
    }

    // Asks the pool's driver to start the request (when the pace allows) and waits as run()
    // says, handling window events between the driver's rounds.
    void runPooled(const std::function<bool()> &enough, bool stopOnAbort)
    {
        FetchPool::Shared &pool = *m_pool;
        std::unique_lock lock(pool.mutex);
        if (!m_done && !m_queued && !m_added) {
            pool.waiting.push_back(this);
            m_queued = true;
            curl_multi_wakeup(pool.multi);
        }
        for (;;) {
            if (m_done || enough() || (stopOnAbort && abort > 0))
                return;
            if (cancelled()) {
                cancel();
                leaveWith(lock);
                return;
            }
            pool.changed.wait_for(lock, std::chrono::milliseconds(pollIntervalMs));
            lock.unlock();
            handleWindowEvents();
            lock.lock();
        }
    }

    // Called by the driver, under the lock.
    void putOn(Clock::time_point now)
    {
        FetchPool::Shared &pool = *m_pool;
        if (m_done)
            return; // cancelled while it waited
        if (curl_multi_add_handle(pool.multi, m_easy) != CURLM_OK) {
            finish(CURLE_FAILED_INIT, QStringLiteral("The request could not be started"));
            return;
        }
        m_added = true;
        m_lastActivity = now;
        pool.lastStart[m_host] = now;
        pool.active.push_back(this);
        const int inFlight = ++pool.inFlight;
        int most = pool.mostInFlight;
        while (inFlight > most && !pool.mostInFlight.compare_exchange_weak(most, inFlight)) {
        }
    }

    // Called by the driver, under the lock: no callback of the transfer runs after.
    void takeOff()
    {
        if (!m_added)
            return;
        FetchPool::Shared &pool = *m_pool;
        curl_multi_remove_handle(pool.multi, m_easy);
        m_added = false;
        --pool.inFlight;
        std::erase(pool.active, this);
    }

    // Off the pool before the transfer goes: out of the queue, or taken off the handle by the
    // driver, which this waits for.
    void leavePool()
    {
        if (!m_multi)
            return;
        std::unique_lock lock(m_pool->mutex);
        leaveWith(lock);
        while (m_added)
            m_pool->changed.wait_for(lock, std::chrono::milliseconds(pollIntervalMs));
    }

    void leaveWith(std::unique_lock<std::recursive_mutex> &)
    {
        FetchPool::Shared &pool = *m_pool;
        if (m_queued) {
            std::erase(pool.waiting, this);
            m_queued = false;
        }
        if (m_added && std::find(pool.leaving.begin(), pool.leaving.end(), this) == pool.leaving.end()) {
            pool.leaving.push_back(this);
            curl_multi_wakeup(pool.multi);
        }
    }

    // The read time-out counts from the last byte (or from sending the request); the connect
    // phase has its own time-out inside libcurl. True when it ended the transfer.
    bool checkSilence()
    {
        if (m_done || !m_requestSent)
            return false;
        if (Clock::now() - m_lastActivity < std::chrono::milliseconds(m_settings.readTimeoutMs))
            return false;
        m_readTimedOut = true;
        finish(CURLE_OPERATION_TIMEDOUT,
               QStringLiteral("No data received for %1 ms").arg(m_settings.readTimeoutMs));
        return true;
    }

    void finish(CURLcode code, const QString &detail)
    {
        if (m_done)
            return;
        m_done = true;
        m_code = code;
        if (!detail.isEmpty())
            m_detail = detail;
        else if (code != CURLE_OK)
            m_detail = m_errorText[0] ? QString::fromUtf8(m_errorText)
                                      : QString::fromUtf8(curl_easy_strerror(code));
        if (m_tooLarge)
            m_detail = QStringLiteral("The page is larger than %1 bytes").arg(m_settings.maxBodyBytes);
    }

    static size_t onWrite(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        const size_t n = size * count;
        t->m_lastActivity = Clock::now();
        t->m_received += std::int64_t(n);
        if (t->m_received > t->m_settings.maxBodyBytes) {
            t->m_tooLarge = true;
            return 0; // ends the transfer with a write error
        }
        t->m_buffer.append(data, qsizetype(n));
        return n;
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        const size_t n = size * count;
        t->m_lastActivity = Clock::now();
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            t->m_hasLocation = false;
            t->m_retryAfter.clear();
        } else if (line.toLower().startsWith("location:")) {
            t->m_hasLocation = true;
        } else if (line.toLower().startsWith("retry-after:")) {
            t->m_retryAfter = line.mid(12).trimmed();
        } else if (line.isEmpty()) {
            long code = 0;
            curl_easy_getinfo(t->m_easy, CURLINFO_RESPONSE_CODE, &code);
            const bool interim = code < 200; // 1xx, or no status of the server's yet
            const bool followed = t->m_hasLocation
                && (code == 301 || code == 302 || code == 303 || code == 307 || code == 308);
            if (!interim && !followed)
                t->m_opened = true;
        }
        return n;
    }

    static int onSocket(void *self, curl_socket_t, curlsocktype)
    {
        // A new connection starts: until its request is sent, the connect time-out applies.
        static_cast<Transfer *>(self)->m_requestSent = false;
        return CURL_SOCKOPT_OK;
    }

    static int onRequestReady(void *self, char *, char *, int, int)
    {
        auto *t = static_cast<Transfer *>(self);
        t->m_requestSent = true;
        t->m_lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    const FetchSettings m_settings;
    FetchPool::Shared *const m_pool;
    CURL *m_easy = nullptr;
    CURLM *m_multi = nullptr;
    curl_slist *m_headers = nullptr;
    bool m_valid = false;
    bool m_added = false;        // on the multi handle
    bool m_queued = false;       // waiting in the pool for its turn
    bool m_cancelled = false;
    QByteArray m_url;
    QString m_host;
    QByteArray m_agent;
    QByteArray m_postBody; // libcurl reads it from here while the transfer runs
    char m_errorText[CURL_ERROR_SIZE];

    QByteArray m_buffer;
    qsizetype m_readPos = 0;
    std::int64_t m_received = 0;
    Clock::time_point m_lastActivity;
    bool m_requestSent = false;
    bool m_hasLocation = false;
    QByteArray m_retryAfter;
    bool m_opened = false;
    bool m_tooLarge = false;
    bool m_readTimedOut = false;
    bool m_done = false;
    CURLcode m_code = CURLE_OK;
    QString m_detail;
};

} // namespace fetch_detail

namespace {

using fetch_detail::Transfer;

FetchResult failure(FetchError error, const QString &detail, long status = 0)
{
    FetchResult r;
    r.error = error;
    r.detail = detail;
    r.httpStatus = status;
    return r;
}

// ---- Character sets ----

QByteArray charsetFromContentType(const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return QByteArray();
    QByteArray value = contentType.mid(at + 8).trimmed();
    if (value.startsWith('"') || value.startsWith('\'')) {
        const char quote = value.front();
        value = value.mid(1);
        const qsizetype end = value.indexOf(quote);
        return end < 0 ? value.trimmed() : value.first(end).trimmed();
    }
    qsizetype end = 0;
    while (end < value.size() && value[end] != ';' && value[end] != ' ' && value[end] != '\t')
        ++end;
    return value.first(end);
}

// A charset declared by a <meta> element near the start of the page: <meta charset=...> or
// <meta http-equiv="Content-Type" content="...; charset=...">.
QByteArray charsetFromMeta(const QByteArray &body)
{
    const QByteArray head = body.first(qMin<qsizetype>(body.size(), 4096)).toLower();
    qsizetype at = 0;
    while ((at = head.indexOf("<meta", at)) >= 0) {
        qsizetype end = head.indexOf('>', at);
        if (end < 0)
            end = head.size();
        const QByteArray tag = head.mid(at, end - at);
        const qsizetype cs = tag.indexOf("charset");
        if (cs >= 0) {
            qsizetype i = cs + 7;
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t'))
                ++i;
            if (i < tag.size() && tag[i] == '=') {
                ++i;
                while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '"' || tag[i] == '\''))
                    ++i;
                qsizetype j = i;
                while (j < tag.size() && tag[j] != '"' && tag[j] != '\'' && tag[j] != ';'
                       && tag[j] != ' ' && tag[j] != '/' && tag[j] != '\t')
                    ++j;
                if (j > i)
                    return tag.mid(i, j - i);
            }
        }
        at = end;
    }
    return QByteArray();
}

QString decodeDefault(const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

} // namespace

FetchPool::FetchPool(int paceMs) : m_shared(std::make_unique<Shared>())
{
    m_shared->paceMs = std::max(0, paceMs);
    if (curlReady())
        m_shared->multi = curl_multi_init();
    if (m_shared->multi)
        m_shared->driver = std::thread(&Transfer::drivePool, std::ref(*m_shared));
}

FetchPool::~FetchPool()
{
    // Every transfer is gone by now: each leaves the pool before its fetch returns.
    m_shared->quit = true;
    if (m_shared->driver.joinable()) {
        curl_multi_wakeup(m_shared->multi);
        m_shared->driver.join();
    }
    if (m_shared->multi)
        curl_multi_cleanup(m_shared->multi);
}

void FetchPool::cancelAll()
{
    m_shared->cancelled = true;
    if (m_shared->multi)
        curl_multi_wakeup(m_shared->multi);
    m_shared->changed.notify_all();
}

int FetchPool::inFlight() const
{
    return m_shared->inFlight;
}

int FetchPool::mostInFlight() const
{
    return m_shared->mostInFlight;
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    if (const auto bom = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(body);
    }
    QByteArray charset = charsetFromContentType(contentType);
    if (charset.isEmpty())
        charset = charsetFromMeta(body);
    if (charset.isEmpty())
        return decodeDefault(body);

    const QByteArray name = charset.toLower();
    if (name == "utf-8" || name == "utf8") {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8.decode(body);
    }
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid())
        return decoder.decode(body);
    // Without ICU only a few names are known; the common Western ones read as Latin-1.
    if (name == "iso-8859-1" || name == "latin1" || name == "windows-1252" || name == "us-ascii"
        || name == "cp1252" || name == "iso8859-1")
        return QString::fromLatin1(body);
    return decodeDefault(body);
}

QString connectionErrorMessage()
{
    return QStringLiteral(
        "There was an error connecting to the internet. Please check your connection and try again.");
}

QString processAbortedMessage()
{
    return QStringLiteral("The process has been aborted.");
}

namespace {

QList<QByteArray> languageHeader(const FetchSettings &settings)
{
    if (settings.acceptLanguage.isEmpty())
        return {};
    return {QByteArrayLiteral("Accept-Language: ") + settings.acceptLanguage};
}

// Seconds from a Retry-After value: a number of seconds or an HTTP date; -1 for neither.
int retryAfterSeconds(const QByteArray &value)
{
    if (value.isEmpty())
        return -1;
    bool isNumber = false;
    const qint64 seconds = value.toLongLong(&isNumber);
    if (isNumber)
        return seconds < 0 ? -1 : int(qMin<qint64>(seconds, 86400));
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return int(qBound(qint64(0), QDateTime::currentDateTimeUtc().secsTo(when), qint64(86400)));
}

// Runs a request of the first attempt's kind to its end and says what came of it.
FetchResult runRequest(const QString &url, Transfer::Config config, const FetchSettings &settings)
{
    config.userAgent = settings.userAgent.isEmpty() ? QByteArray(kBrowserAgent) : settings.userAgent;
    Transfer transfer(url, config, settings);
    if (!transfer.valid())
        return failure(FetchError::Setup, QStringLiteral("The HTTP client could not be created"));
    transfer.runToEnd();

    const long status = transfer.status();
    if (const FetchError error = transfer.error(); error != FetchError::None)
        return failure(error, transfer.detail(), status);
    FetchResult result;
    result.httpStatus = status;
    result.finalUrl = transfer.effectiveUrl();
    result.text = decodeBody(transfer.takeAll(), transfer.contentType());
    if (status < 200 || status > 299) {
        result.error = FetchError::HttpStatus;
        result.detail = QStringLiteral("HTTP status %1").arg(status);
        result.retryAfterSeconds = retryAfterSeconds(transfer.retryAfter());
    }
    return result;
}

} // namespace

namespace {

void lockShare(CURL *, curl_lock_data, curl_lock_access, void *lock)
{
    static_cast<std::recursive_mutex *>(lock)->lock();
}

void unlockShare(CURL *, curl_lock_data, void *lock)
{
    static_cast<std::recursive_mutex *>(lock)->unlock();
}

} // namespace

FetchSession::FetchSession()
{
    if (!curlReady())
        return;
    CURLSH *share = curl_share_init();
    if (!share)
        return;
    // Cookies, and the host names already looked up, for requests on any thread: one lock
    // for all the shared data, held for a moment at a time.
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlockShare);
    curl_share_setopt(share, CURLSHOPT_USERDATA, &m_lock);
    if (curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
        curl_share_cleanup(share);
        return;
    }
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    m_share = share;
}

FetchSession::~FetchSession()
{
    // Every handle that used the share is gone by now: fetches free theirs before returning.
    if (m_share)
        curl_share_cleanup(static_cast<CURLSH *>(m_share));
}

QList<QByteArray> FetchSession::cookies() const
{
    QList<QByteArray> out;
    if (!m_share)
        return out;
    CURL *easy = curl_easy_init();
    if (!easy)
        return out;
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH *>(m_share));
    curl_slist *list = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (curl_slist *item = list; item; item = item->next)
            out << QByteArray(item->data);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return out;
}

FetchResult httpGet(const QString &url, const FetchSettings &settings)
{
    Transfer::Config config;
    config.maxRedirects = browserMaxRedirects;
    config.headers = {QByteArrayLiteral("Accept: ") + kBrowserAccept};
    config.headers += languageHeader(settings);
    return runRequest(url, std::move(config), settings);
}

FetchResult httpPost(const QString &url, const QList<QByteArray> &headers, const QByteArray &body,
                     const FetchSettings &settings)
{
    Transfer::Config config;
    config.maxRedirects = 0;
    config.headers = languageHeader(settings);
    config.headers += headers;
    // No "Expect: 100-continue" and its wait: the body is small and always sent.
    config.headers += QByteArrayLiteral("Expect:");
    config.postBody = body;
    FetchResult result = runRequest(url, std::move(config), settings);
    // A redirect that is not followed is no answer to the request.
    if (result.ok() && result.httpStatus >= 300) {
        result.error = FetchError::HttpStatus;
        result.detail = QStringLiteral("HTTP status %1").arg(result.httpStatus);
    }
    return result;
}

bool isBlockingAnswer(const QString &body)
{
    const QString lower = asciiLower(body);
    return isRobotCheck(lower) || isBlockNotice(lower);
}

int retryWaitMs(const FetchResult &answer)
{
    constexpr int longestWaitSeconds = 30;
    constexpr int unnamedWaitMs = 2000;
    if (answer.retryAfterSeconds < 0)
        return unnamedWaitMs;
    return qMin(answer.retryAfterSeconds, longestWaitSeconds) * 1000;
}

bool waitHandlingEvents(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (abort > 0)
            return false;
        handleWindowEvents();
        QThread::msleep(pollIntervalMs);
    }
    return abort == 0;
}

FetchResult DownloadSource(const QString &Url, const FetchSettings &settings)
{
    Transfer::Config config;
    config.userAgent = QByteArrayLiteral("SoftApp") + tuid.toUtf8();
    config.maxRedirects = fallbackMaxRedirects;
    // Ask every cache on the way for a fresh copy.
    config.headers = {QByteArrayLiteral("Cache-Control: no-cache"), QByteArrayLiteral("Pragma: no-cache")};
    config.headers += languageHeader(settings);
    Transfer transfer(Url, config, settings);
    if (!transfer.valid())
        return failure(FetchError::Setup, QStringLiteral("The download could not be started"));

    // Opening the address: wait until the final response has begun or the attempt failed.
    transfer.run([&] { return transfer.opened(); }, false);
    if (!transfer.opened())
        return failure(transfer.error(), transfer.detail(), transfer.status());

    // The bytes are joined first and decoded once at the end, so that a character split
    // between two pieces survives.
    QByteArray joined;
    QByteArray piece;
    for (;;) {
        if (abort > 0)
            break; // the last piece read is dropped
        handleWindowEvents();
        const qsizetype zero = piece.indexOf('\0');
        joined.append(zero < 0 ? piece : piece.first(zero));
        transfer.run([&] { return transfer.available() >= fallbackReadSize; }, true);
        piece = transfer.take(fallbackReadSize);
        handleWindowEvents();
        if (piece.isEmpty())
            break; // end of the body, a broken connection or the stop flag while waiting
    }

    // A broken connection ends the reading like the end of the body; a body over the limit
    // is a failure, as nothing sensible can be shown of it.
    if (transfer.error() == FetchError::TooLarge)
        return failure(FetchError::TooLarge, transfer.detail(), transfer.status());

    FetchResult result;
    result.httpStatus = transfer.status();
    result.finalUrl = transfer.effectiveUrl();
    result.text = decodeBody(joined, transfer.contentType());
    result.cutShortBy = transfer.error();
    return result;
}

namespace {

FetchResult tryGet(const QString &curl, const FetchSettings &settings)
{
    try {
        return httpGet(curl, settings);
    } catch (...) {
        return failure(FetchError::Transfer, QStringLiteral("The request failed"));
    }
}

// The first attempt at a page: its text when it came whole. Whatever went wrong, the fallback
// download gets its chance.
std::optional<QString> firstAttempt(const QString &curl, const FetchSettings &settings)
{
    FetchResult first = tryGet(curl, settings);
    if (first.ok())
        return std::move(first.text);
    return std::nullopt;
}

// A download that could not be made: told to the user, and the run stops.
void tellDownloadFailed()
{
    ShowWarningMessage(abort == 1 ? processAbortedMessage() : connectionErrorMessage());
    abort = 1;
}

} // namespace

QString MyDownload(const QString &ftype, const QString &curl, const FetchSettings &settings)
{
    if (ftype != u"NORMAL")
        return QString();
    return MyDownload(DownloadMode::Normal, curl, settings);
}

QString MyDownload(DownloadMode, const QString &curl, const FetchSettings &settings)
{
    FetchResult result = DownloadSource(curl, settings);
    if (!result.ok()) {
        tellDownloadFailed();
        return QString();
    }
    return std::move(result.text);
}

QString MyGetContents(const QString &curl, const FetchSettings &settings)
{
    if (std::optional<QString> text = firstAttempt(curl, settings))
        return std::move(*text);
    try {
        return MyDownload(DownloadMode::Normal, curl, settings);
    } catch (...) {
        return QString();
    }
}

QString noAnswerReason(int readTimeoutMs)
{
    const QString seconds = readTimeoutMs % 1000 == 0
                                ? QString::number(readTimeoutMs / 1000)
                                : QString::number(readTimeoutMs / 1000.0, 'g', 3);
    return QStringLiteral("no answer within %1 s").arg(seconds);
}

namespace {

PageFetch failedPage(PageFetch::Failure failure, const QString &reason)
{
    PageFetch page;
    page.failure = failure;
    page.reason = reason;
    return page;
}

bool asksToComeBack(long status)
{
    return status == 429 || status == 503;
}

PageFetch fetchedPage(FetchResult &&answer)
{
    PageFetch page;
    page.text = std::move(answer.text);
    page.finalUrl = std::move(answer.finalUrl);
    return page;
}

} // namespace

PageFetch fetchListPage(const QString &curl, const FetchSettings &settings)
{
    const PageFetch cancelled = failedPage(PageFetch::Failure::Cancelled, QStringLiteral("cancelled"));
    FetchResult first = tryGet(curl, settings);
    if (first.ok())
        return fetchedPage(std::move(first));
    if (first.error == FetchError::Cancelled)
        return cancelled;
    // A storefront that blocks the client says so with an error status; asking again, by any
    // route, only digs deeper into the block.
    const QString blocked = QStringLiteral("robot check");
    if (first.error == FetchError::HttpStatus && isBlockingAnswer(first.text))
        return failedPage(PageFetch::Failure::Blocked, blocked);
    if (first.error == FetchError::HttpStatus && asksToComeBack(first.httpStatus)) {
        if (!waitHandlingEvents(retryWaitMs(first)))
            return failedPage(PageFetch::Failure::HttpStatus, QStringLiteral("HTTP %1").arg(first.httpStatus));
        FetchResult again = tryGet(curl, settings);
        if (again.ok())
            return fetchedPage(std::move(again));
        if (again.error == FetchError::Cancelled)
            return cancelled;
        if (again.error == FetchError::HttpStatus && isBlockingAnswer(again.text))
            return failedPage(PageFetch::Failure::Blocked, blocked);
        if (again.error == FetchError::HttpStatus)
            return failedPage(PageFetch::Failure::HttpStatus, QStringLiteral("HTTP %1").arg(again.httpStatus));
        // Anything else (no answer, no connection) goes on to the fallback.
    }

    FetchResult second;
    try {
        second = DownloadSource(curl, settings);
    } catch (...) {
        second = failure(FetchError::Transfer, QStringLiteral("The download failed"));
    }
    const QString noAnswer = noAnswerReason(settings.readTimeoutMs);
    if (second.error == FetchError::Cancelled || second.cutShortBy == FetchError::Cancelled)
        return cancelled;
    if (!second.ok()) {
        // The server took the request and never answered: the page failed, the next one may
        // well come. Anything else is a connection that cannot be made: told and stopped.
        if (second.error == FetchError::Timeout)
            return failedPage(PageFetch::Failure::NoAnswer, noAnswer);
        tellDownloadFailed();
        return failedPage(PageFetch::Failure::NoConnection, QStringLiteral("no connection"));
    }
    if (second.httpStatus >= 400 && isBlockingAnswer(second.text))
        return failedPage(PageFetch::Failure::Blocked, blocked);
    if (second.httpStatus >= 400)
        return failedPage(PageFetch::Failure::HttpStatus, QStringLiteral("HTTP %1").arg(second.httpStatus));
    // Half a page is not the page: its missing products would go unnoticed.
    if (second.cutShortBy == FetchError::Timeout)
        return failedPage(PageFetch::Failure::NoAnswer, noAnswer);
    if (second.cutShortBy != FetchError::None)
        return failedPage(PageFetch::Failure::CutShort, QStringLiteral("connection broken off"));

    return fetchedPage(std::move(second));
}

QByteArray storefrontLanguage(const QString &domain)
{
    if (const Storefront *site = storefrontFor(domain))
        return QByteArray(site->language);
    return QByteArrayLiteral("en-US,en;q=0.9");
}

bool isUsableUserAgent(const QString &agent)
{
    if (agent.trimmed().isEmpty())
        return false;
    for (const QChar c : agent) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

void ShowWarningMessage(const QString &msg)
{
    if (Host *host = currentHost())
        host->showWarning(msg);
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

void ShowWebpage(const QString &URL)
{
    if (!isWebAddress(URL))
        return;
    if (Host *host = currentHost())
        host->openUrl(URL.trimmed());
}

} // namespace tallyglass
