#pragma once

// What tallyglass-cli does with files: the grid as printed on stdout, `run … --save FILE`, and
// `tallyglass-cli open FILE.tgp [--append FILE.tgp]… [--save FILE]`.

#include "StringGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tallyglass {

// The grid as `run` and `open` print it: the header row, then every data row present (none for
// a table without products), the cells separated by tabs, with backslash, tab, carriage return
// and line feed inside a cell written as \\, \t, \r and \n; "\n" after every row; UTF-8.
QByteArray gridText(const StringGrid &grid);

// What `run` and `open` print, chosen by --format: "grid" (gridText, the default), "csv" (the
// CSV export's lines exactly) or "json" (exportJson). Empty for any other name.
QByteArray formattedOutput(const StringGrid &grid, const QString &format);
bool isOutputFormat(const QString &format);

// The message for a --save file whose extension names no kind of file (.tgp project file,
// .csv or .txt export, in any letter case), or an empty text when it names one.
QString saveTargetError(const QString &path);

// Writes the grid's rows present to `path` as the file its extension names. False, with the
// message on stderr, when the file could not be written.
bool saveGridAs(const StringGrid &grid, const QString &path);

// The synopsis of `open`'s arguments, and its options one per line, for the help texts.
QString openSynopsis();
QString openOptionsHelp();

// `open` with its arguments (after "open"). Returns the exit code, or -1 when the arguments are
// not a valid command line (the caller prints the usage).
int runOpenCommand(const QStringList &args);

} // namespace tallyglass
