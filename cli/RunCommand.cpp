// tallyglass-cli run --site amazon.com|amazon.co.uk --list CAPTION
//                    (--category CAPTION [--sub CAPTION] | --all | --link URL)
//                    [--user-agent TEXT] [--save FILE]
//                    [--condition COLUMN COMPARE VALUE]... [--filter-set FILE.tgpf]
//
// Picks the storefront, list and category through the same selectors and change chain as the
// window, runs the analysis over real HTTP and prints the results grid on stdout: the header
// row, then every data row, the 13 cells separated by tabs, with backslash, tab, carriage return
// and line feed inside a cell written as \\, \t, \r and \n. Status texts and progress go to
// stderr; Ctrl+C stops the run at its next test.
//
// --user-agent replaces the identity of the first attempt of every page fetch.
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
// Exit codes: 0 done, 1 --save could not write its file, 2 bad command line or refused choices,
// 3 pages could not be read (the warning lists them), 4 the storefront answered with a robot
// check, 5 no page held a product, 130 stopped by Ctrl+C. The rows read before any of these are
// printed all the same.

#include "RunCommand.h"

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "CategorySelector.h"
#include "Extractor.h"
#include "FileCommands.h"
#include "FilterEngine.h"
#include "FilterSetFile.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "SelectionChain.h"
#include "StringGrid.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <csignal>
#include <cstdio>

namespace tallyglass {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitRefused = 2;
constexpr int kExitPagesFailed = 3;
constexpr int kExitRobotCheck = 4;
constexpr int kExitNoProducts = 5;
constexpr int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The command line's side of the host: everything the window would show goes to stderr.
class CliHost : public Host
{
public:
    void processEvents() override
    {
        // Ctrl+C arrives as a signal; the run sees it as the stop flag at its next test.
        if (g_interrupted)
            abort = 1;
        QCoreApplication::processEvents();
    }
    void showWarning(const QString &message) override
    {
        writeErr(QStringLiteral("tallyglass-cli: ") + message + u'\n');
    }
    bool askYesNo(const QString &) override { return false; }
    void openUrl(const QString &) override {}
    void setStatusText(const QString &text) override
    {
        if (!text.isEmpty())
            writeErr(text + u'\n');
    }
    void setProgress(int position, int maximum) override
    {
        if (maximum > 0)
            writeErr(QStringLiteral("progress %1/%2\n").arg(position).arg(maximum));
    }
};

int findCaption(const CategorySelector &selector, const QString &caption)
{
    for (int i = 0; i < selector.count(); ++i) {
        if (CategoryItemCaption(selector.item(i)) == caption)
            return i;
    }
    return -1;
}

struct Options
{
    QString site, list, category, sub, link, userAgent;
    bool all = false;
    QList<QStringList> conditions; // column, compare type, value
    QString filterSet;
    QString save;
};

bool parse(const QStringList &args, Options &o)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        auto condition = [&] {
            if (i + 3 >= args.size())
                return false;
            o.conditions.append(args.mid(i + 1, 3));
            i += 3;
            return true;
        };
        bool ok = true;
        if (a == u"--site")
            ok = value(o.site);
        else if (a == u"--list")
            ok = value(o.list);
        else if (a == u"--category")
            ok = value(o.category);
        else if (a == u"--sub")
            ok = value(o.sub);
        else if (a == u"--link")
            ok = value(o.link);
        else if (a == u"--all")
            o.all = true;
        else if (a == u"--user-agent")
            ok = value(o.userAgent);
        else if (a == u"--condition")
            ok = condition();
        else if (a == u"--filter-set")
            ok = value(o.filterSet);
        else if (a == u"--save" && o.save.isNull())
            ok = value(o.save);
        else
            ok = false;
        if (!ok)
            return false;
    }
    // Exactly one way of naming the category; --sub only with --category.
    const int ways = (o.category.isNull() ? 0 : 1) + (o.all ? 1 : 0) + (o.link.isNull() ? 0 : 1);
    return !o.site.isNull() && !o.list.isNull() && ways == 1
           && (o.sub.isNull() || !o.category.isNull());
}

// The condition list of the command line, or a message saying what is wrong with it.
QString buildConditionList(const Options &o, StringGrid &list)
{
    SetFilterGrid(list);
    if (!o.filterSet.isNull()) {
        if (const RecordResult read = LoadFilterSet(o.filterSet, list); !read.ok())
            return read.error;
    }
    for (const QStringList &c : o.conditions) {
        const QString &column = c[0];
        const QString &compare = c[1];
        if (!filterColumnNames().contains(column))
            return QStringLiteral("unknown filter column \"%1\" (one of: %2)")
                .arg(column, filterColumnNames().join(QStringLiteral(", ")));
        const QStringList &types =
            isTextFilterColumn(column) ? textCompareTypes() : numberCompareTypes();
        if (!types.contains(compare))
            return QStringLiteral("no compare type \"%1\" for column \"%2\" (one of: %3)")
                .arg(compare, column, types.join(QStringLiteral(", ")));
        AddConditionRow(list, column, compare, c[2]);
    }
    return QString();
}

} // namespace

int runRunCommand(const QStringList &args)
{
    Options o;
    if (!parse(args, o))
        return -1;

    // The filters are checked before anything is fetched.
    StringGrid conditionList;
    if (const QString error = buildConditionList(o, conditionList); !error.isEmpty()) {
        writeErr(QStringLiteral("tallyglass-cli: ") + error + u'\n');
        return kExitRefused;
    }
    const bool filtered = !o.conditions.isEmpty() || !o.filterSet.isNull();

    // The same selectors and chain as the window, so the links are composed the same way.
    StringListSelector sources, categories, subCategories;
    SelectionChain chain(sources, categories, subCategories);
    RunChoices choices;
    choices.siteIndex = int(StorefrontDomains().indexOf(o.site));
    auto refuse = [](const QString &message) {
        writeErr(QStringLiteral("tallyglass-cli: ") + message + u'\n');
        return kExitRefused;
    };
    if (!o.save.isNull()) {
        if (const QString error = saveTargetError(o.save); !error.isEmpty())
            return refuse(error);
    }
    if (!o.userAgent.isNull() && !isUsableUserAgent(o.userAgent))
        return refuse(QStringLiteral("--user-agent needs one line of printable text"));
    if (choices.siteIndex < 0)
        return refuse(QStringLiteral("unknown site \"%1\" (amazon.com or amazon.co.uk)").arg(o.site));
    chain.siteChanged(choices.siteIndex);
    choices.sourceIndex = findCaption(sources, o.list);
    if (choices.sourceIndex < 0)
        return refuse(QStringLiteral("no list \"%1\" on %2").arg(o.list, o.site));
    chain.sourceChanged(choices.siteIndex, choices.sourceIndex);
    for (int i = 0; i < categories.count(); ++i)
        choices.categoryItems << categories.item(i);
    if (!o.category.isNull()) {
        choices.categoryIndex = findCaption(categories, o.category);
        if (choices.categoryIndex < 0)
            return refuse(QStringLiteral("no category \"%1\" in %2 on %3").arg(o.category, o.list, o.site));
        chain.categoryChanged(choices.siteIndex, choices.categoryIndex);
        if (!o.sub.isNull()) {
            const int sub = findCaption(subCategories, o.sub);
            if (sub < 0)
                return refuse(QStringLiteral("no sub-category \"%1\" in %2").arg(o.sub, o.category));
            choices.subCategoryItem = subCategories.item(sub);
        }
    }
    choices.allCategories = o.all;
    if (!o.link.isNull()) {
        choices.step2Page = 1;
        choices.linkText = o.link;
    }

    tuid = makeTuid(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0,
                    QLocale::system().decimalPoint().front());
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    CliHost host;
    setCurrentHost(&host);
    g_interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    PageReadOptions options;
    options.domain = o.site;
    options.decimalSeparator = QString(QLocale::system().decimalPoint());
    options.fetch.userAgent = o.userAgent.trimmed().toUtf8();
    const RunOutcome outcome = runAnalysis(choices, host, [&](const PageRequest &request) {
        PageOutcome page = ExtractAmazonItems(grid, request, options);
        if (request.category.isEmpty() && !page.category.isEmpty())
            writeErr(QStringLiteral("Category name: ") + page.category + u'\n');
        return page;
    });
    std::signal(SIGINT, SIG_DFL);
    setCurrentHost(nullptr);
    if (!outcome.started())
        return kExitRefused; // the run's own message is out already
    if (filtered)
        SetFilters(grid, conditionList, nullptr, QLocale::system().decimalPoint().front());

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(gridText(grid)) < 0 || !out.flush())
        return refuse(QStringLiteral("could not write the results to standard output"));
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
