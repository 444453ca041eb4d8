#pragma once

// What the run benchmarks share: the US Best Sellers list over all main categories, a headless
// host that lets events run, and a loopback storefront that waits before every reply and serves
// page n of any category with ranks 20(n-1)+1 to 20n, as the storefront does. The process's
// http_proxy points at it for as long as it lives.

#include "AnalysisRun.h"
#include "CategorySelector.h"
#include "Host.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "SelectionChain.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

constexpr auto pageDelay = std::chrono::milliseconds(20);

class HeadlessHost : public tallyglass::Host
{
public:
    int warnings = 0;

    void processEvents() override { QCoreApplication::processEvents(); }
    void showWarning(const QString &) override { ++warnings; }
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &) override {}
    void setProgress(int, int) override {}
};

inline tallyglass::RunChoices allBestSellers()
{
    tallyglass::StringListSelector sources, mains, subs;
    tallyglass::SelectionChain chain(sources, mains, subs);
    chain.siteChanged(0);
    chain.sourceChanged(0, 0); // Best Sellers
    tallyglass::RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.mode = tallyglass::RunMode::AllCategories;
    for (const QString &item : mains.items())
        choices.categories.push_back(tallyglass::runCategory(item));
    return choices;
}

class BenchStorefront
{
public:
    // Every reply waits `delay`; requests that come at the same time wait side by side.
    explicit BenchStorefront(std::chrono::milliseconds delay = pageDelay) : m_delay(delay)
    {
        for (int n = 1; n <= 5; ++n) {
            QString products;
            for (int k = 1; k <= 20; ++k)
                products += ListPageFixture::instance().product(ProductSpec::numbered((n - 1) * 20 + k));
            m_replies[size_t(n)].headers = {{"Content-Type", "text/html; charset=utf-8"}};
            m_replies[size_t(n)].body = ListPageFixture::instance().page(products).toStdString();
        }
        clearOtherProxies();
        proxyThrough(m_server.port());
    }
    ~BenchStorefront() { ::unsetenv("http_proxy"); }
    BenchStorefront(const BenchStorefront &) = delete;
    BenchStorefront &operator=(const BenchStorefront &) = delete;

    // How many pages were asked for so far.
    size_t requests() const { return m_server.requests().size(); }
    // The most requests the storefront had on hand at once, counted while it waits over them.
    int mostAtOnce() const { return m_onHand.most(); }

private:
    HttpReply answer(const HttpRequest &request)
    {
        const RequestsOnHand::Held held(m_onHand);
        std::this_thread::sleep_for(m_delay);
        return m_replies[size_t(std::clamp(pageNumber(request.target), 1, 5))];
    }

    const std::chrono::milliseconds m_delay;
    RequestsOnHand m_onHand;
    std::vector<HttpReply> m_replies = std::vector<HttpReply>(6);
    // Outlives every run of a repetition; stops by itself if anything hangs.
    LoopbackServer m_server{[this](const HttpRequest &request) { return answer(request); },
                            std::chrono::minutes(5)};
};

} // namespace testing_support
