// Start, Abort and one page of the run, and the storefront, list and category selectors.

#include "MainFrm.h"

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "CategoryTree.h"
#include "Extractor.h"
#include "HistoryService.h"
#include "PageBrowser.h"
#include "ProgramValues.h"
#include "RunRecording.h"
#include "Storefronts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSpinBox>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

namespace tallyglass {

void TMainForm::GoBtnClick()
{
    if (m_running)
        return; // Start is disabled during a run; a queued click must not start a second one
    // The tab shown says how the category is named; the choices say only what to read.
    RunChoices choices;
    choices.siteIndex = AmazonSiteCB->currentIndex();
    choices.sourceIndex = AmazonSourceCB->currentIndex();
    choices.userAgent = m_settings.userAgent;
    choices.depth = SubLevelsEdit->value();
    choices.connections = ConnectionsEdit->value();
    choices.paceMs = m_settings.paceMs;
    if (Step2PageControl->currentIndex() != 0) {
        choices.mode = RunMode::ManualLink;
        choices.link = CatLinkEdit->text();
    } else if (AllCatsCB->isChecked()) {
        choices.mode = RunMode::AllCategories;
        for (int i = 0; i < m_categorySelector->count(); ++i)
            choices.categories.push_back(runCategory(m_categorySelector->item(i)));
    } else if (const int main = CategoriesCB->currentIndex(); main >= 0) {
        const QString sub = m_subCategorySelector->selectedItem();
        choices.categories.push_back(runCategory(sub.isEmpty() ? m_categorySelector->item(main) : sub));
    }
    RunRecording recording(historyRecording() ? &historyService() : nullptr,
                           AmazonSiteCB->currentText(),
                           CategoryItemCaption(m_sourceSelector->item(choices.sourceIndex)),
                           choices.siteIndex);
    m_recording = &recording;
    // One visit to the storefront per run: the cookies of its answers go with its later requests.
    FetchSession session;
    m_session = &session;
    try {
        m_lastRun = runAnalysis(choices, m_host, runPages(choices.userAgent));
    } catch (const std::exception &e) {
        // The rows read before the error stay; the window is back to idle already and says
        // the run ended with errors.
        m_lastRun = RunOutcome();
        m_lastRun.status = RunStatus::DoneWithErrors;
        m_host.showWarning(QString::fromLocal8Bit(e.what()));
    }
    recording.finish(m_lastRun);
    m_recording = nullptr;
    m_session = nullptr;
    historyRunEnded();
}

void TMainForm::AbortBtnClick()
{
    abort = 1;
}

RunPages TMainForm::runPages(const QString &userAgent)
{
    RunPages pages;
    pages.grid = &m_dataGrid;
    pages.options.domain = AmazonSiteCB->currentText();
    pages.options.decimalSeparator = QString(QLocale::system().decimalPoint());
    pages.options.fetch.userAgent = userAgent.toUtf8();
    pages.options.fetch.session = m_session;
    if (m_settings.browserFallback)
        pages.options.browser = readPageInBrowser;
    pages.pageRead = [this](const PageRequest &request, const PageOutcome &page) {
        if (request.category.isEmpty())
            CatNameLabel->setText(page.category);
        if (m_recording)
            m_recording->pageRead(request, page);
    };
    return pages;
}

void TMainForm::setRunning(bool running)
{
    m_running = running;
    Step1PageControl->setEnabled(!running);
    Step2PageControl->setEnabled(!running);
    SubLevelsEdit->setEnabled(!running);
    ConnectionsEdit->setEnabled(!running);
    AbortBtn->setEnabled(running);
    m_abortKey->setEnabled(running);
    GoBtn->setEnabled(!running);
    ProgressBar1->setVisible(running);
}

namespace {

// Chooses the entry showing `text`; false, leaving the list as it is, when there is none.
bool chooseShown(QComboBox *combo, const QString &text)
{
    const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace

QString TMainForm::rememberChoices()
{
    const std::pair<Settings::Key, QString> values[] = {
        {Settings::Key::LastSite, AmazonSiteCB->currentText()},
        {Settings::Key::LastList, AmazonSourceCB->currentText()},
        {Settings::Key::LastCategory, CategoriesCB->currentText()},
        {Settings::Key::LastSubCategory, SubCategoriesCB->currentText()},
        {Settings::Key::LastStep2Page, QString::number(Step2PageControl->currentIndex())},
    };
    QString *const fields[] = {&m_settings.lastSite, &m_settings.lastList, &m_settings.lastCategory,
                               &m_settings.lastSubCategory, nullptr};
    for (size_t i = 0; i < std::size(values); ++i) {
        const auto &[key, value] = values[i];
        // Nothing is written while a choice is what the file says already (nothing chosen and
        // the first page, when it says nothing).
        if (fields[i] ? *fields[i] == value : m_settings.lastStep2Page == value.toInt())
            continue;
        if (fields[i])
            *fields[i] = value;
        else
            m_settings.lastStep2Page = value.toInt();
        if (const QString error = m_settings.save(key); !error.isEmpty())
            return error;
    }
    return {};
}

void TMainForm::restoreChoices()
{
    // Each choice fills the next list through the selection chain; the chain stops where a
    // saved text is no longer offered. On a storefront without built-in tables choosing the
    // list reads its page from the storefront, which a start must not do unasked (offline, it
    // would greet the user with a warning): there only the storefront is chosen again.
    if (chooseShown(AmazonSiteCB, m_settings.lastSite)
        && hasBuiltInCatalogue(AmazonSiteCB->currentIndex())
        && chooseShown(AmazonSourceCB, m_settings.lastList)
        && chooseShown(CategoriesCB, m_settings.lastCategory))
        chooseShown(SubCategoriesCB, m_settings.lastSubCategory);
    if (m_settings.lastStep2Page >= 0 && m_settings.lastStep2Page < Step2PageControl->count())
        Step2PageControl->setCurrentIndex(m_settings.lastStep2Page);
}

void TMainForm::AmazonSiteCBChange()
{
    m_selectionChain->siteChanged(AmazonSiteCB->currentIndex());
}

void TMainForm::AmazonSourceCBChange()
{
    m_selectionChain->sourceChanged(AmazonSiteCB->currentIndex(), AmazonSourceCB->currentIndex());
}

void TMainForm::CategoriesCBChange()
{
    m_selectionChain->categoryChanged(AmazonSiteCB->currentIndex(), CategoriesCB->currentIndex());
}

std::optional<std::vector<TreeEntry>> TMainForm::readSelectorTree(const QString &link)
{
    // The fetch lets window events run; a choice made meanwhile would refill the selectors
    // under the one being filled.
    Step1PageControl->setEnabled(false);
    Step2PageControl->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_host.setStatusText(QStringLiteral("Reading the categories of %1").arg(link));
    FetchSettings settings;
    settings.userAgent = m_settings.userAgent.toUtf8();
    TreeFetch read = fetchCategoryTree(link, settings);
    QApplication::restoreOverrideCursor();
    Step1PageControl->setEnabled(true);
    Step2PageControl->setEnabled(true);
    if (!read.ok()) {
        m_host.setStatusText(QStringLiteral("The categories could not be read"));
        m_host.showWarning(read.error);
        return std::nullopt;
    }
    m_host.setStatusText(QStringLiteral("%1 categories found").arg(read.tree.subCategories.size()));
    return std::move(read.tree.subCategories);
}

void TMainForm::ClearCatsBtnClick()
{
    // Both fields end up empty; the label does not go back to "none".
    CatLinkEdit->clear();
    CatNameLabel->clear();
}

} // namespace tallyglass
