#include "AnalysisRun.h"

#include "CardsContinuation.h"
#include "CategoryItem.h"
#include "PageLanes.h"
#include "ProgramValues.h"
#include "header.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <optional>

namespace tallyglass {

namespace {

constexpr int pagesPerCategory = 5;

// Puts the host back to idle however the run ends, errors from the reader included, with the
// status the run reached (a run that did not get to the end says it ended with errors).
class RunningState
{
public:
    RunningState(Host &host, const RunOutcome &outcome) : m_host(host), m_outcome(outcome)
    {
        m_host.setRunning(true);
    }
    ~RunningState()
    {
        m_host.setRunning(false);
        m_host.setStatusText(runStatusText(m_outcome));
        m_host.setProgress(0, -1);
    }
    RunningState(const RunningState &) = delete;
    RunningState &operator=(const RunningState &) = delete;

private:
    Host &m_host;
    const RunOutcome &m_outcome;
};

// Stands in as the current host while one page is fetched: the fetcher hands it the window's
// turns, and once the page has kept the run waiting a while the status says for what, every
// second, so that a stalled page does not look like a hung program.
class WaitingWatch : public Host
{
public:
    // `status` gives the run's status text as it stands, refreshed while the wait is short (the
    // number of requests in flight changes).
    WaitingWatch(Host &runHost, QString category, int page, std::function<QString()> status = {})
        : m_runHost(runHost), m_outer(currentHost()), m_category(std::move(category)), m_page(page),
          m_status(std::move(status)), m_shown(m_status ? m_status() : QString())
    {
        m_clock.start();
        setCurrentHost(this);
    }
    ~WaitingWatch() override { setCurrentHost(m_outer); }
    WaitingWatch(const WaitingWatch &) = delete;
    WaitingWatch &operator=(const WaitingWatch &) = delete;

    void processEvents() override
    {
        const int seconds = int(m_clock.elapsed() / 1000);
        if (seconds >= firstNoticeSeconds && seconds != m_told) {
            m_told = seconds;
            m_runHost.setStatusText(waitingText(m_category, m_page, seconds));
        } else if (seconds < firstNoticeSeconds && m_status) {
            if (QString text = m_status(); text != m_shown) {
                m_shown = std::move(text);
                m_runHost.setStatusText(m_shown);
            }
        }
        if (m_outer)
            m_outer->processEvents();
    }
    // Everything else is the outer host's, as if this one were not there.
    void showWarning(const QString &message) override
    {
        if (m_outer)
            m_outer->showWarning(message);
    }
    bool askYesNo(const QString &question) override { return m_outer && m_outer->askYesNo(question); }
    void openUrl(const QString &url) override
    {
        if (m_outer)
            m_outer->openUrl(url);
    }
    void setStatusText(const QString &text) override
    {
        if (m_outer)
            m_outer->setStatusText(text);
    }
    void setProgress(int position, int maximum) override
    {
        if (m_outer)
            m_outer->setProgress(position, maximum);
    }
    void setClipboardText(const QString &text) override
    {
        if (m_outer)
            m_outer->setClipboardText(text);
    }

private:
    static constexpr int firstNoticeSeconds = 2;
    Host &m_runHost;
    Host *m_outer;
    QString m_category;
    int m_page;
    std::function<QString()> m_status;
    QString m_shown;
    QElapsedTimer m_clock;
    int m_told = -1;
};

// A category the run reads, and how far below the chosen ones its tree named it.
struct Target
{
    QString link;
    QString caption;
    int level = 0;
};

// " (4 at once)", after the page count while more than one request is in flight.
QString inFlightNote(int requests)
{
    return QStringLiteral(" (%1 at once)").arg(requests);
}

QString processingText(int page, int of)
{
    return QStringLiteral("Processing page %1 of %2").arg(page).arg(of);
}

// What makes two links the same category page: the host in lower case and the path without a
// last "ref=…" part (it only says where the link was clicked), without the scheme, the query
// and the fragment, and without a final "/".
QString categoryKey(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    QString path = url.path(QUrl::FullyEncoded);
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    if (lastSlash >= 0 && QStringView(path).sliced(lastSlash + 1).startsWith(u"ref="))
        path.truncate(lastSlash);
    while (path.endsWith(u'/'))
        path.chop(1);
    return url.host().toLower() + path;
}

// The request for page `page` of a category; the run adds its own sets of what the category had.
PageRequest pageRequest(const Target &target, const RunChoices &choices, int page)
{
    PageRequest request;
    request.url = composePageUrl(target.link, choices.siteIndex, page);
    request.category = target.caption;
    request.page = page;
    request.readTree = page == 1 && target.level < choices.depth;
    return request;
}

// Today's lists have fewer pages than the five asked for; past the last one the storefront
// answers with pages already seen.
bool endsCategory(const PageOutcome &read, int page)
{
    return !read.failed && read.layout == PageLayout::Cards
           && (read.appended.empty() || read.highestLinkedPage <= page);
}

// The page ends the whole run: a robot check, or a connection that cannot be made at all.
bool stopsRun(const PageOutcome &read)
{
    return read.robotCheck || (read.failed && read.failureStopsRun);
}

// Whether the category's next page is read after this one.
bool categoryGoesOn(const PageOutcome &read, int page)
{
    return !stopsRun(read) && !endsCategory(read, page);
}

// Where the run's pages come from, taken in the run's order.
class PageSupply
{
public:
    virtual ~PageSupply() = default;
    // A category the run will read, in the order the run reads them.
    virtual void listed(const Target &) {}
    // The page of the category at `index` in that order; none when the run was stopped while
    // it waited.
    virtual std::optional<PageOutcome> read(size_t index, const PageRequest &request) = 0;
    // Requests in flight now.
    virtual int inFlight() const { return 0; }
};

// One page after the other, each read when the run comes to it.
class ReaderSupply : public PageSupply
{
public:
    explicit ReaderSupply(const PageReader &readPage) : m_readPage(readPage) {}
    std::optional<PageOutcome> read(size_t, const PageRequest &request) override
    {
        PageOutcome page = m_readPage(request);
        if (page.cancelled)
            return std::nullopt;
        return page;
    }

private:
    const PageReader &m_readPage;
};

// Pages read side by side by the lanes, put into the grid as the run comes to them.
class LaneSupply : public PageSupply
{
public:
    LaneSupply(const RunChoices &choices, const RunPages &pages)
        : m_choices(choices), m_pages(pages), m_lanes(setup(choices, pages))
    {
    }

    void listed(const Target &target) override
    {
        m_lanes.addCategory([this, target](int page) { return pageRequest(target, m_choices, page); });
    }

    std::optional<PageOutcome> read(size_t index, const PageRequest &request) override
    {
        if (m_pages.pageStarting)
            m_pages.pageStarting(request);
        std::optional<PageOutcome> page = m_lanes.take(index, request.page);
        if (!page)
            return page;
        if (m_pages.grid)
            appendPageRows(*m_pages.grid, *page, m_pages.options);
        if (m_pages.pageRead)
            m_pages.pageRead(request, *page);
        return page;
    }

    int inFlight() const override { return m_lanes.inFlight(); }

private:
    static PageLanes::Setup setup(const RunChoices &choices, const RunPages &pages)
    {
        PageLanes::Setup s;
        s.lanes = choices.connections;
        s.paceMs = choices.paceMs;
        s.options = pages.options;
        s.goesOn = categoryGoesOn;
        s.stopsRun = stopsRun;
        s.pagesPerCategory = pagesPerCategory;
        return s;
    }

    const RunChoices &m_choices;
    const RunPages &m_pages;
    PageLanes m_lanes;
};

RunOutcome runPages(const RunChoices &choices, Host &host, PageSupply &supply);

} // namespace

QString manualLink(const RunChoices &choices)
{
    if (choices.mode != RunMode::ManualLink)
        return {};
    return trimBlanks(choices.link).toString();
}

QString validateRun(const RunChoices &choices)
{
    if (choices.siteIndex < 0)
        return QStringLiteral("You must select an Amazon site to analyze.");
    if (choices.sourceIndex < 0)
        return QStringLiteral("You must select an Amazon data source.");
    if (choices.depth < 0 || choices.depth > maxSubCategoryLevels)
        return QStringLiteral("The sub-category levels must be 0 to %1.").arg(maxSubCategoryLevels);
    if (choices.mode != RunMode::ManualLink) {
        if (choices.mode == RunMode::SingleCategory && choices.categories.empty())
            return QStringLiteral("You must select a category or select the \"Search all "
                                  "Categories\" checkbox.");
        return {};
    }
    const QString link = manualLink(choices);
    if (link.isEmpty())
        return QStringLiteral("You must enter the category link.");
    if (!link.contains(QStringLiteral("http://")))
        return QStringLiteral("The category link does not appear to be in the correct format, "
                              "make sure your link is correct.");
    return {};
}

QString composePageUrl(const QString &link, int siteIndex, int page)
{
    return link + (siteIndex == 0 ? QStringLiteral("&pg=") : QStringLiteral("?pg="))
           + QString::number(page);
}

QString runStatusText(RunStatus status)
{
    switch (status) {
    case RunStatus::Done:
        return QStringLiteral("Done");
    case RunStatus::Aborted:
        return QStringLiteral("Aborted");
    case RunStatus::DoneWithErrors:
        return QStringLiteral("Done, with errors");
    case RunStatus::Refused:
        break;
    }
    return QString();
}

QString runStatusText(const RunOutcome &outcome)
{
    // "Done, with errors" would read as finished; the run was cut short.
    if (outcome.robotCheck && outcome.status == RunStatus::DoneWithErrors)
        return QStringLiteral("Stopped by a robot check");
    return runStatusText(outcome.status);
}

QString failedPagesMessage(const std::vector<FailedPage> &pages, bool rowsAdded)
{
    QStringList failed;
    QStringList partly;
    for (const FailedPage &p : pages) {
        if (p.withoutDetails > 0)
            partly << QStringLiteral("%1 page %2: %3")
                          .arg(p.category)
                          .arg(p.page)
                          .arg(withoutDetailsText(p.withoutDetails, p.reason));
        else
            failed << QStringLiteral("%1 page %2 (%3)").arg(p.category).arg(p.page).arg(p.reason);
    }
    const auto pagesText = [](qsizetype n) {
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    };
    QStringList sentences;
    if (!failed.isEmpty())
        sentences << QStringLiteral("%1 could not be read: %2.")
                         .arg(pagesText(failed.size()), failed.join(QStringLiteral(", ")));
    if (!partly.isEmpty())
        sentences << QStringLiteral("%1 could not be read fully: %2.")
                         .arg(pagesText(partly.size()), partly.join(QStringLiteral(", ")));
    if (rowsAdded)
        sentences << QStringLiteral("The other rows are in the table.");
    return sentences.join(u' ');
}

QString withoutInFlightNote(QString status)
{
    static const QRegularExpression note(QStringLiteral(" \\(\\d+ at once\\)$"));
    return status.remove(note);
}

QString waitingText(const QString &category, int page, int seconds)
{
    return QStringLiteral("Waiting for %1 page %2 (%3 s)\u2026").arg(category).arg(page).arg(seconds);
}

QString robotCheckMessage(int page, const QString &category)
{
    return QStringLiteral("The storefront answered page %1 of %2 with a robot check. The rows read "
                          "so far are kept; wait a while before the next run.")
        .arg(page)
        .arg(category);
}

QString noProductsMessage()
{
    return QStringLiteral("No products were found. The storefront's pages may have a layout this "
                          "version does not read.");
}

QString noProductsOnPageText(int page)
{
    return QStringLiteral("No products found on page %1").arg(page);
}

RunOutcome runAnalysis(const RunChoices &choices, Host &host, const PageReader &readPage)
{
    ReaderSupply supply(readPage);
    return runPages(choices, host, supply);
}

RunOutcome runAnalysis(const RunChoices &choices, Host &host, const RunPages &pages)
{
    if (choices.connections > 1 && validateRun(choices).isEmpty()) {
        LaneSupply supply(choices, pages);
        return runPages(choices, host, supply);
    }
    // One page after the other, its rows going into the grid as they are read; the requests
    // still go out on a pool for the pace, and the stop flag cancels the one in flight.
    FetchPool pool(choices.paceMs);
    PageReadOptions options = pages.options;
    options.fetch.pool = &pool;
    options.fetch.cancel = &abort;
    const PageReader readPage = [&](const PageRequest &request) {
        if (pages.pageStarting)
            pages.pageStarting(request);
        PageOutcome page = ExtractAmazonItems(*pages.grid, request, options);
        if (!page.cancelled && pages.pageRead)
            pages.pageRead(request, page);
        return page;
    };
    ReaderSupply supply(readPage);
    return runPages(choices, host, supply);
}

namespace {

RunOutcome runPages(const RunChoices &choices, Host &host, PageSupply &supply)
{
    RunOutcome outcome;
    if (const QString message = validateRun(choices); !message.isEmpty()) {
        host.showWarning(message);
        return outcome;
    }

    // Until the loops end normally, the run did not get through: an error from the reader
    // leaves it at this.
    outcome.status = RunStatus::DoneWithErrors;
    // Every page that failed did so for want of a connection, which the fetcher has told.
    bool toldByFetcher = true;
    {
        const RunningState running(host, outcome);
        abort = 0;
        // The window gets its turn once on entry; no fixed pause is needed for that.
        host.processEvents();

        const RunMode mode = choices.mode;
        std::vector<Target> targets;
        if (mode == RunMode::ManualLink) {
            targets.push_back({manualLink(choices), QString(), 0});
        } else {
            for (const RunCategory &category : choices.categories)
                targets.push_back({category.link, category.caption, 0});
        }

        // Category pages already in the list: each is read once, however many trees name it.
        QSet<QString> listed;
        for (const Target &target : targets) {
            listed.insert(categoryKey(target.link));
            supply.listed(target);
        }

        // One count runs over the pages of every category: "Processing page 7 of 50". With
        // sub-categories it grows as the trees name new ones.
        auto total = [&targets] { return pagesPerCategory * int(targets.size()); };
        auto statusText = [&](int page) {
            QString text = processingText(page, total());
            if (choices.depth > 0)
                text += QStringLiteral(" (%1 categories found)").arg(targets.size());
            if (const int atOnce = supply.inFlight(); atOnce > 1)
                text += inFlightNote(atOnce);
            return text;
        };
        if (mode == RunMode::AllCategories) {
            host.setProgress(1, total());
            host.setStatusText(QString());
        } else {
            host.setProgress(0, total());
        }
        int counter = 1;
        // The stop flag was raised by the run's own pages (a robot check, a connection that
        // could not be made), not by the user.
        bool stoppedByPage = false;
        QString derivedCaption; // a pasted link's caption, as the pages give it
        // The run stopped while it waited for a page.
        bool stoppedWaiting = false;
        // An index, not an iterator: the trees add categories at the end while the run walks.
        for (size_t next = 0; next < targets.size() && !stoppedWaiting; ++next) {
            if (abort == 1)
                break;
            const Target target = targets[next];
            SeenProducts seen;
            QSet<QString> askedCards;
            for (int page = 1; page <= pagesPerCategory; ++page) {
                if (abort == 1)
                    break;
                host.setStatusText(statusText(counter));
                PageRequest request = pageRequest(target, choices, page);
                request.seen = &seen;
                request.askedCards = &askedCards;
                auto nameNow = [&] {
                    const QString name = target.caption.isEmpty() ? derivedCaption : target.caption;
                    return name.isEmpty() ? target.link : name;
                };
                const std::optional<PageOutcome> got = [&] {
                    const WaitingWatch watch(host, nameNow(), page, [&] { return statusText(counter); });
                    return supply.read(next, request);
                }();
                if (!got) {
                    stoppedWaiting = true;
                    break;
                }
                const PageOutcome &read = *got;

                if (target.caption.isEmpty() && !read.category.isEmpty())
                    derivedCaption = read.category;
                const QString name = nameNow();

                if (request.readTree && !read.failed) {
                    for (const TreeEntry &sub : read.tree.subCategories) {
                        const QString key = categoryKey(sub.link);
                        if (listed.contains(key))
                            continue;
                        listed.insert(key);
                        targets.push_back({sub.link, sub.caption, target.level + 1});
                        supply.listed(targets.back());
                    }
                }

                bool endOfCategory = false;
                if (read.failed) {
                    outcome.failedPages.push_back({name, page, request.url, read.failure});
                    stoppedByPage = stoppedByPage || read.failureStopsRun;
                    toldByFetcher = toldByFetcher && read.failureStopsRun;
                } else {
                    ++outcome.pagesRead;
                    outcome.productsRead += read.productsRead;
                    outcome.rowsAppended += int(read.appended.size());
                    if (read.withoutDetails > 0 && !read.robotCheck)
                        outcome.failedPages.push_back(
                            {name, page, request.url, read.detailsFailure, read.withoutDetails});
                    if (read.robotCheck) {
                        outcome.robotCheck = true;
                        outcome.robotCategory = name;
                        outcome.robotPage = page;
                        abort = 1;
                        stoppedByPage = true;
                    } else if (read.productsRead == 0 && abort != 1) {
                        host.setStatusText(noProductsOnPageText(counter));
                    }
                    endOfCategory = endsCategory(read, page);
                }
                if (endOfCategory)
                    counter += pagesPerCategory - page;
                host.setProgress(counter, total());
                ++counter;
                host.processEvents();
                if (endOfCategory)
                    break;
            }
        }

        if (outcome.robotCheck)
            outcome.status = RunStatus::DoneWithErrors;
        else if (abort == 1 && !stoppedByPage)
            outcome.status = RunStatus::Aborted;
        else if (!outcome.failedPages.empty())
            outcome.status = RunStatus::DoneWithErrors;
        else
            outcome.status = RunStatus::Done;
        outcome.noProducts = outcome.pagesRead > 0 && outcome.productsRead == 0
                             && !outcome.robotCheck && outcome.status != RunStatus::Aborted;
    }

    if (outcome.robotCheck)
        host.showWarning(robotCheckMessage(outcome.robotPage, outcome.robotCategory));
    // Without a connection from the start the fetcher's message says it all: one message.
    const bool nothingButNoConnection = toldByFetcher && outcome.rowsAppended == 0;
    if (!outcome.failedPages.empty() && !nothingButNoConnection)
        host.showWarning(failedPagesMessage(outcome.failedPages, outcome.rowsAppended > 0));
    if (outcome.noProducts)
        host.showWarning(noProductsMessage());
    return outcome;
}

} // namespace

} // namespace tallyglass
