// tallyglass-cli: the program's work without a window, one command per invocation.
//
//   tallyglass-cli catalogue   every storefront's lists, main categories and sub-categories,
//                              filled the way the main window's selectors are filled
//   tallyglass-cli run …       the analysis run over real HTTP, the results grid on stdout
//                              (see RunCommand.cpp)
//   tallyglass-cli open …      a project file, with others appended, printed as `run` prints
//                              the grid (see FileCommands.cpp)
//
// Output is UTF-8 text with "\n" line ends on stdout; usage and errors go to stderr. Exit codes:
// 0 done, 1 the output could not be written, 2 bad command line or refused choices; `run` adds
// 3 pages could not be read, 4 a robot check, 5 no products, 130 Ctrl+C (see RunCommand.cpp).

#include "CategoryItem.h"
#include "FileCommands.h"
#include "RunCommand.h"
#include "CategorySelector.h"
#include "SelectionChain.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdio>

using namespace tallyglass;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

void printError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool writeStdout(const QByteArray &bytes)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return false;
    return out.write(bytes) == bytes.size() && out.flush();
}

void appendLine(QString &out, QStringView level, const QString &item)
{
    out.append(level).append(u'\t').append(item).append(u'\n');
}

// Drives the change chain over every storefront, list and main category in selector order and
// prints each selector entry as LEVEL<TAB>ITEM, the item exactly as the selector holds it.
int runCatalogue(const QStringList &args)
{
    if (!args.isEmpty())
        return -1;

    StringListSelector sources;
    StringListSelector categories;
    StringListSelector subCategories;
    SelectionChain chain(sources, categories, subCategories);

    QString out;
    const int siteCount = int(StorefrontDomains().size());
    for (int site = 0; site < siteCount; ++site) {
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

    if (!writeStdout(out.toUtf8())) {
        printError(
            QStringLiteral("tallyglass-cli: could not write the catalogue to standard output.\n"));
        return kExitWriteFailed;
    }
    return kExitOk;
}

// A command returns its exit code, or -1 when its arguments are wrong (usage follows).
struct Command
{
    QStringView name;
    QStringView summary;
    int (*run)(const QStringList &args);
};

constexpr Command kCommands[] = {
    {u"catalogue", u"print every storefront's lists, main categories and sub-categories",
     runCatalogue},
    {u"run", u"--site SITE --list CAPTION (--category CAPTION [--sub CAPTION] | --all | --link URL)"
             u" [--user-agent TEXT] [--save FILE]",
     runRunCommand},
    {u"open", u"FILE.tgp [--append FILE.tgp]... [--save FILE]", runOpenCommand},
};

void printUsage()
{
    QString text = QStringLiteral("usage: tallyglass-cli <command>\n\ncommands:\n");
    for (const Command &command : kCommands) {
        text.append(QStringLiteral("  ")).append(command.name.toString().leftJustified(12));
        text.append(command.summary).append(u'\n');
    }
    printError(text);
}

int dispatch(const QStringList &args)
{
    if (args.isEmpty()) {
        printUsage();
        return kExitUsage;
    }
    for (const Command &command : kCommands) {
        if (args.first() == command.name) {
            const int code = command.run(args.mid(1));
            if (code >= 0)
                return code;
            break;
        }
    }
    printUsage();
    return kExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return dispatch(QCoreApplication::arguments().mid(1));
}
