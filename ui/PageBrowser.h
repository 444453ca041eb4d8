#pragma once

// Reading a list page in the browser engine, for the ranks its continuation did not complete:
// the page's own script gets the rest of the cards as it does for a visitor who scrolls.

#include "fetch.h"

#include <QString>

namespace tallyglass {

// Loads `url` offscreen in the engine module with the identity, language and cookies of
// `settings` (a session's cookies go along), scrolls it to its end until no card is added (at
// most 15 s) and gives the document. Without the module the failure says so.
BrowserPage readPageInBrowser(const QString &url, const FetchSettings &settings);

} // namespace tallyglass
