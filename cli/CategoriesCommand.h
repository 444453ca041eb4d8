#pragma once

// `tallyglass-cli categories`: the sub-categories a category page's tree names.

#include "SelectionChain.h"

#include <QStringList>

namespace tallyglass {

// Runs the command with its arguments (after "categories"). Returns the exit code, or -1 when
// the arguments are not a valid command line (said on stderr; the caller adds the usage).
int runCategoriesCommand(const QStringList &args);

QString categoriesSynopsis();
QString categoriesOptionsHelp();

// The tree reader of the command line's selection chain: fetches the page and reads its tree;
// a page that cannot be read or has no tree is told on stderr and gives no value.
SelectionChain::TreeReader cliTreeReader();

} // namespace tallyglass
