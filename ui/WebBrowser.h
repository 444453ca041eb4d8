#pragma once

// The embedded web browser behind the category browser, seen through a small interface. Its
// engine lives in a module of its own, loaded on first use: the engine's libraries are large
// enough that merely linking them would slow every start of the program down.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace tallyglass {

class WebBrowser
{
public:
    // What the browser tells its window. Called on the window's thread.
    struct Events
    {
        // A page of the browser's own (not a frame inside one) is about to load.
        std::function<void()> navigationStarting;
        // The page has finished loading; `ok` is false when it could not be loaded.
        std::function<void(bool ok)> loadFinished;
        // The address under the mouse, empty when it leaves a link.
        std::function<void(const QString &)> linkHovered;
        std::function<void(bool)> canGoBackChanged;
        std::function<void(bool)> canGoForwardChanged;
    };

    virtual ~WebBrowser() = default;

    // The view to put in a window; owned by the browser.
    virtual QWidget *widget() = 0;
    // Starts loading; returns before the page has loaded. Only http, https and about:blank load.
    virtual void load(const QUrl &url) = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual QUrl url() const = 0;
    // The page's own title; empty when it has none.
    virtual QString title() const = 0;
    // How many loads have finished so far: a wait for one load watches it grow.
    virtual quint64 finishedLoads() const = 0;
    // The document's HTML as the engine serialises it, handed to `done` later on this thread.
    virtual void toHtml(std::function<void(const QString &)> done) = 0;
    virtual void runJavaScript(const QString &script) = 0;
    // The addresses in the browser's history, oldest first.
    virtual QList<QUrl> historyUrls() const = 0;
};

// The empty page the browser starts on and writes its own messages into.
inline bool isAboutBlank(const QUrl &url)
{
    return url.scheme() == u"about" && url.path() == u"blank";
}

// What the browser may be sent to: http and https addresses, and the empty page.
inline bool isBrowsableAddress(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
                             || isAboutBlank(url));
}

// A page to read offscreen as a visitor's browser shows it: with the visit's identity, language
// and cookies, scrolled to its end until nothing more is added.
struct ShownPageRequest
{
    QUrl url;
    QByteArray userAgent;
    QByteArray acceptLanguage;
    QList<QByteArray> cookies; // Netscape cookie file lines
    int timeLimitMs = 15000;
};

class WebBrowserFactory
{
public:
    virtual ~WebBrowserFactory() = default;
    virtual std::unique_ptr<WebBrowser> create(QWidget *parent, WebBrowser::Events events) = 0;
    // Loads the page in a browser of its own that nobody sees and keeps scrolling it to its end
    // while cards are added; then hands the document's HTML to `done` on this thread, with
    // `complete` false when the time limit ended the wait (the HTML is then what was shown).
    virtual void readShownPage(const ShownPageRequest &request,
                               std::function<void(const QString &html, bool complete)> done) = 0;
};

// The factory of the engine module, loaded on the first call; null when the module cannot be
// found or loaded (`error` says why).
WebBrowserFactory *webBrowserFactory(QString *error = nullptr);

} // namespace tallyglass

#define TallyglassWebBrowserFactory_iid "org.tallyglass.WebBrowserFactory/2"
Q_DECLARE_INTERFACE(tallyglass::WebBrowserFactory, TallyglassWebBrowserFactory_iid)
