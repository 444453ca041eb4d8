// The web browser module: the category browser's view on Qt WebEngine. Only this module links
// the engine; the program loads it the first time the browser is opened.

#include "WebBrowser.h"

#include <QAction>
#include <QObject>
#include <QWebEngineHistory>
#include <QWebEnginePage>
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
};

} // namespace tallyglass

#include "WebEnginePlugin.moc"
