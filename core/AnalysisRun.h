#pragma once

// The analysis run behind Start: checks the user's choices, works out the category pages to
// read (five per category) and hands each page to a reader, keeping the host informed with
// status texts and progress. It never clears the results: each run's rows come after the last.
// At its end it says what happened, in its final status text, in messages to the user about
// pages that failed, a robot check or a run without products, and in the outcome it returns.

#include "CategoryItem.h"
#include "Extractor.h"
#include "Host.h"
#include "PageOutcome.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tallyglass {

// Which categories a run reads.
enum class RunMode {
    ManualLink,     // the category page at `RunChoices::link`
    AllCategories,  // every main category of the list, all in `RunChoices::categories`
    SingleCategory, // the chosen categories in `RunChoices::categories`; none chosen is refused
};

// What to run and how, as the window and the command line name it: the storefront, the list,
// the categories and the options of the page fetches. Whichever front builds it, the run reads
// nothing else.
struct RunChoices
{
    int siteIndex = -1;   // storefront: 0 US, 1 UK, -1 none
    int sourceIndex = -1; // the chosen list, -1 none
    RunMode mode = RunMode::SingleCategory;
    std::vector<RunCategory> categories; // in the order they are read
    QString link;                        // with ManualLink: the link as typed
    // The identity of the first attempt of every page fetch; empty: the built-in one.
    QString userAgent;
    // Sub-category levels to run below the chosen categories, 0 to maxSubCategoryLevels.
    int depth = 0;
    // The most requests in flight at once, minConnections to maxConnections: 1 reads one page
    // after the other; more read pages side by side, with the same rows in the same order.
    int connections = 1;
    // The least time in milliseconds between the starts of two requests to one host.
    int paceMs = 0;
};

constexpr int maxSubCategoryLevels = 3;
constexpr int minConnections = 1;
constexpr int maxConnections = 8;
constexpr int defaultConnections = 2;
constexpr int maxPaceMs = 60000;

// Reads one list page: fetches the request's address and appends its products under its
// category (empty: derive the caption from the page), skipping those already in `seen`.
using PageReader = std::function<PageOutcome(const PageRequest &request)>;

enum class RunStatus {
    Refused,        // a check failed; the run never started
    Done,           // every page was read
    Aborted,        // Abort (or Ctrl+C) stopped it
    DoneWithErrors, // pages failed, a robot check stopped it, or the reader raised an error
};

struct FailedPage
{
    QString category; // the caption, or the category link where none is known
    int page = 0;     // within its category, 1 to 5
    QString url;
    QString reason;   // "HTTP 500", "no answer within 4 s", …
    // A page that was read, but this many of its rows lack their details (reason says why);
    // 0 for a page that could not be read at all.
    int withoutDetails = 0;
};

struct RunOutcome
{
    RunStatus status = RunStatus::Refused;
    // Pages that could not be read, or not fully, in the order they were read.
    std::vector<FailedPage> failedPages;
    // A robot check stopped the run at this page.
    bool robotCheck = false;
    QString robotCategory;
    int robotPage = 0;
    // Pages were read, and not one of them held a product.
    bool noProducts = false;
    int pagesRead = 0;    // fetched and read, failed pages not counted
    int productsRead = 0; // products on those pages
    int rowsAppended = 0; // products appended (duplicates within a category left out)

    bool started() const { return status != RunStatus::Refused; }
};

// "Done", "Aborted", "Done, with errors".
QString runStatusText(RunStatus status);
// The status text a finished run ends with: as above, but "Stopped by a robot check" when the
// storefront stopped it that way.
QString runStatusText(const RunOutcome &outcome);
// "2 pages could not be read: Baby page 3 (HTTP 500), Baby page 4 (no answer within 4 s). The
// other rows are in the table.", with the pages not read fully after the others: "1 page could
// not be read fully: Tools page 1: 20 products without details (HTTP 500)." The last sentence
// only when `rowsAdded`.
QString failedPagesMessage(const std::vector<FailedPage> &pages, bool rowsAdded = true);
// The status text without its note of the requests in flight (" (4 at once)"), for a log that
// names each page once whatever the number of connections.
QString withoutInFlightNote(QString status);
// "Waiting for Baby page 2 (4 s)…": the status while a page has kept the run waiting.
QString waitingText(const QString &category, int page, int seconds);
QString robotCheckMessage(int page, const QString &category);
QString noProductsMessage();
// The status text for a page that gave no product; `page` as in "Processing page N".
QString noProductsOnPageText(int page);

// The message of the first check that fails, or an empty text when the run may start.
QString validateRun(const RunChoices &choices);

// The link of a ManualLink run as the run uses it: trimmed; empty for any other mode.
QString manualLink(const RunChoices &choices);

// The address of page `page` of a category link: "&pg=" on the US storefront, "?pg=" on any
// other, then the number. The link is used as it is.
QString composePageUrl(const QString &link, int siteIndex, int page);

// Validates, then runs: on a validation failure the host shows the message and nothing else
// happens (status Refused). Otherwise the host is put in the running state, `abort` is reset,
// the pages are read, and the host is put back to idle with the final status text on every
// way out ("Done, with errors" when the reader raised an error, which travels on). Then the
// host is told about a robot check, failed pages and a run without products, in that order.
//
// A category's pages end early when a page of today's layout adds no new product or links no
// next page; the progress moves on as if the rest had been read. A robot check raises the stop
// flag and ends the run.
//
// With `choices.depth` above 0 the run also reads the sub-categories that the category tree of
// each category's first page names, down to that many levels below the chosen categories, each
// under the name its tree gives it. The categories to read are a list the run walks and extends
// as trees name new ones; a category page is read once per run however many trees name it (its
// link counts without the "ref=" part and the query), so trees that point back at their parents
// cannot make it loop. The progress counts the pages of every category found so far.
RunOutcome runAnalysis(const RunChoices &choices, Host &host, const PageReader &readPage);

// Where a run's rows go and how its pages are read, as the window and the command line give it.
struct RunPages
{
    StringGrid *grid = nullptr;
    PageReadOptions options;
    // When the run comes to a page, before it is read or taken as read (the command line's
    // progress line).
    std::function<void(const PageRequest &request)> pageStarting;
    // After each page's rows went into the grid, in run order, on the run's thread.
    std::function<void(const PageRequest &request, const PageOutcome &page)> pageRead;
};

// The same run over the storefront: pages read with ExtractAmazonItems, or, with
// `choices.connections` above 1, read side by side (PageLanes) and put into the grid in the
// order a one-connection run reads them. Every request goes out on one FetchPool with the
// choices' pace; Abort (the stop flag) cancels the requests in flight at once. The status
// says how many are in flight when more than one: "Processing page 7 of 165 (4 at once)".
RunOutcome runAnalysis(const RunChoices &choices, Host &host, const RunPages &pages);

} // namespace tallyglass
