// tallyglass-cli open FILE.tgp [--append FILE.tgp]... [--save FILE]
//
// Loads the project file into an empty table as "Load project file" does, appends each --append
// file in order as "Append project file" does, prints the table on stdout exactly as `run`
// prints it, and with --save writes it to FILE as a project file, CSV or text by FILE's
// extension.
//
// Exit codes: 0 done; 1 the table could not be printed or saved; 2 bad command line, a --save
// extension that names no kind of file (checked before anything is read), or a file that could
// not be read (its message on stderr; nothing is printed and nothing saved).

#include "FileCommands.h"

#include "CliText.h"
#include "ProductTable.h"
#include "ProjectFiles.h"
#include "RecordFile.h"
#include "TextExport.h"


namespace tallyglass {

namespace {


struct OpenOptions
{
    QString file;
    QStringList appends;
    QString save;
    QString format;
};

bool parseOpen(const QStringList &args, OpenOptions &o)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--append" || a == u"--save" || a == u"--format") {
            if (i + 1 >= args.size())
                return false;
            const QString &value = args[++i];
            if (a == u"--append") {
                o.appends << value;
            } else if (a == u"--format") {
                if (!o.format.isNull() || !isOutputFormat(value))
                    return false;
                o.format = value;
            } else {
                if (!o.save.isNull())
                    return false;
                o.save = value;
            }
        } else if (o.file.isNull() && !a.startsWith(u'-')) {
            o.file = a;
        } else {
            return false;
        }
    }
    return !o.file.isNull();
}

} // namespace

QByteArray gridText(const StringGrid &grid)
{
    // A grid without products keeps one blank row for the first of them; that row is no data
    // and must not reach a script as an empty product.
    const int rows = ProductTable::holdsData(grid) ? grid.rowCount() : 1;
    QString out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < grid.colCount(); ++c) {
            if (c > 0)
                out += u'\t';
            out += escapeField(grid.cell(c, r));
        }
        out += u'\n';
    }
    return out.toUtf8();
}

bool isOutputFormat(const QString &format)
{
    return format == u"grid" || format == u"csv" || format == u"json";
}

QByteArray formattedOutput(const StringGrid &grid, const QString &format)
{
    if (format.isEmpty() || format == u"grid")
        return gridText(grid);
    if (format == u"csv")
        return exportText(grid);
    if (format == u"json")
        return exportJson(grid);
    return {};
}

QString formatOptionHelp()
{
    return QStringLiteral("  --format grid|csv|json\n"
                          "                      what is printed: the results grid (the default), the CSV\n"
                          "                      export's lines, or one JSON array of objects with the\n"
                          "                      export's fields (numbers as numbers, NA as null)\n");
}

QString saveTargetError(const QString &path)
{
    if (!fileTypeOf(path).isEmpty())
        return QString();
    return QStringLiteral("cannot save to \"%1\": the name must end in .tgp (project file), "
                          ".csv or .txt")
        .arg(path);
}

bool saveGridAs(const StringGrid &grid, const QString &path)
{
    const RecordResult result = writeGridFile(grid, path, fileTypeOf(path));
    if (!result.ok())
        printError(result.error);
    return result.ok();
}

QString openSynopsis()
{
    return QStringLiteral("FILE.tgp [--append FILE.tgp]… [--save FILE] [--format grid|csv|json]");
}

QString openOptionsHelp()
{
    return QStringLiteral("  --append FILE.tgp   add the rows of another project file after the last (repeatable)\n"
                          "  --save FILE         also write the table to FILE: .tgp project file, .csv or .txt\n")
           + formatOptionHelp();
}

int runOpenCommand(const QStringList &args)
{
    OpenOptions o;
    if (!parseOpen(args, o)) {
        printError(QStringLiteral("open needs one project file, then any --append FILE, at most "
                                  "one --save FILE and at most one --format grid|csv|json"));
        return -1;
    }
    if (!o.save.isNull()) {
        if (const QString error = saveTargetError(o.save); !error.isEmpty()) {
            printError(error);
            return kExitRefused;
        }
    }

    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    RecordResult result = loadRecordFile(o.file, grid);
    StringGrid scratch;
    for (qsizetype i = 0; result.ok() && i < o.appends.size(); ++i)
        result = appendRecordFile(o.appends[i], grid, scratch);
    if (!result.ok()) {
        printError(result.error);
        return kExitRefused;
    }

    const bool printed = writeOutBytes(formattedOutput(grid, o.format));
    if (!printed)
        printError(QStringLiteral("could not write the table to standard output"));
    const bool saved = o.save.isNull() || saveGridAs(grid, o.save);
    return printed && saved ? kExitOk : kExitWriteFailed;
}

} // namespace tallyglass
