// tallyglass-cli run --site HOST --list CAPTION
//                    (--category CAPTION [--sub CAPTION] | --all | --link URL)
//                    [--depth N] [--connections N] [--pace MS] [--user-agent TEXT] [--save FILE]
//                    [--condition COLUMN COMPARE VALUE]... [--filter-set FILE.tgpf]
//                    [--db PATH | --no-history]
//
// Picks the storefront, list and category through the same selectors and change chain as the
// window, runs the analysis over real HTTP and prints the results grid on stdout: the header
// row, then every data row, the 13 cells separated by tabs, with backslash, tab, carriage return
// and line feed inside a cell written as \\, \t, \r and \n. Status texts and progress go to
// stderr; Ctrl+C stops the run at its next test. Every page read is also recorded in the run
// history (--db PATH: another file; --no-history: nothing); a history that cannot be used is
// told on stderr and changes nothing else.
//
// --user-agent replaces the identity of the first attempt of every page fetch.
//
// --connections N (1 to 8, default 2) keeps up to N requests in flight at once, across pages
// and categories; the rows and their order are those of a one-connection run whatever N.
// --pace MS (default 0) is the least time between the starts of two requests to one host.
//
// --depth N (0 to 3, default 0) also runs the sub-categories that each category page's tree
// names, down to N levels below the chosen categories. On the storefronts without a built-in
// catalogue, --category, --sub and --all find their categories in the trees of the list's page
// and of the main category's page, as the window does.
//
// Filters: each --condition adds one row to the condition list, in order (COLUMN one of the
// results columns "Rank" to "Reviews", COMPARE one of that column's compare types); a filter-set
// file's rows come first. After the run the list is applied as in the window, and the rows it
// hides are not printed.
//
// --save writes the rows present after the run (and after the filters) to FILE as well, as a
// project file, CSV or text by its extension (.tgp, .csv, .txt); any other extension is refused
// before anything is fetched. A save that fails gives exit code 1 (the results are printed all
// the same).
//
// Exit codes: 0 done, 1 the results or --save could not be written, 2 bad command line or
// refused choices, 3 pages could not be read or not fully (the warning lists them), 4 the
// storefront answered with a robot check or a block notice, 5 no page held a product, 130
// stopped by Ctrl+C. The rows read before any of these are printed all the same.

#include "RunCommand.h"

#include "AnalysisRun.h"
#include "CliOptions.h"
#include "CliText.h"
#include "CategoriesCommand.h"
#include "CategoryItem.h"
#include "CategorySelector.h"
#include "Extractor.h"
#include "FileCommands.h"
#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "HistoryService.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RunRecording.h"
#include "SelectionChain.h"
#include "Settings.h"
#include "StringGrid.h"
#ifdef TALLYGLASS_CLI_BROWSER
#include "PageBrowser.h"
#endif

#include <QCoreApplication>
#include <QLocale>
#include <QTime>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace tallyglass {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

// The command line's side of the host: everything the window would show goes to stderr. On a
// terminal the page-by-page texts give way to one progress line that rewrites itself.
class CliHost : public Host
{
public:
    explicit CliHost(ProgressLine &progress) : m_progress(progress) {}

    void processEvents() override
    {
        // Ctrl+C arrives as a signal; the run sees it as the stop flag at its next test.
        if (g_interrupted)
            abort = 1;
        QCoreApplication::processEvents();
    }
    void showWarning(const QString &message) override
    {
        m_progress.clear();
        printError(message);
    }
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &text) override
    {
        if (text.isEmpty())
            return;
        if (m_progress.terminal()) {
            if (text.startsWith(u"Processing page"))
                return; // the progress line says it
            m_progress.finish();
        }
        // How many requests are in flight changes all the time; the log names each page once,
        // the same whatever the number of connections.
        const QString line = withoutInFlightNote(text);
        if (line == m_lastLine)
            return;
        m_lastLine = line;
        writeErr(line + u'\n');
    }
    void setProgress(int position, int maximum) override
    {
        if (maximum > 0 && !m_progress.terminal())
            writeErr(QStringLiteral("progress %1/%2\n").arg(position).arg(maximum));
    }

private:
    ProgressLine &m_progress;
    QString m_lastLine;
};

// Records one `run` into the history at `databasePath` (none: the default place), unless `off`.
// A history that cannot be used is told once through `warn` and the run goes on unrecorded.
class CliRunRecorder
{
public:
    CliRunRecorder(bool off, const QString &databasePath, const QString &site, const QString &list,
                   int siteIndex, std::function<void(const QString &message)> warn);
    ~CliRunRecorder();

    void pageRead(const PageRequest &request, const PageOutcome &page);
    // Ends the run and waits until the history has it (bounded by the busy time-out).
    void finish(const RunOutcome &outcome);

private:
    std::unique_ptr<HistoryService> m_service;
    std::unique_ptr<RunRecording> m_recording;
};

CliRunRecorder::CliRunRecorder(bool off, const QString &databasePath, const QString &site,
                               const QString &list, int siteIndex,
                               std::function<void(const QString &message)> warn)
{
    if (!off) {
        m_service = std::make_unique<HistoryService>(databasePath);
        QObject::connect(m_service.get(), &HistoryService::failed, m_service.get(),
                         [warn = std::move(warn)](const QString &message) {
                             warn(message + QStringLiteral(" This run is not recorded."));
                         });
    }
    m_recording = std::make_unique<RunRecording>(m_service.get(), site, list, siteIndex);
}

CliRunRecorder::~CliRunRecorder() = default;

void CliRunRecorder::pageRead(const PageRequest &request, const PageOutcome &page)
{
    m_recording->pageRead(request, page);
}

void CliRunRecorder::finish(const RunOutcome &outcome)
{
    m_recording->finish(outcome);
    if (m_service) {
        m_service->waitForIdle();
        // The failure, if any, is told through the event loop; let it through before exiting.
        QCoreApplication::processEvents();
    }
}

// "…; the lists are: …" when all are named, "…; closest: …" when only a few.
QString withSuggestions(const QString &message, const QStringList &valid, const QString &wanted,
                        const QString &allOfThem)
{
    const QStringList named = suggestCaptions(valid, wanted);
    if (named.isEmpty())
        return message;
    return message + QStringLiteral("; ")
           + (named.size() == valid.size() ? allOfThem : QStringLiteral("closest"))
           + QStringLiteral(": ") + quotedList(named);
}

struct Options
{
    QString site, list, category, sub, link, userAgent;
    bool all = false;
    int depth = 0;
    int connections = defaultConnections;
    int paceMs = 0;
    QList<QStringList> conditions; // column, compare type, value
    QString filterSet;
    QString db;             // the run history's file; none: the default place
    bool noHistory = false; // record nothing
    bool noBrowser = false; // no second reading of a page in the browser engine
    QString save;
    QString format; // what is printed; none: the grid
};

// The options of `run`. A new option is one row here and one line in `parse`.
const CliOption kRunOptions[] = {
    {u"--site", u"SITE", u"the storefront by its host: amazon.com, amazon.co.uk, amazon.de, …"},
    {u"--list", u"CAPTION", u"the list, by its caption (\"Best Sellers\", …)"},
    {u"--category", u"CAPTION", u"a main category of the list, by its caption"},
    {u"--sub", u"CAPTION", u"a sub-category of that main category (with --category only)"},
    {u"--all", u"", u"every main category of the list, one after the other"},
    {u"--link", u"URL", u"a category page's address (http://…) instead of a caption"},
    {u"--depth", u"N", u"also run the sub-categories found in the pages' trees, N levels down", false,
     CliOption::Kind::Number, 0, maxSubCategoryLevels},
    {u"--connections", u"N", u"the most requests in flight at once, 1 to 8 (default 2); same rows, same order",
     false, CliOption::Kind::Number, minConnections, maxConnections},
    {u"--pace", u"MS", u"the least milliseconds between the starts of two requests to one host",
     false, CliOption::Kind::Number, 0, maxPaceMs},
    {u"--user-agent", u"TEXT", u"the browser identity of the first attempt of every page download"},
    {u"--condition", u"COLUMN COMPARE VALUE",
     u"hide the rows that fail this condition (repeatable; as in the filter editor)", true},
    {u"--filter-set", u"FILE", u"start the conditions with the rows of a filter-set file (.tgpf)"},
    {u"--save", u"FILE", u"also write the rows printed to FILE: .tgp project file, .csv or .txt"},
    {u"--db", u"PATH", u"record the run in this history file instead of the default one", false,
     CliOption::Kind::FileName},
    {u"--no-history", u"", u"record nothing in the run history"},
    {u"--no-browser", u"", u"never read a page again in the browser engine for missing cards"},
    {u"--format", u"grid|csv|json",
     u"what is printed: the results grid (the default), the CSV export's lines, or one JSON "
     u"array of objects with the export's fields (numbers as numbers, NA as null)"},
};

// What the options leave unsaid or say twice, or an empty text.
QString choicesError(const Options &o, const CliArguments &given)
{
    if (o.site.isNull())
        return QStringLiteral("--site is missing");
    if (o.list.isNull())
        return QStringLiteral("--list is missing");
    // The ways of naming the category, in the order the command line gives them.
    QStringList ways;
    for (const CliArguments::Given &g : given.given)
        if (g.name == u"--category" || g.name == u"--all" || g.name == u"--link")
            ways << g.name;
    if (ways.isEmpty())
        return QStringLiteral("one of --category, --all and --link is needed");
    if (ways.size() > 1)
        return QStringLiteral("%1 and %2 exclude each other").arg(ways[0], ways[1]);
    if (!o.sub.isNull() && o.category.isNull())
        return QStringLiteral("--sub needs --category");
    return QString();
}

// Reads the arguments into `o`; on a wrong command line says what was wrong and returns false.
bool parse(const QStringList &args, Options &o)
{
    CliArguments given;
    QString error = parseCliOptions(args, kRunOptions, given);
    if (error.isEmpty()) {
        o.site = given.value(u"--site");
        o.list = given.value(u"--list");
        o.category = given.value(u"--category");
        o.sub = given.value(u"--sub");
        o.all = given.has(u"--all");
        o.link = given.value(u"--link");
        o.depth = given.has(u"--depth") ? given.number(u"--depth") : 0;
        o.connections = given.has(u"--connections") ? given.number(u"--connections") : defaultConnections;
        o.paceMs = given.has(u"--pace") ? given.number(u"--pace") : 0;
        o.userAgent = given.value(u"--user-agent");
        o.conditions = given.values(u"--condition");
        o.filterSet = given.value(u"--filter-set");
        o.save = given.value(u"--save");
        o.db = given.value(u"--db");
        o.noHistory = given.has(u"--no-history");
        o.noBrowser = given.has(u"--no-browser");
        o.format = given.value(u"--format");
        error = choicesError(o, given);
    }
    if (!error.isEmpty()) {
        printError(error);
        return false;
    }
    if (!o.format.isNull() && !isOutputFormat(o.format)) {
        printError(QStringLiteral("--format must be grid, csv or json, not \"%1\"").arg(o.format));
        return false;
    }
    return true;
}

// The condition list of the command line, or a message saying what is wrong with it.
QString buildConditionList(const Options &o, StringGrid &list)
{
    SetFilterGrid(list);
    if (!o.filterSet.isNull()) {
        if (const RecordResult read = LoadFilterSet(o.filterSet, list); !read.ok())
            return read.error;
    }
    const QChar decimalSeparator = QLocale::system().decimalPoint().front();
    for (const QStringList &c : o.conditions) {
        const int columnAt = findCaptionIn(filterColumnNames(), c[0]);
        if (columnAt < 0)
            return QStringLiteral("unknown filter column \"%1\" (one of: %2)")
                .arg(c[0], filterColumnNames().join(QStringLiteral(", ")));
        const QString column = filterColumnNames().at(columnAt);
        const bool text = isTextFilterColumn(column);
        const QStringList &types = text ? textCompareTypes() : numberCompareTypes();
        const int compareAt = findCaptionIn(types, c[1]);
        if (compareAt < 0)
            return QStringLiteral("no compare type \"%1\" for column \"%2\" (one of: %3)")
                .arg(c[1], column, types.join(QStringLiteral(", ")));
        // The filter editor's checks: what it would not let the user type is refused here.
        const QString &value = c[2];
        for (const QChar ch : value) {
            if (filterValueRefusedCharacters().contains(ch))
                return QStringLiteral("the value \"%1\" for \"%2\" holds \"%3\", which a "
                                      "condition cannot hold (none of %4)")
                    .arg(value, column, QString(ch), filterValueRefusedCharacters());
        }
        double number = 0;
        if (!text && !readFilterNumber(value, decimalSeparator, number))
            return QStringLiteral("the value \"%1\" for \"%2\" is not a number (digits with "
                                  "at most one decimal point, no thousands separators)")
                .arg(value, column);
        AddConditionRow(list, column, types.at(compareAt), value);
    }
    return QString();
}

} // namespace

QString runSynopsis()
{
    return QStringLiteral("--site SITE --list CAPTION (--category CAPTION [--sub CAPTION] | --all | "
                          "--link URL)\n           [--depth N] [--user-agent TEXT] [--condition COLUMN COMPARE VALUE]… "
                          "[--filter-set FILE]\n           [--db PATH | --no-history] [--no-browser] [--save FILE]\n"
                          "           [--connections N] [--pace MS] [--format grid|csv|json]");
}

QString runOptionsHelp()
{
    return cliOptionsHelp(kRunOptions);
}

int runRunCommand(const QStringList &args)
{
    Options o;
    if (!parse(args, o))
        return -1;

    // The filters are checked before anything is fetched.
    StringGrid conditionList;
    if (const QString error = buildConditionList(o, conditionList); !error.isEmpty()) {
        printError(error);
        return kExitRefused;
    }
    const bool filtered = !o.conditions.isEmpty() || !o.filterSet.isNull();

    // The same selectors and chain as the window, so the links are composed the same way.
    StringListSelector sources, categories, subCategories;
    SelectionChain chain(sources, categories, subCategories);
    // A pasted link needs no categories: no page is read for them.
    if (o.link.isNull())
        chain.setTreeReader(cliTreeReader());
    RunChoices choices;
    choices.depth = o.depth;
    choices.siteIndex = int(StorefrontDomains().indexOf(o.site));
    auto refuse = [](const QString &message) {
        printError(message);
        return kExitRefused;
    };
    if (!o.save.isNull()) {
        if (const QString error = saveTargetError(o.save); !error.isEmpty())
            return refuse(error);
    }
    if (!o.userAgent.isNull() && !Settings::isValid(Settings::Key::UserAgent, o.userAgent))
        return refuse(QStringLiteral("--user-agent needs one line of printable text"));
    if (choices.siteIndex < 0)
        return refuse(withSuggestions(QStringLiteral("unknown site \"%1\"").arg(o.site),
                                      StorefrontDomains(), o.site, QStringLiteral("the sites are")));
    chain.siteChanged(choices.siteIndex);
    choices.sourceIndex = findCaption(sources, o.list);
    if (choices.sourceIndex < 0)
        return refuse(withSuggestions(QStringLiteral("no list \"%1\" on %2").arg(o.list, o.site),
                                      captionsOf(sources), o.list, QStringLiteral("the lists are")));
    chain.sourceChanged(choices.siteIndex, choices.sourceIndex);
    if (!o.category.isNull()) {
        const int main = findCaption(categories, o.category);
        if (main < 0)
            return refuse(withSuggestions(
                QStringLiteral("no category \"%1\" in %2 on %3").arg(o.category, o.list, o.site),
                captionsOf(categories), o.category, QStringLiteral("the categories are")));
        QString item = categories.item(main);
        chain.categoryChanged(choices.siteIndex, main);
        if (!o.sub.isNull()) {
            const int sub = findCaption(subCategories, o.sub);
            if (sub < 0)
                return refuse(withSuggestions(
                    subCategories.count() == 0
                        ? QStringLiteral("no sub-category \"%1\" in %2, which has none")
                              .arg(o.sub, o.category)
                        : QStringLiteral("no sub-category \"%1\" in %2").arg(o.sub, o.category),
                    captionsOf(subCategories), o.sub, QStringLiteral("the sub-categories are")));
            item = subCategories.item(sub);
        }
        choices.categories.push_back(runCategory(item));
    } else if (o.all) {
        choices.mode = RunMode::AllCategories;
        for (int i = 0; i < categories.count(); ++i)
            choices.categories.push_back(runCategory(categories.item(i)));
    } else {
        choices.mode = RunMode::ManualLink;
        choices.link = o.link;
    }
    choices.userAgent = o.userAgent.trimmed();
    choices.connections = o.connections;
    choices.paceMs = o.paceMs;

    tuid = makeTuid(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0,
                    QLocale::system().decimalPoint().front());
    StringGrid grid;
    ProductTable(grid).SetDataGrid(GridReset::Full, 768);
    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    CliHost host(progress);
    setCurrentHost(&host);
    g_interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    PageReadOptions options;
    options.domain = o.site;
    options.decimalSeparator = QString(QLocale::system().decimalPoint());
    options.fetch.userAgent = choices.userAgent.toUtf8();
    // One visit to the storefront per run: the cookies of its answers go with its later requests.
    FetchSession session;
    options.fetch.session = &session;
#ifdef TALLYGLASS_CLI_BROWSER
    // main made the application the engine needs unless --no-browser was given.
    if (!o.noBrowser && QCoreApplication::instance()->inherits("QApplication"))
        options.browser = readPageInBrowser;
#endif
    CliRunRecorder history(o.noHistory, o.db, o.site, o.list, choices.siteIndex,
                           [&host](const QString &message) { host.showWarning(message); });
    QString linkCategory; // the name a manual link's pages gave
    auto rows = [&grid] { return ProductTable::holdsData(grid) ? grid.rowCount() - 1 : 0; };
    auto showProgress = [&](const QString &category, int page) {
        progress.show(QStringLiteral("%1: page %2 of 5, %3 rows")
                          .arg(category.isEmpty() ? (linkCategory.isEmpty() ? QStringLiteral("link")
                                                                            : linkCategory)
                                                  : category)
                          .arg(page)
                          .arg(rows()));
    };
    RunPages pages;
    pages.grid = &grid;
    pages.options = options;
    pages.pageStarting = [&](const PageRequest &request) {
        showProgress(request.category, request.page);
    };
    pages.pageRead = [&](const PageRequest &request, const PageOutcome &page) {
        if (request.category.isEmpty() && !page.category.isEmpty()) {
            if (!progress.terminal())
                writeErr(QStringLiteral("Category name: ") + page.category + u'\n');
            linkCategory = page.category;
        }
        showProgress(request.category, request.page);
        history.pageRead(request, page);
    };
    const RunOutcome outcome = runAnalysis(choices, host, pages);
    history.finish(outcome);
    std::signal(SIGINT, SIG_DFL);
    progress.finish();
    setCurrentHost(nullptr);
    if (!outcome.started())
        return kExitRefused; // the run's own message is out already
    if (filtered)
        SetFilters(grid, conditionList, nullptr, QLocale::system().decimalPoint().front());

    if (!writeOutBytes(formattedOutput(grid, o.format))) {
        printError(QStringLiteral("could not write the results to standard output"));
        return kExitWriteFailed;
    }
    if (!o.save.isNull() && !saveGridAs(grid, o.save))
        return kExitWriteFailed;
    if (outcome.status == RunStatus::Aborted)
        return kExitInterrupted; // only Ctrl+C raises the stop flag here
    if (outcome.robotCheck)
        return kExitRobotCheck;
    if (!outcome.failedPages.empty())
        return kExitPagesFailed;
    if (outcome.noProducts)
        return kExitNoProducts;
    return kExitOk;
}

} // namespace tallyglass
