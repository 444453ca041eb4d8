/*
 * Exercises the run driver without a network. runAnalysis takes the user's RunChoices, a
 * RecordingHost that keeps every warning, status text, progress pair and running state it is
 * given, and a callback that receives one PageRequest per page and returns a PageOutcome. The
 * tests script those outcomes (rows appended, failures, robot checks, trees of sub-categories) and
 * then compare the requests made with what the host recorded. The global tallyglass::abort flag is
 * shared between the run and the callbacks: the tests expect a started run to clear it, and they
 * raise it themselves to act as the Abort button or as a fetcher that stops the run. validateRun
 * and composePageUrl are also checked directly.
 */
#include "AnalysisRun.h"
#include "ProgramValues.h"
#include "RecordingHost.h"

using testing_support::RecordingHost;

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <stdexcept>

using namespace tallyglass;

namespace {

// Builds a QStringList from UTF-8 literals for comparing recorded sequences.
QStringList strings(const std::vector<const char *> &texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Every category address in these tests starts with this list address.
const QString usList = QStringLiteral("http://www.amazon.com/gp/new-releases/");

QStringList usCategories(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("<Z>%1cat%2/ref=zg_bs_nav_0</Z>Cat %2").arg(usList).arg(i);
    return items;
}

// Turns each item into a RunCategory in order, so index i holds "Cat i".
std::vector<RunCategory> runCategories(const QStringList &items)
{
    std::vector<RunCategory> out;
    for (const QString &item : items)
        out.push_back(runCategory(item));
    return out;
}

// The second of three categories of a US list.
RunChoices quickChoice()
{
    // The mode is left at the RunChoices default. The tests expect that default to read five pages
    // of the one category, "Cat 1".
    RunChoices c;
    c.siteIndex = 0;
    c.sourceIndex = 2;
    c.categories = runCategories({usCategories(3)[1]});
    return c;
}

// Every main category of a US list of `count`.
RunChoices allChoice(int count = 3)
{
    // Starts from quickChoice, so the site and list stay the same and only the mode and categories
    // change.
    RunChoices c = quickChoice();
    c.mode = RunMode::AllCategories;
    c.categories = runCategories(usCategories(count));
    return c;
}

// What each request asked for, kept in order so addresses and captions can be compared afterwards.
struct Read
{
    QString url;
    QString category;
};

// A page that held one product, appended.
PageOutcome onePage()
{
    // Each such page adds one row, so five of them give rowsAppended 5.
    PageOutcome page;
    page.layout = PageLayout::Classic;
    page.productsRead = 1;
    page.appended.resize(1);
    page.gridRows = {1};
    return page;
}

// With stops set, the flag is raised here as the fetcher raises it, so the run sees a page that
// both failed and ended the run. The tests expect such a run to end DoneWithErrors, not Aborted.
PageOutcome failedPage(const QString &reason, bool stops = false)
{
    PageOutcome page;
    page.failed = true;
    page.failure = reason;
    page.failureStopsRun = stops;
    if (stops)
        tallyglass::abort = 1; // as the fetcher does
    return page;
}

} // namespace

// Each case starts from a valid quickChoice and breaks one thing, or several things to show which
// message wins: site, then list, then category, then the link.
TEST(AnalysisRun, ValidationInOrder)
{
    const QString siteMsg = QStringLiteral("You must select an Amazon site to analyze.");
    const QString sourceMsg = QStringLiteral("You must select an Amazon data source.");
    const QString catMsg = QStringLiteral(
        "You must select a category or select the \"Search all Categories\" checkbox.");
    const QString linkMsg = QStringLiteral("You must enter the category link.");
    const QString formatMsg = QStringLiteral("The category link does not appear to be in the "
                                             "correct format, make sure your link is correct.");
    struct Case
    {
        const char *name;
        std::function<void(RunChoices &)> change;
        QString expected;
    };
    const Case cases[] = {
        {"no site wins over everything", [](RunChoices &c) { c.siteIndex = -1; c.sourceIndex = -1; c.categories.clear(); }, siteMsg},
        {"no list", [](RunChoices &c) { c.sourceIndex = -1; c.categories.clear(); }, sourceMsg},
        {"no category", [](RunChoices &c) { c.categories.clear(); }, catMsg},
        {"all categories instead", [](RunChoices &c) { c = allChoice(); }, QString()},
        {"link ignored without the link mode", [](RunChoices &c) { c.link = QStringLiteral("nonsense"); }, QString()},
        {"link mode without link", [](RunChoices &c) { c.mode = RunMode::ManualLink; c.link = QStringLiteral(" \t "); }, linkMsg},
        {"https refused", [](RunChoices &c) { c.mode = RunMode::ManualLink; c.link = QStringLiteral("https://www.amazon.com/x"); }, formatMsg},
        {"upper-case scheme refused", [](RunChoices &c) { c.mode = RunMode::ManualLink; c.link = QStringLiteral("HTTP://www.amazon.com/x"); }, formatMsg},
        {"good link", [](RunChoices &c) { c.mode = RunMode::ManualLink; c.categories.clear(); c.link = QStringLiteral("  http://www.amazon.com/x  "); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunChoices choices = quickChoice();
        c.change(choices);
        EXPECT_EQ(validateRun(choices), c.expected);
    }
}

// A refused run must not start: no page is read, no running state or status is sent, and a flag
// raised beforehand is left raised.
TEST(AnalysisRun, FailedValidationShowsMessageAndTouchesNothing)
{
    RecordingHost host;
    RunChoices c = quickChoice();
    c.siteIndex = -1;
    int reads = 0;
    tallyglass::abort = 1;
    EXPECT_EQ(runAnalysis(c, host, [&](const PageRequest &) { ++reads; return onePage(); }).status,
              RunStatus::Refused);
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("You must select an Amazon site to analyze.")});
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(host.runningStates.isEmpty());
    EXPECT_TRUE(host.statusTexts.isEmpty());
    EXPECT_EQ(tallyglass::abort.load(), 1); // reset only by a run that starts
}

// The second argument decides the separator: 0 appends "&pg=" and 1 appends "?pg=". The base is
// not inspected, so "x?a=1" becomes "x?a=1?pg=2".
TEST(AnalysisRun, PageAddressesPerStorefront)
{
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.com/x"), 0, 1),
              QStringLiteral("http://www.amazon.com/x&pg=1"));
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.co.uk/x/"), 1, 5),
              QStringLiteral("http://www.amazon.co.uk/x/?pg=5"));
    // Used as it is, query or not.
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.co.uk/x?a=1"), 1, 2),
              QStringLiteral("http://www.amazon.co.uk/x?a=1?pg=2"));
}

// Each mode reads five pages, numbered 1 to 5 in order. The category given to the callback is the
// item's caption, or empty for a pasted link.
TEST(AnalysisRun, ModesAndTheirPrecedence)
{
    struct Case
    {
        const char *name;
        std::function<void(RunChoices &)> change;
        QStringList expectedUrls;
        QString expectedCategory;
    };
    // Builds the five expected addresses: base, then the separator, then 1 through 5.
    auto five = [](const QString &base, const char *sep) {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            out << base + QString::fromLatin1(sep) + QString::number(i);
        return out;
    };
    const QString cat1 = usList + QStringLiteral("cat1/ref=zg_bs_nav_0");
    const QString sub = usList + QStringLiteral("cat1/123/ref=zg_bs_nav_x_1_x");
    // The manual case starts from all categories yet reads only the pasted link, so the link mode
    // wins. Its site index 1 gives the "?pg=" separator.
    const Case cases[] = {
        {"main category", [](RunChoices &) {}, five(cat1, "&pg="), QStringLiteral("Cat 1")},
        {"sub-category", [&](RunChoices &c) { c.categories = runCategories({QStringLiteral("<Z>") + sub + QStringLiteral("</Z>Sub One")}); },
         five(sub, "&pg="), QStringLiteral("Sub One")},
        {"manual link, trimmed, empty category",
         [](RunChoices &c) { c = allChoice(); c.mode = RunMode::ManualLink; c.link = QStringLiteral(" http://www.amazon.co.uk/l/ "); c.siteIndex = 1; },
         five(QStringLiteral("http://www.amazon.co.uk/l/"), "?pg="), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunChoices choices = quickChoice();
        c.change(choices);
        RecordingHost host;
        QList<Read> reads;
        const RunOutcome outcome = runAnalysis(choices, host, [&](const PageRequest &r) {
            reads.append({r.url, r.category});
            // Page numbers must run 1, 2, 3 and on in request order.
            EXPECT_EQ(r.page, reads.size());
            return onePage();
        });
        EXPECT_EQ(outcome.status, RunStatus::Done);
        EXPECT_EQ(outcome.pagesRead, 5);
        EXPECT_EQ(outcome.rowsAppended, 5);
        QStringList urls;
        for (const Read &r : reads) {
            urls << r.url;
            EXPECT_EQ(r.category, c.expectedCategory);
        }
        EXPECT_EQ(urls, c.expectedUrls);
        EXPECT_EQ(host.statusTexts.first(), QStringLiteral("Processing page 1 of 5"));
        EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
        // Progress starts at (0, 5) and ends at (0, -1), which hides the bar again.
        EXPECT_EQ(host.progress.first(), qMakePair(0, 5));
        EXPECT_EQ(host.progress.last(), qMakePair(0, -1)); // hidden again
        EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    }
}

// Ten categories of five pages give 50 requests, read category by category.
TEST(AnalysisRun, AllCategoriesCountsAcrossCategoriesAndStartsProgressAtOne)
{
    RunChoices c = allChoice(10);
    RecordingHost host;
    QList<Read> reads;
    runAnalysis(c, host, [&](const PageRequest &r) {
        reads.append({r.url, r.category});
        return onePage();
    });
    ASSERT_EQ(reads.size(), 50);
    EXPECT_EQ(reads[0].url, usList + QStringLiteral("cat0/ref=zg_bs_nav_0&pg=1"));
    EXPECT_EQ(reads[49].url, usList + QStringLiteral("cat9/ref=zg_bs_nav_0&pg=5"));
    // Index 7 is the eighth request: 7 / 5 = 1 gives Cat 1, and 7 % 5 + 1 = 3 gives its page 3.
    EXPECT_EQ(reads[7].category, QStringLiteral("Cat 1"));
    // Unlike a single-category run, progress starts at 1 and the first status text is empty; the
    // page texts follow from index 1.
    EXPECT_EQ(host.progress.first(), qMakePair(1, 50));
    EXPECT_EQ(host.statusTexts[0], QString());
    EXPECT_EQ(host.statusTexts[1], QStringLiteral("Processing page 1 of 50"));
    EXPECT_EQ(host.statusTexts[50], QStringLiteral("Processing page 50 of 50"));
}

TEST(AnalysisRun, AbortDuringPageThreeRequestsNoMorePages)
{
    RecordingHost host;
    QStringList urls;
    tallyglass::abort = 1; // left over from an earlier run: reset at the start
    const RunOutcome outcome = runAnalysis(quickChoice(), host, [&](const PageRequest &r) {
        urls << r.url;
        if (urls.size() == 3)
            tallyglass::abort = 1; // Abort pressed while page 3 is read
        return onePage();
    });
    // The flag was raised while page 3 was read, so no page 4 is asked and no warning is given.
    // The flag stays raised after the run.
    EXPECT_EQ(urls.size(), 3);
    EXPECT_EQ(outcome.status, RunStatus::Aborted);
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Aborted"));
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    EXPECT_TRUE(host.warnings.isEmpty());
    EXPECT_EQ(tallyglass::abort.load(), 1); // kept until the next run

    // The all-categories run stops both loops.
    RunChoices all = allChoice();
    // The flag is still raised from the first run. Seven requests show that the new run cleared it
    // at its start, then stopped both the category loop and the page loop after Cat 1 page 2.
    urls.clear();
    runAnalysis(all, host, [&](const PageRequest &r) {
        urls << r.url;
        if (urls.size() == 7)
            tallyglass::abort = 1;
        return onePage();
    });
    EXPECT_EQ(urls.size(), 7);
}

// The exception leaves runAnalysis, yet the host is expected to be set back: running false, status
// "Done, with errors", and the progress bar hidden.
TEST(AnalysisRun, WindowRestoredWhenReadingFails)
{
    RecordingHost host;
    EXPECT_THROW(runAnalysis(quickChoice(), host,
                             [](const PageRequest &) -> PageOutcome { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done, with errors"));
    EXPECT_EQ(host.progress.last(), qMakePair(0, -1));
}

// What can go wrong with page 3 of five, and what the run makes of it: the pages read, the
// final status, and the one warning at the end.
TEST(AnalysisRun, FailedPagesAreToldAtTheEnd)
{
    // Only page 3 is scripted per case; every other page adds one row.
    const QString cat = QStringLiteral("Cat 1");
    const struct
    {
        const char *name;
        std::function<PageOutcome()> pageThree;
        int pagesAsked;
        RunStatus status;
        QString statusText;
        QStringList warnings;
    } cases[] = {
        {"HTTP 500", [] { return failedPage(QStringLiteral("HTTP 500")); }, 5, RunStatus::DoneWithErrors,
         QStringLiteral("Done, with errors"),
         {QStringLiteral("1 page could not be read: Cat 1 page 3 (HTTP 500). The other rows are in the table.")}},
        {"stall", [] { return failedPage(QStringLiteral("no answer within 4 s")); }, 5, RunStatus::DoneWithErrors,
         QStringLiteral("Done, with errors"),
         {QStringLiteral("1 page could not be read: Cat 1 page 3 (no answer within 4 s). The other rows are in the table.")}},
        // The fetcher told the user and raised the stop flag: the run ends, and that is no Abort.
        {"refused connection", [] { return failedPage(QStringLiteral("no connection"), true); }, 3,
         RunStatus::DoneWithErrors, QStringLiteral("Done, with errors"),
         {QStringLiteral("1 page could not be read: Cat 1 page 3 (no connection). The other rows are in the table.")}},
        {"Abort", [] { tallyglass::abort = 1; return onePage(); }, 3, RunStatus::Aborted,
         QStringLiteral("Aborted"), {}},
        {"every page read", [] { return onePage(); }, 5, RunStatus::Done, QStringLiteral("Done"), {}},
    };
    // A failure without the stop flag lets pages 4 and 5 be read, while a stop flag or Abort ends
    // the run after page 3. Only Abort gives Aborted and stays silent; each failure gives one
    // summary warning naming the category, page and reason.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        int asked = 0;
        const RunOutcome outcome = runAnalysis(quickChoice(), host, [&](const PageRequest &r) {
            ++asked;
            return r.page == 3 ? c.pageThree() : onePage();
        });
        EXPECT_EQ(asked, c.pagesAsked);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(host.statusTexts.last(), c.statusText);
        EXPECT_EQ(host.warnings, c.warnings);
        EXPECT_EQ(outcome.failedPages.size(), c.warnings.size());
        // Pages 1 and 2 gave products in every case, so noProducts stays false.
        EXPECT_FALSE(outcome.noProducts);
    }
}

// The end-of-run warning promises rows in the table only when the run added some, and a run
// that never got a connection leaves the telling to the fetcher's one message.
TEST(AnalysisRun, FailedRunWithoutRowsSaysNoMoreThanItKnows)
{
    // Every page fails, so the warning lists all five and leaves out the sentence about other
    // rows, since none were added. Five takes "pages" where one took "page".
    RecordingHost host;
    runAnalysis(quickChoice(), host, [](const PageRequest &) { return failedPage(QStringLiteral("HTTP 503")); });
    EXPECT_EQ(host.warnings,
              QStringList{QStringLiteral("5 pages could not be read: Cat 1 page 1 (HTTP 503), Cat 1 page 2 "
                                         "(HTTP 503), Cat 1 page 3 (HTTP 503), Cat 1 page 4 (HTTP 503), "
                                         "Cat 1 page 5 (HTTP 503).")});

    // The first page fails with the stop flag and no row was added. The run asks one page and
    // records one failed page, but gives no warning of its own.
    RecordingHost offline;
    int asked = 0;
    const RunOutcome outcome = runAnalysis(quickChoice(), offline, [&](const PageRequest &) {
        ++asked;
        return failedPage(QStringLiteral("no connection"), true);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(outcome.status, RunStatus::DoneWithErrors);
    EXPECT_EQ(outcome.failedPages.size(), 1u);
    EXPECT_TRUE(offline.warnings.isEmpty()); // the fetcher's own message was the one
    EXPECT_EQ(offline.statusTexts.last(), QStringLiteral("Done, with errors"));
}

// A page that keeps the run waiting is named in the status while the fetcher waits for it.
TEST(AnalysisRun, StalledPageIsNamedInTheStatus)
{
    // The run's status goes to host, while the waiting loop below turns through currentHost(),
    // which here is outer.
    RecordingHost outer;
    setCurrentHost(&outer);
    RecordingHost host;
    // Page 2 keeps the run waiting for 2300 ms, and the status is expected to show "(2 s)" for
    // that wait.
    runAnalysis(quickChoice(), host, [](const PageRequest &r) {
        if (r.page == 2) {
            // As the fetcher does while it waits: the current host gets the window's turns.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 2300)
                currentHost()->processEvents();
        }
        return onePage();
    });
    // Cleared before outer goes out of scope at the end of the test, so no later code reaches it
    // through currentHost().
    setCurrentHost(nullptr);
    EXPECT_TRUE(host.statusTexts.contains(QStringLiteral("Waiting for Cat 1 page 2 (2 s)\u2026")))
        << host.statusTexts.join(u'|').toStdString();
    // The waiting text must be the last status before page 3's, with nothing between them.
    EXPECT_EQ(host.statusTexts.indexOf(QStringLiteral("Processing page 3 of 5")),
              host.statusTexts.indexOf(QStringLiteral("Waiting for Cat 1 page 2 (2 s)\u2026")) + 1);
    EXPECT_GT(outer.eventCalls, 100); // the window kept its turns
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
}

TEST(AnalysisRun, OneWarningNamesEveryFailedPage)
{
    // Three categories of five pages, with Cat 1 failing from page 3 on: 15 - 3 = 12 pages read
    // and three failures recorded in request order.
    RunChoices all = allChoice();
    RecordingHost host;
    const RunOutcome outcome = runAnalysis(all, host, [&](const PageRequest &r) {
        if (r.category == u"Cat 1" && r.page >= 3)
            return failedPage(r.page == 3 ? QStringLiteral("HTTP 500") : QStringLiteral("no answer within 4 s"));
        return onePage();
    });
    EXPECT_EQ(outcome.failedPages.size(), 3u);
    // failedPages[1] is the second failure, page 4 of Cat 1.
    EXPECT_EQ(outcome.failedPages[1].url, usList + QStringLiteral("cat1/ref=zg_bs_nav_0&pg=4"));
    EXPECT_EQ(host.warnings,
              QStringList{QStringLiteral(
                  "3 pages could not be read: Cat 1 page 3 (HTTP 500), Cat 1 page 4 (no answer within 4 s), "
                  "Cat 1 page 5 (no answer within 4 s). The other rows are in the table.")});
    EXPECT_EQ(outcome.pagesRead, 12);

    // A pasted link names its pages by the caption its pages gave, or by itself before any did.
    RunChoices manual = quickChoice();
    // Page 1 fails before any page has given a caption, so it is named by the link. Page 4 comes
    // after pages 2 and 3 reported "Kitchen", so it is named that way.
    manual.mode = RunMode::ManualLink;
    manual.link = QStringLiteral("http://www.amazon.com/l");
    host.warnings.clear();
    runAnalysis(manual, host, [&](const PageRequest &r) {
        if (r.page == 1 || r.page == 4)
            return failedPage(QStringLiteral("HTTP 503"));
        PageOutcome page = onePage();
        page.category = QStringLiteral("Kitchen");
        return page;
    });
    EXPECT_EQ(host.warnings,
              QStringList{QStringLiteral("2 pages could not be read: http://www.amazon.com/l page 1 (HTTP 503), "
                                         "Kitchen page 4 (HTTP 503). The other rows are in the table.")});
}

TEST(AnalysisRun, RobotCheckStopsTheRun)
{
    RecordingHost host;
    int asked = 0;
    const RunOutcome outcome = runAnalysis(quickChoice(), host, [&](const PageRequest &r) {
        ++asked;
        // A default PageOutcome adds no row, so only page 1's row is kept.
        PageOutcome page = r.page == 2 ? PageOutcome() : onePage();
        page.robotCheck = r.page == 2;
        return page;
    });
    EXPECT_EQ(asked, 2);
    // The callback never raises the flag; the run raised it itself on meeting the robot check.
    EXPECT_EQ(tallyglass::abort.load(), 1);
    EXPECT_TRUE(outcome.robotCheck);
    EXPECT_EQ(outcome.robotPage, 2);
    EXPECT_EQ(outcome.status, RunStatus::DoneWithErrors);
    EXPECT_EQ(outcome.rowsAppended, 1);
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Stopped by a robot check"));
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral(
                                 "The storefront answered page 2 of Cat 1 with a robot check. The rows "
                                 "read so far are kept; wait a while before the next run.")});
}

TEST(AnalysisRun, PagesWithoutProducts)
{
    RecordingHost host;
    // A default PageOutcome counts as a page without products.
    const RunOutcome none = runAnalysis(quickChoice(), host, [](const PageRequest &) { return PageOutcome(); });
    EXPECT_TRUE(none.noProducts);
    EXPECT_EQ(none.status, RunStatus::Done);
    for (int page = 1; page <= 5; ++page) {
        const qsizetype at = host.statusTexts.indexOf(QStringLiteral("Processing page %1 of 5").arg(page));
        ASSERT_GE(at, 0);
        // Each page's processing text is followed directly by the no-products text for that page.
        EXPECT_EQ(host.statusTexts.value(at + 1), QStringLiteral("No products found on page %1").arg(page));
    }
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("No products were found. The storefront's pages may "
                                                        "have a layout this version does not read.")});

    // One page with products is enough; pages that failed are no pages without products.
    host.warnings.clear();
    // Products on page 4 alone are enough to clear noProducts.
    EXPECT_FALSE(runAnalysis(quickChoice(), host, [](const PageRequest &r) {
                     return r.page == 4 ? onePage() : PageOutcome();
                 }).noProducts);
    EXPECT_FALSE(runAnalysis(quickChoice(), host, [](const PageRequest &) {
                     return failedPage(QStringLiteral("HTTP 500"));
                 }).noProducts);
    // The first of these two runs warns of nothing. The failed run warns once, about its failed
    // pages only, not about missing products.
    EXPECT_EQ(host.warnings.size(), 1);
}

// Today's lists have fewer pages than five: a page that adds nothing new or links no next page
// ends its category, and the progress moves on as if the rest had been read.
TEST(AnalysisRun, TodaysCategoryEndsEarly)
{
    RunChoices all = allChoice(); // three categories, 15 pages
    RecordingHost host;
    QStringList asked;
    // In the cards layout, highestLinkedPage 2 ends Cat 0 after page 2. Cat 1 ends after page 1,
    // which appended nothing, and Cat 2 links up to page 5 and reads all five.
    const RunOutcome outcome = runAnalysis(all, host, [&](const PageRequest &r) {
        asked << QStringLiteral("%1/%2").arg(r.category).arg(r.page);
        PageOutcome page = onePage();
        page.layout = PageLayout::Cards;
        page.highestLinkedPage = 2;
        if (r.category == u"Cat 1" && r.page == 1)
            page.appended.clear(); // all seen before
        if (r.category == u"Cat 2")
            page.highestLinkedPage = 5;
        return page;
    });
    EXPECT_EQ(asked, (strings({"Cat 0/1", "Cat 0/2", "Cat 1/1", "Cat 2/1", "Cat 2/2", "Cat 2/3",
                                  "Cat 2/4", "Cat 2/5"})));
    EXPECT_EQ(outcome.status, RunStatus::Done);
    // The count skips the pages a category did not read: it reaches 5 once Cat 0 ends and 10 once
    // Cat 1 ends. So "page 6" and "page 11" below name the first pages of Cat 1 and Cat 2.
    const QList<QPair<int, int>> progress = {{1, 15}, {1, 15}, {5, 15}, {10, 15}, {11, 15},
                                             {12, 15}, {13, 15}, {14, 15}, {15, 15}, {0, -1}};
    EXPECT_EQ(host.progress, progress);
    EXPECT_TRUE(host.statusTexts.contains(QStringLiteral("Processing page 6 of 15")));
    EXPECT_TRUE(host.statusTexts.contains(QStringLiteral("Processing page 11 of 15")));

    // Each category starts with an empty record of what it has had; the older layout never
    // ends early.
    asked.clear();
    // The callback adds each address to the seen set it is given. A size of page - 1 on every
    // request shows the set starts empty for each category.
    runAnalysis(all, host, [&](const PageRequest &r) {
        EXPECT_NE(r.seen, nullptr);
        EXPECT_EQ(r.seen->size(), r.page - 1);
        r.seen->insert(r.url);
        asked << r.url;
        PageOutcome page = onePage();
        page.appended.clear();
        return page;
    });
    // Classic pages that append nothing still give all 15 requests.
    EXPECT_EQ(asked.size(), 15);
}

// Sub-category runs: a tree of categories that name each other. "Cat 1" names "A" and "B"; "A"
// names "B" again (another "ref=" part), "Cat 1" (a loop back) and "C"; "C" names "D", one
// level deeper than asked. Only first pages read their trees.
TEST(AnalysisRun, SubCategoriesAreRunOnceEachDownToTheDepth)
{
    // Every sub-category address starts with base, so the tree lambda tells them apart by prefix.
    const QString base = usList + QStringLiteral("cat1/");
    // Returns a found tree whose sub-categories depend on the page asked. Pages not matched, such
    // as B's, give a found tree with none.
    auto tree = [&](const QString &url) {
        CategoryTree t;
        t.found = true;
        if (url.startsWith(usList + QStringLiteral("cat1/ref=zg_bs_nav_0")))
            t.subCategories = {{QStringLiteral("A"), base + QStringLiteral("a/ref=x")},
                               {QStringLiteral("B"), base + QStringLiteral("b/ref=x")}};
        else if (url.startsWith(base + QStringLiteral("a/")))
            t.subCategories = {{QStringLiteral("B again"), base + QStringLiteral("b/ref=other")},
                               {QStringLiteral("Back"), usList + QStringLiteral("cat1/ref=zg_up")},
                               {QStringLiteral("C"), base + QStringLiteral("a/c")}};
        else if (url.startsWith(base + QStringLiteral("a/c")))
            t.subCategories = {{QStringLiteral("D"), base + QStringLiteral("a/c/d")}};
        return t;
    };
    // At depth 2, Cat 1 is level 0, A and B level 1, C level 2 and D level 3, so D is never read.
    RunChoices c = quickChoice();
    c.depth = 2;
    RecordingHost host;
    QList<Read> reads;
    int treesAsked = 0;
    const RunOutcome outcome = runAnalysis(c, host, [&](const PageRequest &r) {
        reads.append({r.url, r.category});
        PageOutcome page = onePage();
        // readTree is expected only on page 1 of a category.
        if (r.readTree) {
            EXPECT_EQ(r.page, 1);
            ++treesAsked;
            page.tree = tree(r.url);
        }
        return page;
    });
    EXPECT_EQ(outcome.status, RunStatus::Done);
    // Cat 1, A, B, C: five pages each; D lies three levels down.
    ASSERT_EQ(reads.size(), 20);
    QStringList categories;
    // Every fifth request is a category's first page, which gives the order in which the
    // categories were run.
    for (int i = 0; i < reads.size(); i += 5)
        categories << reads[i].category;
    EXPECT_EQ(categories, strings({"Cat 1", "A", "B", "C"}));
    // A's first address is its tree link with "&pg=1" appended, the same rule as for main
    // categories.
    EXPECT_EQ(reads[5].url, base + QStringLiteral("a/ref=x&pg=1"));
    EXPECT_EQ(treesAsked, 3); // Cat 1, A, B; C is at the deepest level asked
    // The count grows with the categories found: 5 pages first, 15 after Cat 1's tree.
    EXPECT_EQ(host.progress[0], qMakePair(0, 5));
    // The total grows from 5 to 15 once Cat 1's tree adds A and B, and to 20 once A's tree adds C.
    // "B again" and "Back" add nothing because they are already known.
    EXPECT_TRUE(host.progress.contains(qMakePair(2, 15)));
    EXPECT_TRUE(host.progress.contains(qMakePair(20, 20)));
    EXPECT_TRUE(host.statusTexts.contains(QStringLiteral("Processing page 6 of 15 (3 categories found)")));

    // A robot check in a sub-category stops the run there.
    reads.clear();
    const RunOutcome stopped = runAnalysis(c, host, [&](const PageRequest &r) {
        reads.append({r.url, r.category});
        PageOutcome page = onePage();
        if (r.readTree)
            page.tree = tree(r.url);
        page.robotCheck = r.category == QStringLiteral("A");
        return page;
    });
    EXPECT_TRUE(stopped.robotCheck);
    EXPECT_EQ(stopped.robotCategory, QStringLiteral("A"));
    // Cat 1's five pages plus A's first page, whose robot check stops the run before B.
    EXPECT_EQ(reads.size(), 6);

    // 4 lies outside the allowed 0 to 3, so validation refuses the choices.
    c.depth = 4;
    EXPECT_EQ(validateRun(c), QStringLiteral("The sub-category levels must be 0 to 3."));
}
