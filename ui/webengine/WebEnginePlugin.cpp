// The web browser module: the category browser's view on Qt WebEngine. Only this module links
// the engine; the program loads it the first time the browser is opened.

#include "WebBrowser.h"

#include <optional>

#include <QAction>
#include <QDateTime>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tallyglass {

namespace {

// Navigation may go wherever the user clicks, but only web pages (and the blank page that the
// loading text is written into) load; mail, file and other schemes are refused.
class GuardedPage : public QWebEnginePage
{
public:
    GuardedPage(QObject *parent, std::function<void()> navigationStarting)
        : QWebEnginePage(parent), m_navigationStarting(std::move(navigationStarting))
    {
    }
    // A page of a profile of its own; nobody is told of its navigations.
    explicit GuardedPage(QWebEngineProfile *profile) : QWebEnginePage(profile, nullptr) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https" && !isAboutBlank(url))
            return false;
        // Frames load long after their page; only the page itself stands for "a new page is
        // on its way", or a page with late frames could never be chosen.
        if (isMainFrame && m_navigationStarting)
            m_navigationStarting();
        return true;
    }

private:
    std::function<void()> m_navigationStarting;
};

class EngineBrowser final : public WebBrowser
{
public:
    EngineBrowser(QWidget *parent, Events events) : m_view(new QWebEngineView(parent))
    {
        m_view->setObjectName(QStringLiteral("catBrowser"));
        m_page = new GuardedPage(m_view, events.navigationStarting);
        m_view->setPage(m_page);
        // about:blank never asks the page for leave; a load that starts counts as a navigation.
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view,
                         [f = events.navigationStarting] { if (f) f(); });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view,
                         [this, f = events.loadFinished](bool ok) {
                             ++m_finishedLoads;
                             if (f)
                                 f(ok);
                         });
        QObject::connect(m_page, &QWebEnginePage::linkHovered, m_view,
                         [f = events.linkHovered](const QString &url) { if (f) f(url); });
        QAction *backAction = m_page->action(QWebEnginePage::Back);
        QAction *forwardAction = m_page->action(QWebEnginePage::Forward);
        QObject::connect(backAction, &QAction::changed, m_view,
                         [backAction, f = events.canGoBackChanged] { if (f) f(backAction->isEnabled()); });
        QObject::connect(forwardAction, &QAction::changed, m_view,
                         [forwardAction, f = events.canGoForwardChanged] {
                             if (f)
                                 f(forwardAction->isEnabled());
                         });
    }
    ~EngineBrowser() override
    {
        // The window's handlers must not hear from a view that is going away.
        m_page->disconnect();
        m_view->disconnect();
        delete m_view;
    }

    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override
    {
        // A script address given to load() runs in the page shown without ever becoming a
        // navigation request, so the page's guard would not see it.
        if (isBrowsableAddress(url.toString()))
            m_page->load(url);
    }
    void back() override { m_view->back(); }
    void forward() override { m_view->forward(); }
    QUrl url() const override { return m_page->url(); }
    QString title() const override
    {
        // The engine falls back to the address for a page without a title; that is no title.
        const QString t = m_page->title();
        const QUrl u = m_page->url();
        return t == u.toString() || t == u.toDisplayString() ? QString() : t;
    }
    quint64 finishedLoads() const override { return m_finishedLoads; }
    void toHtml(std::function<void(const QString &)> done) override
    {
        m_page->toHtml([done = std::move(done)](const QString &html) { done(html); });
    }
    void runJavaScript(const QString &script) override { m_page->runJavaScript(script); }
    QList<QUrl> historyUrls() const override
    {
        QList<QUrl> out;
        for (const QWebEngineHistoryItem &item : m_page->history()->items())
            out << item.url();
        return out;
    }

private:
    QWebEngineView *m_view;
    GuardedPage *m_page;
    quint64 m_finishedLoads = 0;
};

// A cookie of the visit, from its Netscape cookie file line; none for a line that is not one.
std::optional<QNetworkCookie> cookieFromLine(QByteArray line)
{
    bool httpOnly = false;
    if (line.startsWith("#HttpOnly_")) {
        httpOnly = true;
        line = line.mid(10);
    }
    const QList<QByteArray> f = line.split('\t');
    if (f.size() != 7 || f[0].isEmpty() || f[5].isEmpty())
        return std::nullopt;
    QNetworkCookie cookie(f[5], f[6]);
    cookie.setDomain(QString::fromLatin1(f[1] == "TRUE" && !f[0].startsWith('.') ? '.' + f[0] : f[0]));
    cookie.setPath(QString::fromLatin1(f[2]));
    cookie.setSecure(f[3] == "TRUE");
    cookie.setHttpOnly(httpOnly);
    if (const qint64 expires = f[4].toLongLong(); expires > 0)
        cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expires));
    return cookie;
}

// One offscreen reading of a page: its own profile (in memory only, with the visit's identity,
// language and cookies), a view the size of a desktop window that is never on screen, and a
// timer that scrolls to the end until the number of product cards and links stays the same.
class ShownPageReader : public QObject
{
public:
    ShownPageReader(const ShownPageRequest &request, std::function<void(const QString &, bool)> done)
        : m_done(std::move(done))
    {
        m_profile = new QWebEngineProfile(this); // no storage name: nothing goes to disk
        m_profile->setHttpUserAgent(QString::fromLatin1(request.userAgent));
        m_profile->setHttpAcceptLanguage(QString::fromLatin1(request.acceptLanguage));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        for (const QByteArray &line : request.cookies) {
            if (const auto cookie = cookieFromLine(line))
                m_profile->cookieStore()->setCookie(*cookie);
        }
        m_view = new QWebEngineView();
        m_view->setAttribute(Qt::WA_DontShowOnScreen);
        m_view->resize(1280, 900);
        m_page = new GuardedPage(m_profile);
        m_view->setPage(m_page);
        m_view->show();
        QObject::connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) { m_loaded = true; });
        m_deadline = QDateTime::currentMSecsSinceEpoch() + request.timeLimitMs;
        m_timer.setInterval(250);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_page->load(request.url);
    }
    ~ShownPageReader() override
    {
        m_timer.stop();
        m_page->disconnect();
        delete m_view; // before the page's profile
        delete m_page;
    }

private:
    void tick()
    {
        if (m_finishing)
            return;
        if (QDateTime::currentMSecsSinceEpoch() >= m_deadline) {
            finish(false);
            return;
        }
        if (!m_loaded)
            return;
        static const QString scroll = QStringLiteral(
            "(function() {"
            "  window.scrollTo(0, document.documentElement.scrollHeight);"
            "  return document.querySelectorAll('[id=\"gridItemRoot\"], a[href*=\"/dp/\"]').length;"
            "})()");
        QPointer<ShownPageReader> self(this);
        m_page->runJavaScript(scroll, [self](const QVariant &count) {
            if (!self || self->m_finishing)
                return;
            const int now = count.toInt();
            self->m_steady = now == self->m_count ? self->m_steady + 1 : 0;
            self->m_count = now;
            // A second without a new card after scrolling to the end: the page is complete.
            if (self->m_steady >= 4)
                self->finish(true);
        });
    }

    void finish(bool complete)
    {
        m_finishing = true;
        m_timer.stop();
        QPointer<ShownPageReader> self(this);
        m_page->toHtml([self, complete](const QString &html) {
            if (!self)
                return;
            auto done = std::move(self->m_done);
            self->deleteLater();
            if (done)
                done(html, complete);
        });
    }

    std::function<void(const QString &, bool)> m_done;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    GuardedPage *m_page = nullptr;
    QTimer m_timer;
    qint64 m_deadline = 0;
    bool m_loaded = false;
    bool m_finishing = false;
    int m_count = -1;
    int m_steady = 0;
};

} // namespace

class WebEnginePlugin : public QObject, public WebBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TallyglassWebBrowserFactory_iid)
    Q_INTERFACES(tallyglass::WebBrowserFactory)

public:
    std::unique_ptr<WebBrowser> create(QWidget *parent, WebBrowser::Events events) override
    {
        return std::make_unique<EngineBrowser>(parent, std::move(events));
    }
    void readShownPage(const ShownPageRequest &request,
                       std::function<void(const QString &html, bool complete)> done) override
    {
        new ShownPageReader(request, std::move(done)); // deletes itself once done
    }
};

} // namespace tallyglass

#include "WebEnginePlugin.moc"
