#pragma once

// The analysis run behind Start: checks the user's choices, works out the category pages to
// read (five per category) and hands each page to a reader, keeping the host informed with
// status texts and progress. It never clears the results: each run's rows come after the last.

#include "Host.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tallyglass {

// What the run reads off the window (or the command line).
struct RunChoices
{
    int siteIndex = -1;          // storefront: 0 US, 1 UK, -1 none
    int sourceIndex = -1;        // the chosen list, -1 none
    int step2Page = 0;           // 0 "Quick Select", anything else "Manual Select"
    QStringList categoryItems;   // every entry of the main-category selector
    int categoryIndex = -1;      // selected main category, -1 none
    QString subCategoryItem;     // the selected sub-category entry; empty with none selected
    bool allCategories = false;  // "Search all main categories"
    QString linkText;            // the category link field
};

enum class RunMode { ManualLink, AllCategories, SingleCategory };

// Reads one list page: fetches `url`, appends its products under `category` (empty: derive
// the caption from the page).
using PageReader = std::function<void(const QString &url, const QString &category)>;

// The message of the first check that fails, or an empty text when the run may start.
QString validateRun(const RunChoices &choices);

// The link typed on the manual page as the run uses it: trimmed, and only while that page is
// the active one.
QString manualLink(const RunChoices &choices);

RunMode runMode(const RunChoices &choices);

// The address of page `page` of a category link: "&pg=" on the US storefront, "?pg=" on any
// other, then the number. The link is used as it is.
QString composePageUrl(const QString &link, int siteIndex, int page);

// Validates, then runs: on a validation failure the host shows the message and nothing else
// happens (returns false). Otherwise the host is put in the running state, `abort` is reset,
// the pages are read, and the host is put back to idle with "Done" on every way out.
bool runAnalysis(const RunChoices &choices, Host &host, const PageReader &readPage);

} // namespace tallyglass
