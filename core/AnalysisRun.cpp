#include "AnalysisRun.h"

#include "CategoryItem.h"
#include "ProgramValues.h"
#include "header.h"

namespace tallyglass {

namespace {

constexpr int pagesPerCategory = 5;

// Puts the host back to idle however the run ends, errors from the reader included.
class RunningState
{
public:
    explicit RunningState(Host &host) : m_host(host)
    {
        m_host.setRunning(true);
    }
    ~RunningState()
    {
        m_host.setRunning(false);
        m_host.setStatusText(QStringLiteral("Done"));
        m_host.setProgress(0, -1);
    }
    RunningState(const RunningState &) = delete;
    RunningState &operator=(const RunningState &) = delete;

private:
    Host &m_host;
};

QString processingText(int page, int of)
{
    return QStringLiteral("Processing page %1 of %2").arg(page).arg(of);
}

} // namespace

QString manualLink(const RunChoices &choices)
{
    if (choices.step2Page == 0)
        return {};
    return trimBlanks(choices.linkText).toString();
}

QString validateRun(const RunChoices &choices)
{
    if (choices.siteIndex < 0)
        return QStringLiteral("You must select an Amazon site to analyze.");
    if (choices.sourceIndex < 0)
        return QStringLiteral("You must select an Amazon data source.");
    if (choices.step2Page == 0) {
        if (choices.categoryIndex < 0 && !choices.allCategories)
            return QStringLiteral("You must select a category or select the \"Search all "
                                  "Categories\" checkbox.");
        return {};
    }
    const QString link = manualLink(choices);
    if (link.isEmpty())
        return QStringLiteral("You must enter the category link.");
    if (!link.contains(QStringLiteral("http://")))
        return QStringLiteral("The category link does not appear to be in the correct format, "
                              "make sure your link is correct.");
    return {};
}

RunMode runMode(const RunChoices &choices)
{
    if (!manualLink(choices).isEmpty())
        return RunMode::ManualLink;
    if (choices.allCategories)
        return RunMode::AllCategories;
    return RunMode::SingleCategory;
}

QString composePageUrl(const QString &link, int siteIndex, int page)
{
    return link + (siteIndex == 0 ? QStringLiteral("&pg=") : QStringLiteral("?pg="))
           + QString::number(page);
}

bool runAnalysis(const RunChoices &choices, Host &host, const PageReader &readPage)
{
    if (const QString message = validateRun(choices); !message.isEmpty()) {
        host.showWarning(message);
        return false;
    }

    const RunningState running(host);
    abort = 0;
    // The window gets its turn once on entry; no fixed pause is needed for that.
    host.processEvents();

    const RunMode mode = runMode(choices);
    if (mode == RunMode::AllCategories) {
        const int maxNum = pagesPerCategory * int(choices.categoryItems.size());
        host.setProgress(1, maxNum);
        host.setStatusText(QString());
        int cnt = 1;
        for (const QString &item : choices.categoryItems) {
            if (abort == 1)
                break;
            const QString link = CategoryItemLink(item);
            const QString category = CategoryItemCaption(item);
            for (int page = 1; page <= pagesPerCategory; ++page) {
                if (abort == 1)
                    break;
                host.setStatusText(processingText(cnt, maxNum));
                readPage(composePageUrl(link, choices.siteIndex, page), category);
                host.setProgress(cnt, maxNum);
                ++cnt;
                host.processEvents();
            }
        }
        return true;
    }

    QString link;
    QString category;
    if (mode == RunMode::ManualLink) {
        link = manualLink(choices);
    } else {
        const QString item = !choices.subCategoryItem.isEmpty()
                                 ? choices.subCategoryItem
                                 : choices.categoryItems.value(choices.categoryIndex);
        link = CategoryItemLink(item);
        category = CategoryItemCaption(item);
    }
    host.setProgress(0, pagesPerCategory);
    for (int page = 1; page <= pagesPerCategory; ++page) {
        if (abort == 1)
            break;
        host.setStatusText(processingText(page, pagesPerCategory));
        readPage(composePageUrl(link, choices.siteIndex, page), category);
        host.setProgress(page, pagesPerCategory);
        host.processEvents();
    }
    return true;
}

} // namespace tallyglass
