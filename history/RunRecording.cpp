#include "RunRecording.h"

#include "AnalysisRun.h"
#include "HistoryService.h"
#include "header.h"

#include <QDateTime>

namespace tallyglass {

RunRecording::RunRecording(HistoryService *service, const QString &site, const QString &list,
                           int siteIndex)
    : m_service(service), m_siteIndex(siteIndex)
{
    if (m_service)
        m_service->startRun({QDateTime::currentDateTimeUtc(), site, list});
}

RunRecording::~RunRecording()
{
    // An error thrown out of the run leaves it here: whatever was read is kept, as aborted.
    if (!m_finished)
        finish(RunEnd::Aborted);
}

void RunRecording::pageRead(const PageRequest &request, const PageOutcome &read)
{
    if (!m_service || m_finished)
        return;
    PageRecord page;
    int number = 0;
    // The run composes every page address from the category link; that link is the key.
    if (!splitPageUrl(request.url, m_siteIndex, &page.categoryLink, &number))
        page.categoryLink = request.url;
    page.page = request.page;
    page.categoryCaption = read.category;
    page.rows.reserve(read.appended.size());
    for (const ProductRow &row : read.appended)
        page.rows.push_back(storedRow(row));
    m_service->recordPage(page);
}

std::optional<RunEnd> runEndOf(RunStatus status)
{
    switch (status) {
    case RunStatus::Done: return RunEnd::Done;
    case RunStatus::Aborted: return RunEnd::Aborted;
    case RunStatus::DoneWithErrors: return RunEnd::WithErrors;
    case RunStatus::Refused: break;
    }
    return std::nullopt;
}

void RunRecording::finish(const RunOutcome &outcome)
{
    // A refused run read no page: there is nothing to end, only the recording to close.
    finish(runEndOf(outcome.status).value_or(RunEnd::Aborted));
}

void RunRecording::finish(RunEnd end)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_service)
        m_service->finishRun(end, QDateTime::currentDateTimeUtc());
}

namespace {

// The text of a link cell as the grid composes it: between `opening` (its first occurrence
// after "<a href=") and the closing "</a>". A cell of any other form is kept whole.
QString linkText(const QString &cell, QStringView opening, bool lastOpening)
{
    const QStringView close = u"</a>";
    if (!cell.startsWith(u"<a href=") || !cell.endsWith(close))
        return cell;
    const qsizetype at = lastOpening ? cell.lastIndexOf(opening, cell.size() - close.size())
                                     : cell.indexOf(opening);
    if (at < 0)
        return cell;
    const qsizetype from = at + opening.size();
    return cell.mid(from, cell.size() - close.size() - from);
}

} // namespace

StoredRow storedRow(const ProductRow &row)
{
    StoredRow r;
    r.rank = row[product::Rank].toInt();
    // The product ID holds no "/" (it is cut at one), so the first "/?\">" ends the link part;
    // the review count is digits, so the last "\">" starts it.
    r.productId = linkText(row[product::ProductId], u"/?\">", false);
    r.title = row[product::Title];
    r.days = row[product::Top100];
    r.listPrice = row[product::ListPrice];
    r.salePrice = row[product::SalePrice];
    r.savings = row[product::Savings];
    r.savingsPercent = row[product::SavingsPercent];
    r.comm = row[product::Comm];
    r.rating = row[product::Rating];
    r.reviews = linkText(row[product::Reviews], u"\">", true);
    return r;
}

bool splitPageUrl(const QString &url, int siteIndex, QString *link, int *page)
{
    // The inverse of composePageUrl: the link, the storefront's page part, the number.
    const QString probe = composePageUrl(QString(), siteIndex, 1);
    const QStringView part = QStringView(probe).chopped(1);
    const qsizetype at = url.lastIndexOf(part);
    if (at < 0)
        return false;
    bool ok = false;
    const int number = QStringView(url).mid(at + part.size()).toInt(&ok);
    if (!ok || number < 1)
        return false;
    *link = url.left(at);
    *page = number;
    return true;
}

} // namespace tallyglass
