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

#include "CliOptions.h"
#include "CliText.h"
#include "ProductTable.h"
#include "ProjectFiles.h"
#include "RecordFile.h"
#include "TextExport.h"

namespace tallyglass {

namespace {

const CliOption kOpenOptions[] = {
    {u"--append", u"FILE.tgp", u"add the rows of another project file after the last (repeatable)",
     true},
    {u"--save", u"FILE", u"also write the table to FILE: .tgp project file, .csv or .txt"},
    {u"--format", u"grid|csv|json", u"what is printed: the table as `run` prints it (the default), the "
     u"CSV export's lines, or one JSON array of objects with the export's fields"},
};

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
    return cliOptionsHelp(kOpenOptions);
}

int runOpenCommand(const QStringList &args)
{
    CliArguments o;
    QString wrong = parseCliOptions(args, kOpenOptions, o, 1);
    if (wrong.isEmpty() && o.positionals.isEmpty())
        wrong = QStringLiteral("open needs a project file (FILE.tgp)");
    if (!wrong.isEmpty()) {
        printError(wrong);
        return -1;
    }
    const QString file = o.positionals.first();
    QStringList appends;
    for (const QStringList &values : o.values(u"--append"))
        appends << values.first();
    const QString save = o.value(u"--save");
    const QString format = o.value(u"--format");
    if (!format.isNull() && !isOutputFormat(format)) {
        printError(QStringLiteral("--format must be grid, csv or json, not \"%1\"").arg(format));
        return -1;
    }
    if (!save.isNull()) {
        if (const QString error = saveTargetError(save); !error.isEmpty()) {
            printError(error);
            return kExitRefused;
        }
    }

    StringGrid grid;
    ProductTable(grid).SetDataGrid(GridReset::Full, 768);
    RecordResult result = readProjectFile(file, grid);
    StringGrid scratch;
    for (qsizetype i = 0; result.ok() && i < appends.size(); ++i)
        result = appendProjectFile(appends[i], grid, scratch);
    if (!result.ok()) {
        printError(result.error);
        return kExitRefused;
    }

    const bool printed = writeOutBytes(formattedOutput(grid, format));
    if (!printed)
        printError(QStringLiteral("could not write the table to standard output"));
    const bool saved = save.isNull() || saveGridAs(grid, save);
    return printed && saved ? kExitOk : kExitWriteFailed;
}

} // namespace tallyglass
