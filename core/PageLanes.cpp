#include "PageLanes.h"

#include "Host.h"
#include "ListReaders.h"
#include "ProgramValues.h"
#include "header.h"

#include <algorithm>
#include <chrono>

namespace tallyglass {

namespace {

constexpr auto waitStep = std::chrono::milliseconds(10);

} // namespace

// A lane's host: no window to keep alive and nobody to ask; the messages of a page's reading
// are kept for the run, which shows them when it comes to the page.
class PageLanes::LaneHost : public Host
{
public:
    QStringList messages;

    void processEvents() override {}
    void showWarning(const QString &message) override { messages << message; }
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &) override {}
    void setProgress(int, int) override {}
};

struct PageLanes::Category
{
    std::function<PageRequest(int page)> request;
    int nextPage = 1;   // the next page to read
    bool busy = false;  // a lane reads one of its pages
    bool ended = false; // no page of it is read any more
    // Owned here, used by one lane at a time.
    SeenProducts seen;
    QSet<QString> askedCards;
};

struct PageLanes::BrowserJob
{
    QString url;
    FetchSettings settings;
    BrowserPage page;
    bool done = false;
};

PageLanes::PageLanes(Setup setup) : m_setup(std::move(setup)), m_pool(m_setup.paceMs)
{
    const int lanes = std::max(1, m_setup.lanes);
    for (int i = 0; i < lanes; ++i)
        m_threads.emplace_back(&PageLanes::lane, this);
}

PageLanes::~PageLanes()
{
    cancelAll();
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        // A lane that waits for the browser gets no page from it any more.
        for (BrowserJob *job : m_browserJobs) {
            job->page.failure = QStringLiteral("cancelled");
            job->done = true;
        }
        m_browserJobs.clear();
    }
    m_changed.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void PageLanes::addCategory(std::function<PageRequest(int page)> request)
{
    {
        const std::lock_guard lock(m_mutex);
        auto category = std::make_unique<Category>();
        category->request = std::move(request);
        m_categories.push_back(std::move(category));
    }
    m_changed.notify_all();
}

void PageLanes::cancelAll()
{
    m_pool.cancelAll();
    const std::lock_guard lock(m_mutex);
    m_stopAfter = Key{0, 0};
    for (auto &[key, stop] : m_reading)
        *stop = 1;
}

// The page to read next. Earliest first would keep each lane on one category to its end and
// leave the last categories to a few lanes at the end of the run; so the categories start in a
// wave: page p of category c comes before page p + 1 of the categories half as many lanes
// later. The run's next pages stay near the front, and every lane has work to the end.
std::optional<PageLanes::Key> PageLanes::nextJob()
{
    const size_t stride = size_t(std::max(1, m_setup.lanes / 2));
    std::optional<Key> best;
    size_t bestRank = 0;
    for (size_t i = 0; i < m_categories.size(); ++i) {
        const Category &c = *m_categories[i];
        if (c.busy || c.ended)
            continue;
        const Key key{i, c.nextPage};
        if (m_stopAfter && *m_stopAfter < key)
            continue;
        const size_t rank = size_t(c.nextPage) + i / stride;
        if (!best || rank < bestRank) {
            best = key;
            bestRank = rank;
        }
    }
    return best;
}

void PageLanes::lane()
{
    LaneHost host;
    setCurrentHost(&host);
    std::unique_lock lock(m_mutex);
    for (;;) {
        std::optional<Key> job;
        m_changed.wait(lock, [&] { return m_quit || (job = nextJob()).has_value(); });
        if (m_quit)
            break;
        host.messages.clear();
        readOne(*job, lock, host);
    }
    setCurrentHost(nullptr);
}

void PageLanes::readOne(Key job, std::unique_lock<std::mutex> &lock, const LaneHost &host)
{
    Category &category = *m_categories[job.category];
    category.busy = true;
    abort = 0;
    m_reading[job] = &abort;
    PageRequest request = category.request(job.page);
    request.seen = &category.seen;
    request.askedCards = &category.askedCards;
    PageReadOptions options = m_setup.options;
    options.fetch.pool = &m_pool;
    options.fetch.cancel = &abort;
    options.rowAppended = nullptr;
    if (m_setup.options.browser)
        options.browser = [this](const QString &url, const FetchSettings &settings) {
            return browse(url, settings);
        };
    lock.unlock();

    Read read;
    try {
        read.outcome = readPageRows(request, options);
    } catch (...) {
        // Read as a page that could not be had; the run goes on as with any failed page.
        read.outcome = PageOutcome();
        read.outcome.category = request.category;
        read.outcome.failed = true;
        read.outcome.failure = QStringLiteral("read failed");
    }
    read.messages = host.messages;

    lock.lock();
    m_reading.erase(job);
    const bool cancelled = read.outcome.cancelled || (m_stopAfter && *m_stopAfter < job);
    read.raisedStop = abort != 0 && !cancelled;
    category.busy = false;
    if (!cancelled && job.page < m_setup.pagesPerCategory && m_setup.goesOn(read.outcome, job.page))
        category.nextPage = job.page + 1;
    else
        category.ended = true;
    if (!cancelled && m_setup.stopsRun(read.outcome))
        stopAfter(job);
    m_read[job] = std::move(read);
    m_changed.notify_all();
}

void PageLanes::stopAfter(Key last)
{
    if (m_stopAfter && *m_stopAfter < last)
        return;
    m_stopAfter = last;
    for (auto &[key, stop] : m_reading) {
        if (last < key)
            *stop = 1;
    }
}

BrowserPage PageLanes::browse(const QString &url, const FetchSettings &settings)
{
    BrowserJob job;
    job.url = url;
    job.settings = settings;
    // The browser carries no pool nor a lane's flag: it runs on the run's thread.
    job.settings.pool = nullptr;
    job.settings.cancel = nullptr;
    std::unique_lock lock(m_mutex);
    if (m_quit)
        return BrowserPage{QString(), QStringLiteral("cancelled")};
    m_browserJobs.push_back(&job);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return job.done; });
    return job.page;
}

void PageLanes::serveBrowserJobs(std::unique_lock<std::mutex> &lock)
{
    while (!m_browserJobs.empty()) {
        BrowserJob *job = m_browserJobs.front();
        m_browserJobs.erase(m_browserJobs.begin());
        lock.unlock();
        BrowserPage page;
        try {
            page = m_setup.options.browser(job->url, job->settings);
        } catch (...) {
            page.failure = QStringLiteral("the browser failed");
        }
        lock.lock();
        job->page = std::move(page);
        job->done = true;
        m_changed.notify_all();
    }
}

std::optional<PageOutcome> PageLanes::take(size_t category, int page)
{
    const Key key{category, page};
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (const auto found = m_read.find(key); found != m_read.end()) {
            Read read = std::move(found->second);
            m_read.erase(found);
            lock.unlock();
            if (read.outcome.cancelled)
                return std::nullopt;
            for (const QString &message : read.messages)
                ShowWarningMessage(message);
            if (read.raisedStop)
                abort = 1;
            return std::move(read.outcome);
        }
        if (abort == 1) {
            lock.unlock();
            cancelAll();
            return std::nullopt;
        }
        // A page that no lane will read: past the run's end, or of a category already ended.
        const bool known = category < m_categories.size();
        const Category *c = known ? m_categories[category].get() : nullptr;
        if ((m_stopAfter && *m_stopAfter < key) || !c || (c->ended && !c->busy))
            return std::nullopt;
        serveBrowserJobs(lock);
        m_changed.wait_for(lock, waitStep);
        lock.unlock();
        handleWindowEvents();
        lock.lock();
    }
}

} // namespace tallyglass
