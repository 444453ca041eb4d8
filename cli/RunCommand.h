#pragma once

// `tallyglass-cli run`: the analysis run without a window.

#include <QStringList>

namespace tallyglass {

// Runs the command with its arguments (after "run"). Returns the exit code, or -1 when the
// arguments are not a valid command line: what was wrong is on stderr already, the caller adds
// the usage.
int runRunCommand(const QStringList &args);

// The synopsis of `run`'s arguments, and its options one per line, for the help texts.
QString runSynopsis();
QString runOptionsHelp();

} // namespace tallyglass
