// tallyglass-cli: the program's work without a window, one command per invocation.
//
//   tallyglass-cli catalogue   the built-in catalogue: the US and UK storefronts' lists, main
//                              categories and sub-categories, filled the way the main window's
//                              selectors are filled
//   tallyglass-cli storefronts every storefront: host, country and lists
//   tallyglass-cli categories … the sub-categories a category page's tree names, read from the
//                              page (see CategoriesCommand.cpp)
//   tallyglass-cli run …       the analysis run over real HTTP, the results grid on stdout
//                              (see RunCommand.cpp)
//   tallyglass-cli open …      a project file, with others appended, printed as `run` prints
//                              the grid (see FileCommands.cpp)
//   tallyglass-cli history …   the recorded runs, what changed, a product's ranks
//                              (see HistoryCommand.cpp)
//   tallyglass-cli --help, --version
//
// Output is UTF-8 text with "\n" line ends on stdout; help and the version go to stdout too,
// errors and usage after an error to stderr. Exit codes: see kExitCodes.

#include "CategoriesCommand.h"
#include "CategoryItem.h"
#include "CategorySelector.h"
#include "CliText.h"
#include "FileCommands.h"
#include "HistoryCommand.h"
#include "RunCommand.h"
#include "SelectionChain.h"
#include "Storefronts.h"

#include <QCoreApplication>
#ifdef TALLYGLASS_CLI_BROWSER
#include "WebEngineSanitizerOptions.h"

#include <QApplication>
#include <cstring>
#endif
#include <QString>
#include <QStringList>
#include <QStringView>

using namespace tallyglass;

namespace {

// Every exit code of every command, for the help text.
constexpr struct
{
    int code;
    const char16_t *meaning;
} kExitCodes[] = {
    {kExitOk, u"done: every page was read"},
    {kExitWriteFailed, u"the output could not be written (standard output, or the file of --save)"},
    {kExitRefused, u"bad command line or refused choices (the message says which; nothing was fetched)"},
    {kExitPagesFailed, u"pages could not be read, or not fully (an error status, no answer, no\n"
        u"connection, products without details); stderr names them"},
    {kExitRobotCheck, u"the storefront answered with a robot check; the run stopped there"},
    {kExitNoProducts, u"no page held a product (a page layout this version does not read?)"},
    {kExitHistoryFailed, u"history: the run history's file cannot be used (stderr says why)"},
    {kExitInterrupted, u"stopped by Ctrl+C"},
};

QString programVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TALLYGLASS_VERSION_MAJOR)
        .arg(TALLYGLASS_VERSION_MINOR)
        .arg(TALLYGLASS_VERSION_PATCH)
        .arg(TALLYGLASS_VERSION_TWEAK);
}

void appendLine(QString &out, QStringView level, const QString &item)
{
    out.append(level).append(u'\t').append(item).append(u'\n');
}

// Drives the change chain over every storefront, list and main category in selector order and
// prints each selector entry as LEVEL<TAB>ITEM, the item exactly as the selector holds it.
int runCatalogue(const QStringList &args)
{
    if (!args.isEmpty()) {
        printError(QStringLiteral("catalogue takes no arguments"));
        return -1;
    }

    StringListSelector sources;
    StringListSelector categories;
    StringListSelector subCategories;
    SelectionChain chain(sources, categories, subCategories);

    QString out;
    const int siteCount = int(StorefrontDomains().size());
    for (int site = 0; site < siteCount; ++site) {
        // Today's other storefronts have no built-in categories: `storefronts` lists them.
        if (!hasBuiltInCatalogue(site))
            continue;
        chain.siteChanged(site);
        for (int list = 0; list < sources.count(); ++list) {
            appendLine(out, u"list", sources.item(list));
            chain.sourceChanged(site, list);
            for (int main = 0; main < categories.count(); ++main) {
                appendLine(out, u"main", categories.item(main));
                chain.categoryChanged(site, main);
                for (int sub = 0; sub < subCategories.count(); ++sub)
                    appendLine(out, u"sub", subCategories.item(sub));
            }
        }
    }

    if (!writeOut(out)) {
        printError(QStringLiteral("could not write the catalogue to standard output."));
        return kExitWriteFailed;
    }
    return kExitOk;
}

// One line per storefront: HOST<TAB>COUNTRY<TAB>LIST, LIST, …
int runStorefronts(const QStringList &args)
{
    if (!args.isEmpty()) {
        printError(QStringLiteral("storefronts takes no arguments"));
        return -1;
    }
    StringListSelector sources, categories, subCategories;
    SelectionChain chain(sources, categories, subCategories);
    QString out;
    const auto sites = storefronts();
    for (int site = 0; site < int(sites.size()); ++site) {
        chain.siteChanged(site);
        out += QString::fromUtf16(sites[site].host) + u'\t' + QString::fromUtf16(sites[site].country)
               + u'\t' + captionsOf(sources).join(QStringLiteral(", ")) + u'\n';
    }
    if (!writeOut(out)) {
        printError(QStringLiteral("could not write the storefronts to standard output."));
        return kExitWriteFailed;
    }
    return kExitOk;
}

// A command returns its exit code, or -1 when its arguments are wrong (it has said what was
// wrong; the usage follows).
struct Command
{
    const char16_t *name;
    QString (*synopsis)();
    const char16_t *summary;
    QString (*optionsHelp)();
    int (*run)(const QStringList &args);
};

const Command kCommands[] = {
    {u"catalogue", [] { return QString(); },
     u"print the US and UK storefronts' built-in lists, main categories and\n"
     u"sub-categories, one LEVEL<TAB>ITEM a line",
     [] { return QString(); }, runCatalogue},
    {u"storefronts", [] { return QString(); },
     u"print every storefront, one HOST<TAB>COUNTRY<TAB>LISTS a line",
     [] { return QString(); }, runStorefronts},
    {u"categories", categoriesSynopsis,
     u"read a category page and print the sub-categories its category tree\n"
     u"names, one NAME<TAB>LINK line each in page order",
     categoriesOptionsHelp, runCategoriesCommand},

    {u"run", runSynopsis,
     u"read the five pages of a list for one or all categories and print the\n"
     u"results grid: one product a line, cells separated by tabs (\\\\, \\t, \\r, \\n\n"
     u"inside a cell); status and progress go to stderr; Ctrl+C stops the run",
     runOptionsHelp, runRunCommand},
    {u"open", openSynopsis,
     u"load a project file (.tgp), append others to it in order and print the\n"
     u"table as `run` does; --save also writes it as a project file, CSV or text",
     openOptionsHelp, runOpenCommand},
    {u"history", historySynopsis,
     u"the recorded runs, the changes of a category since its run before, a\n"
     u"product's ranks, or deleting old runs; tab-separated lines on stdout",
     historyOptionsHelp, runHistoryCommand},
};

QString usageLines()
{
    QString text;
    for (const Command &c : kCommands) {
        text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       "));
        text += QStringLiteral("tallyglass-cli ") + QString::fromUtf16(c.name);
        if (const QString synopsis = c.synopsis(); !synopsis.isEmpty())
            text += u' ' + synopsis;
        text += u'\n';
    }
    text += QStringLiteral("       tallyglass-cli --help | --version\n");
    return text;
}

QString storefrontsHelp()
{
    StringListSelector sources, categories, subCategories;
    SelectionChain chain(sources, categories, subCategories);
    QString text;
    const QStringList sites = StorefrontDomains();
    for (int site = 0; site < sites.size(); ++site) {
        chain.siteChanged(site);
        text += QStringLiteral("  ") + sites[site].leftJustified(14)
                + captionsOf(sources).join(QStringLiteral(", "))
                + u'\n';
    }
    return text;
}

QString helpText()
{
    QString text = usageLines();
    text += QStringLiteral("\nReads the public Top 100 list pages of Amazon's storefronts and prints "
                           "every listed product\nas one row.\n\ncommands:\n");
    for (const Command &c : kCommands) {
        QString summary = QString::fromUtf16(c.summary);
        summary.replace(u'\n', QStringLiteral("\n") + QString(14, u' '));
        text += QStringLiteral("  ") + QString::fromUtf16(c.name).leftJustified(12) + summary + u'\n';
    }
    for (const Command &c : kCommands) {
        if (const QString options = c.optionsHelp(); !options.isEmpty())
            text += u'\n' + QString::fromUtf16(c.name) + QStringLiteral(" options:\n") + options;
    }
    text += QStringLiteral("\nstorefronts and their lists (captions as in `tallyglass-cli storefronts`):\n")
            + storefrontsHelp();
    text += QStringLiteral("\nexit codes:\n");
    for (const auto &e : kExitCodes) {
        QString meaning = QString::fromUtf16(e.meaning);
        meaning.replace(u'\n', QStringLiteral("\n") + QString(7, u' '));
        text += QStringLiteral("  %1  ").arg(e.code, 3) + meaning + u'\n';
    }
    text += QStringLiteral("The rows read are printed whatever the exit code.\n");
    text += QStringLiteral("\nThe proxy settings http_proxy, https_proxy and no_proxy are honoured.\n");
    return text;
}

bool isHelp(const QString &arg)
{
    return arg == u"--help" || arg == u"-h" || arg == u"help";
}

int usageError(const QString &message)
{
    if (!message.isEmpty())
        printError(message);
    writeErr(usageLines() + QStringLiteral("Try 'tallyglass-cli --help' for more.\n"));
    return kExitRefused;
}

int dispatch(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("a command is missing"));
    const QString &first = args.first();
    if (isHelp(first))
        return writeOut(helpText()) ? kExitOk : kExitWriteFailed;
    if (first == u"--version")
        return writeOut(QStringLiteral("tallyglass-cli ") + programVersion() + u'\n') ? kExitOk
                                                                                     : kExitWriteFailed;
    for (const Command &command : kCommands) {
        if (first != QStringView(command.name))
            continue;
        // Help for one command is the whole help: it is short, and the exit codes and
        // storefronts belong to every command.
        if (args.mid(1).contains(QStringLiteral("--help")) || (args.size() == 2 && isHelp(args[1])))
            return writeOut(helpText()) ? kExitOk : kExitWriteFailed;
        const int code = command.run(args.mid(1));
        return code >= 0 ? code : usageError(QString());
    }
    return usageError(QStringLiteral("unknown command \"%1\"").arg(first));
}

} // namespace

#ifdef TALLYGLASS_CLI_BROWSER
namespace {

// A run may read pages in the browser engine, which needs a widgets application; every other
// command, and a run with --no-browser, does without its start-up.
bool mayUseBrowser(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "run") != 0)
        return false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-browser") == 0 || std::strcmp(argv[i], "--help") == 0
            || std::strcmp(argv[i], "-h") == 0)
            return false;
    }
    return true;
}

// The widgets application's start-up complains on machines without a desktop session (no
// XDG_RUNTIME_DIR); that is no news to a command-line user, whose stderr carries the run's own
// messages. Everything else goes where it always goes.
QtMessageHandler g_previousHandler = nullptr;

void quietStartup(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(u"QStandardPaths: "))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace
#endif

int main(int argc, char **argv)
{
#ifdef TALLYGLASS_CLI_BROWSER
    if (mayUseBrowser(argc, argv)) {
        // The command line shows no window, with or without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        g_previousHandler = qInstallMessageHandler(quietStartup);
        QApplication app(argc, argv);
        qInstallMessageHandler(g_previousHandler);
        return dispatch(QCoreApplication::arguments().mid(1));
    }
#endif
    QCoreApplication app(argc, argv);
    return dispatch(QCoreApplication::arguments().mid(1));
}
