#pragma once

// `tallyglass-cli history`: the recorded runs, the changes of a category and a product's ranks.

#include <QString>
#include <QStringList>

namespace tallyglass {

// Runs the command with its arguments (after "history"). Returns the exit code, or -1 when the
// arguments are not a valid command line: what was wrong is on stderr already, the caller adds
// the usage.
int runHistoryCommand(const QStringList &args);

// The synopsis of `history`'s arguments, and its sub-commands and options one per line, for the
// help texts.
QString historySynopsis();
QString historyOptionsHelp();

} // namespace tallyglass
