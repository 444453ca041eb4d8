#pragma once

// Hands the pages of one analysis run to the run history as the run reads them, and its end.
// It only translates: what the run reports about a page (its address, caption and the rows it
// appended) and how the run ended into what the history stores. The grid and the run are not
// touched.

#include "AnalysisRun.h"
#include "HistoryTypes.h"
#include "PageOutcome.h"

#include <QString>

#include <vector>

namespace tallyglass {

class HistoryService;

class RunRecording
{
public:
    // `service` null: the history is off and nothing is recorded. `site` is the storefront's
    // domain name, `list` the list's caption, `siteIndex` the storefront (it decides how page
    // numbers were added to the category link).
    RunRecording(HistoryService *service, const QString &site, const QString &list, int siteIndex);
    // Finishing is part of the run: a recording left unfinished ends as "aborted".
    ~RunRecording();
    RunRecording(const RunRecording &) = delete;
    RunRecording &operator=(const RunRecording &) = delete;

    // One page of the run, as asked and as read: the rows it appended to the grid, under the
    // caption they carry. A page that failed is kept as a page without rows.
    void pageRead(const PageRequest &request, const PageOutcome &page);
    // The run's end as the run tells it; a refused run has recorded nothing and ends nothing.
    void finish(const RunOutcome &outcome);
    void finish(RunEnd end);

private:
    HistoryService *m_service;
    int m_siteIndex;
    bool m_finished = false;
};

// How a run that started ended, in the history's words: none for a refused run.
std::optional<RunEnd> runEndOf(RunStatus status);

// A product row of the results grid as the history keeps it: the rank as a number, the link
// texts of "Product ID" and "Reviews", the other cells as they are.
StoredRow storedRow(const ProductRow &row);

// Takes a page address composed by the run apart again: the category link and the page number.
// False when the address does not end in the storefront's page part.
bool splitPageUrl(const QString &url, int siteIndex, QString *link, int *page);

} // namespace tallyglass
