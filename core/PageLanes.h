#pragma once

// Reading a run's pages several at a time. Each lane is a thread that reads one page at a time
// (its fetches, the fallback, the continuations), so that no more requests are in flight than
// there are lanes; all of them go out on one FetchPool. A category's pages are read one after
// the other, as a one-lane run reads them, and its next page is asked for only once the page
// before it says the category goes on; the categories themselves are read side by side, the
// earliest nearly first (see nextJob). The run takes the pages in its own order: a page read early waits until the
// run comes to it, with what its reading would have told the user.

#include "Extractor.h"
#include "PageOutcome.h"
#include "fetch.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tallyglass {

class PageLanes
{
public:
    struct Setup
    {
        int lanes = 2;  // threads, and so the most requests at once
        int paceMs = 0; // least time between the starts of two requests to one host
        // How a page is read, without a grid; called on a lane. Its fetch settings get the
        // run's pool and the lane's stop flag.
        PageReadOptions options;
        // Whether a category's next page is read after `read`, page `page` of it (not past the
        // last page a category has).
        std::function<bool(const PageOutcome &read, int page)> goesOn;
        // Whether `read` ends the whole run there (a robot check, no connection at all).
        std::function<bool(const PageOutcome &read)> stopsRun;
        int pagesPerCategory = 5;
    };

    explicit PageLanes(Setup setup);
    // Cancels whatever is in flight and waits for the lanes.
    ~PageLanes();
    PageLanes(const PageLanes &) = delete;
    PageLanes &operator=(const PageLanes &) = delete;

    // A category to read, numbered in the order added; `request` gives the request of each of
    // its pages (the lanes fill in `seen` and `askedCards`, one set each per category).
    void addCategory(std::function<PageRequest(int page)> request);

    // Page `page` of category `category`, once read, with the messages its reading gave the
    // user and the stop flag it raised passed on to the calling thread's host and flag. Waits
    // handling window events (through the current host); none when the stop flag is raised
    // meanwhile (every request in flight is then cancelled) or the page will never be read.
    std::optional<PageOutcome> take(size_t category, int page);

    // Ends every request in flight, drops what is read after, and starts nothing new.
    void cancelAll();

    // Requests on the wire now, and the most there have been at once.
    int inFlight() const { return m_pool.inFlight(); }
    int mostInFlight() const { return m_pool.mostInFlight(); }

private:
    struct Key
    {
        size_t category = 0;
        int page = 0;
        auto operator<=>(const Key &) const = default;
    };
    struct Category;
    struct Read
    {
        PageOutcome outcome;
        QStringList messages;    // warnings its reading gave, in order
        bool raisedStop = false; // its reading raised the stop flag
    };
    struct BrowserJob;
    class LaneHost;

    void lane();
    std::optional<Key> nextJob();
    void readOne(Key job, std::unique_lock<std::mutex> &lock, const LaneHost &host);
    void stopAfter(Key last);
    BrowserPage browse(const QString &url, const FetchSettings &settings);
    void serveBrowserJobs(std::unique_lock<std::mutex> &lock);

    Setup m_setup;
    FetchPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Category>> m_categories;
    std::map<Key, Read> m_read;
    // Pages being read, with the stop flag of the lane that reads each.
    std::map<Key, std::atomic<std::int32_t> *> m_reading;
    std::optional<Key> m_stopAfter; // nothing after this page is read
    bool m_quit = false;
    std::vector<BrowserJob *> m_browserJobs; // for the run's thread, which owns the browser
    std::vector<std::thread> m_threads;
};

} // namespace tallyglass
