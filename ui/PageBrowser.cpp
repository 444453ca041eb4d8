#include "PageBrowser.h"

#include "Host.h"
#include "ProgramValues.h"
#include "WebBrowser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <memory>

namespace tallyglass {

namespace {

constexpr int timeLimitMs = 15000;
// The engine itself may take a while to start the first time; beyond this it is not answering.
constexpr int engineGraceMs = 20000;

} // namespace

BrowserPage readPageInBrowser(const QString &url, const FetchSettings &settings)
{
    WebBrowserFactory *factory = webBrowserFactory();
    if (!factory)
        return {QString(), QStringLiteral("no browser engine")};

    ShownPageRequest request;
    request.url = QUrl(url);
    request.userAgent = settings.userAgent.isEmpty() ? QByteArray(kBrowserAgent) : settings.userAgent;
    request.acceptLanguage = settings.acceptLanguage;
    if (settings.session)
        request.cookies = settings.session->cookies();
    request.timeLimitMs = timeLimitMs;

    // Shared with the engine's callback, which may come after this function gave up waiting.
    struct Outcome
    {
        bool finished = false;
        BrowserPage page;
    };
    auto outcome = std::make_shared<Outcome>();
    factory->readShownPage(request, [outcome](const QString &html, bool complete) {
        outcome->page.html = html;
        if (!complete)
            outcome->page.failure = QStringLiteral("not complete within %1 s").arg(timeLimitMs / 1000);
        outcome->finished = true;
    });
    QElapsedTimer waited;
    waited.start();
    // Abort ends the wait; the reading ends by itself within its time limit.
    while (!outcome->finished && abort != 1 && waited.elapsed() < timeLimitMs + engineGraceMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        if (Host *host = currentHost())
            host->processEvents(); // the window's Abort, the command line's Ctrl+C
    }
    if (!outcome->finished && abort == 1)
        return {QString(), QStringLiteral("stopped")};
    if (!outcome->finished)
        return {QString(), QStringLiteral("the browser did not answer")};
    return outcome->page;
}

} // namespace tallyglass
