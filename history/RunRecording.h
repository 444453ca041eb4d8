#pragma once

// Hands the pages of one analysis run to the run history as the run reads them, and its end.
// It only translates: what the run reports about a page (its address, caption and the rows it
// appended) into what the history stores. The grid and the run are not touched.

#include "Extractor.h"
#include "HistoryTypes.h"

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

    // One page of the run: its address as composed by the run, the caption its rows carry and
    // the rows appended to the grid for it.
    void pageRead(const QString &url, const QString &category, const std::vector<ProductRow> &rows);
    void finish(RunEnd end);

private:
    HistoryService *m_service;
    int m_siteIndex;
    bool m_finished = false;
};

// A product row of the results grid as the history keeps it: the rank as a number, the link
// texts of "Product ID" and "Reviews", the other cells as they are.
StoredRow storedRow(const ProductRow &row);

// Takes a page address composed by the run apart again: the category link and the page number.
// False when the address does not end in the storefront's page part.
bool splitPageUrl(const QString &url, int siteIndex, QString *link, int *page);

} // namespace tallyglass
