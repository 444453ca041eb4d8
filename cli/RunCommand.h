#pragma once

// `tallyglass-cli run`: the analysis run without a window.

#include <QStringList>

namespace tallyglass {

// Runs the command with its arguments (after "run"). Returns the exit code, or -1 when the
// arguments are not a valid command line (the caller prints the usage).
int runRunCommand(const QStringList &args);

} // namespace tallyglass
