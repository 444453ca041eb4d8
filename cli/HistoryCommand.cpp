// tallyglass-cli history [--db PATH] runs
// tallyglass-cli history [--db PATH] changes --site SITE --list CAPTION
//                                    (--category CAPTION [--sub CAPTION] | --link URL)
// tallyglass-cli history [--db PATH] product ID
// tallyglass-cli history [--db PATH] prune --before DATE
//
// Reads the run history (by default $XDG_DATA_HOME/tallyglass/history.sqlite) and prints one
// line per record on stdout, fields separated by tabs, with backslash, tab, carriage return and
// line feed inside a field written as \\, \t, \r and \n:
//
//   runs     id, start time, storefront, list, categories, rows, how it ended (done, aborted,
//            errors, or unfinished for a run that never ended), oldest first
//   changes  change (new, up, down, same, gone), rank now, rank before, product ID, title;
//            by rank now, then the products gone by their rank before; a missing rank is an
//            empty field. The newest run of the category against the one before it; with one
//            run every product is new
//   product  start time, storefront, list, category, rank; one line per run and category
//   prune    deletes the runs started before DATE (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], local
//            time unless an offset is given) with their rows, and says how many
//
// Times are local, "YYYY-MM-DD HH:MM:SS". A history that does not exist yet is empty and is
// not created by reading it.
//
// Exit codes: 0 done, 1 the output could not be written, 2 bad command line or unknown
// storefront, list or category, 6 the history database cannot be used (the reason on stderr;
// 3 to 5 are the outcomes of `run`).

#include "HistoryCommand.h"

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "CategorySelector.h"
#include "CliOptions.h"
#include "CliText.h"
#include "HistoryService.h"
#include "HistoryStore.h"
#include "SelectionChain.h"
#include "header.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>

namespace tallyglass {

namespace {

int refuse(const QString &message)
{
    printError(message);
    return kExitRefused;
}

int historyFailed(const HistoryError &error)
{
    printError(error.message);
    return kExitHistoryFailed;
}

int writeLines(const QString &text)
{
    if (writeOut(text))
        return kExitOk;
    printError(QStringLiteral("could not write to standard output."));
    return kExitWriteFailed;
}

const CliOption kDatabaseOption[] = {
    {u"--db", u"PATH", u"another history file (default $XDG_DATA_HOME/tallyglass/history.sqlite)",
     false, CliOption::Kind::FileName},
};

// The sub-commands' options; their help is the sub-commands' lines in historyOptionsHelp.
const CliOption kChangesOptions[] = {
    {u"--site", u"SITE", u""},
    {u"--list", u"CAPTION", u""},
    {u"--category", u"CAPTION", u""},
    {u"--sub", u"CAPTION", u""},
    {u"--link", u"URL", u""},
};

const CliOption kPruneOptions[] = {
    {u"--before", u"DATE", u""},
};

// A wrong command line: says what was wrong; the caller adds the usage.
int wrong(const QString &message)
{
    printError(message);
    return -1;
}


QString line(const QStringList &fields)
{
    return fields.join(u'\t') + u'\n';
}

QString timeText(const QDateTime &utc)
{
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString rankText(const std::optional<int> &rank)
{
    return rank ? QString::number(*rank) : QString();
}

// Opens the history for reading; a missing file is an empty history and stays missing.
enum class Opened { Yes, Missing, Failed };
Opened openForReading(HistoryStore &store, const QString &path)
{
    HistoryStore::Options options;
    options.create = false;
    if (store.open(path, options))
        return Opened::Yes;
    return store.error() ? Opened::Failed : Opened::Missing;
}

int runsCommand(HistoryStore &store, const QString &path, const QStringList &args)
{
    CliArguments given;
    if (const QString error = parseCliOptions(args, {}, given); !error.isEmpty())
        return wrong(error);
    const Opened opened = openForReading(store, path);
    if (opened == Opened::Failed)
        return historyFailed(store.error());
    QString out;
    if (opened == Opened::Yes) {
        const auto runs = store.runs();
        if (!runs)
            return historyFailed(store.error());
        for (const RunSummary &r : *runs) {
            out += line({QString::number(r.id), timeText(r.started), escapeField(r.site), escapeField(r.list),
                         QString::number(r.categories), QString::number(r.rows),
                         r.end ? runEndWord(*r.end) : QStringLiteral("unfinished")});
        }
    }
    return writeLines(out);
}

int changesCommand(HistoryStore &store, const QString &path, const QStringList &args)
{
    CliArguments given;
    if (const QString error = parseCliOptions(args, kChangesOptions, given); !error.isEmpty())
        return wrong(error);
    const QString site = given.value(u"--site");
    const QString list = given.value(u"--list");
    const QString category = given.value(u"--category");
    const QString sub = given.value(u"--sub");
    const QString link = given.value(u"--link");
    if (site.isNull())
        return wrong(QStringLiteral("--site is missing"));
    if (list.isNull())
        return wrong(QStringLiteral("--list is missing"));
    if (category.isNull() == link.isNull())
        return wrong(QStringLiteral("name the category with either --category or --link"));
    if (!sub.isNull() && category.isNull())
        return wrong(QStringLiteral("--sub goes with --category"));

    // The category's link as a run composes it: through the catalogue, or the pasted link
    // trimmed.
    StringListSelector sources, mains, subs;
    SelectionChain chain(sources, mains, subs);
    const int siteIndex = int(StorefrontDomains().indexOf(site));
    if (siteIndex < 0)
        return refuse(QStringLiteral("unknown site \"%1\" (amazon.com or amazon.co.uk)").arg(site));
    chain.siteChanged(siteIndex);
    const int listIndex = findCaption(sources, list);
    if (listIndex < 0)
        return refuse(QStringLiteral("no list \"%1\" on %2").arg(list, site));
    CategoryKey key{site, list, QString()};
    if (!category.isNull()) {
        chain.sourceChanged(siteIndex, listIndex);
        const int main = findCaption(mains, category);
        if (main < 0)
            return refuse(QStringLiteral("no category \"%1\" in %2 on %3").arg(category, list, site));
        QString item = mains.item(main);
        if (!sub.isNull()) {
            chain.categoryChanged(siteIndex, main);
            const int s = findCaption(subs, sub);
            if (s < 0)
                return refuse(QStringLiteral("no sub-category \"%1\" in %2").arg(sub, category));
            item = subs.item(s);
        }
        key.link = CategoryItemLink(item);
    } else {
        key.link = trimBlanks(link).toString();
        if (key.link.isEmpty())
            return refuse(QStringLiteral("the category link is empty"));
    }

    const Opened opened = openForReading(store, path);
    if (opened == Opened::Failed)
        return historyFailed(store.error());
    CategoryChanges result;
    if (opened == Opened::Yes) {
        auto changes = store.changes(key);
        if (!changes)
            return historyFailed(store.error());
        result = std::move(*changes);
    }
    if (!result.now)
        printError(QStringLiteral("no recorded run holds this category"));
    QString out;
    for (const ProductChange &c : result.changes) {
        out += line({changeWord(c.kind), rankText(c.rankNow), rankText(c.rankBefore),
                     escapeField(c.productId), escapeField(c.title)});
    }
    return writeLines(out);
}

int productCommand(HistoryStore &store, const QString &path, const QStringList &args)
{
    CliArguments given;
    if (const QString error = parseCliOptions(args, {}, given, 1); !error.isEmpty())
        return wrong(error);
    if (given.positionals.isEmpty())
        return wrong(QStringLiteral("history product takes one product ID"));
    const Opened opened = openForReading(store, path);
    if (opened == Opened::Failed)
        return historyFailed(store.error());
    QString out;
    if (opened == Opened::Yes) {
        const auto appearances = store.productHistory(given.positionals.first());
        if (!appearances)
            return historyFailed(store.error());
        for (const ProductAppearance &a : *appearances) {
            out += line({timeText(a.started), escapeField(a.site), escapeField(a.list), escapeField(a.category),
                         QString::number(a.rank)});
        }
    }
    return writeLines(out);
}

// YYYY-MM-DD (midnight) or YYYY-MM-DDTHH:MM[:SS], local time unless an offset or Z is given.
QDateTime parseDate(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    if (iso.size() == 10) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    if (iso.size() < 16 || iso[10] != u'T')
        return {};
    return QDateTime::fromString(iso, Qt::ISODate);
}

int pruneCommand(HistoryStore &store, const QString &path, const QStringList &args)
{
    CliArguments given;
    if (const QString error = parseCliOptions(args, kPruneOptions, given); !error.isEmpty())
        return wrong(error);
    if (!given.has(u"--before"))
        return wrong(QStringLiteral("history prune takes --before DATE"));
    const QString date = given.value(u"--before");
    const QDateTime before = parseDate(date);
    if (!before.isValid())
        return refuse(QStringLiteral("\"%1\" is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)")
                          .arg(date));
    const Opened opened = openForReading(store, path);
    if (opened == Opened::Failed)
        return historyFailed(store.error());
    int deleted = 0;
    if (opened == Opened::Yes) {
        const auto count = store.prune(before);
        if (!count)
            return historyFailed(store.error());
        deleted = *count;
    }
    return writeLines((deleted == 1 ? QStringLiteral("Deleted %1 run.\n")
                                  : QStringLiteral("Deleted %1 runs.\n"))
                        .arg(deleted));
}

} // namespace

int runHistoryCommand(const QStringList &arguments)
{
    // --db PATH may stand anywhere: it is taken out first, the sub-command is the first
    // argument left, and the rest are its own.
    QStringList args;
    QStringList db;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--db") {
            db << arguments.mid(i, 2);
            ++i;
        } else {
            args << arguments[i];
        }
    }
    CliArguments given;
    if (const QString error = parseCliOptions(db, kDatabaseOption, given); !error.isEmpty())
        return wrong(error);
    QString path = given.value(u"--db");
    if (path.isNull())
        path = HistoryStore::defaultPath();
    if (args.isEmpty())
        return wrong(QStringLiteral("history needs runs, changes, product or prune"));

    HistoryStore store;
    const QString command = args.takeFirst();
    if (command == u"runs")
        return runsCommand(store, path, args);
    if (command == u"changes")
        return changesCommand(store, path, args);
    if (command == u"product")
        return productCommand(store, path, args);
    if (command == u"prune")
        return pruneCommand(store, path, args);
    return wrong(QStringLiteral("unknown history command \"%1\"").arg(command));
}

QString historySynopsis()
{
    return QStringLiteral("[--db PATH] (runs | product ID | prune --before DATE\n"
                          "           | changes --site SITE --list CAPTION\n"
                          "             (--category CAPTION [--sub CAPTION] | --link URL))");
}

QString historyOptionsHelp()
{
    static const char16_t *const lines[][2] = {
        {u"runs", u"one line per run: id, time, storefront, list, categories, rows, and\n"
                  u"done, aborted, errors or unfinished"},
        {u"changes", u"the newest run of a category against the one before: change (new, up,\n"
                     u"down, same, gone), rank now, rank before, product ID, title"},
        {u"product ID", u"one line per run and category: time, storefront, list, category, rank"},
        {u"prune --before DATE", u"delete the runs started before DATE (YYYY-MM-DD[THH:MM[:SS]])"},
        {u"--db PATH", u"another history file (default $XDG_DATA_HOME/tallyglass/history.sqlite)"},
    };
    QString out;
    for (const auto &line : lines) {
        QString help = QString::fromUtf16(line[1]);
        help.replace(u'\n', QStringLiteral("\n") + QString(24, u' '));
        out += QStringLiteral("  ") + QString::fromUtf16(line[0]).leftJustified(22) + help + u'\n';
    }
    return out;
}

} // namespace tallyglass
