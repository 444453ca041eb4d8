// Start, Abort and one page of the run, and the storefront, list and category selectors.

#include "MainFrm.h"

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "Extractor.h"
#include "HistoryService.h"
#include "IniFile.h"
#include "ProgramValues.h"
#include "RunRecording.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

namespace tallyglass {

void TMainForm::GoBtnClick()
{
    if (m_running)
        return; // Start is disabled during a run; a queued click must not start a second one
    RunChoices choices;
    choices.siteIndex = AmazonSiteCB->currentIndex();
    choices.sourceIndex = AmazonSourceCB->currentIndex();
    choices.step2Page = Step2PageControl->currentIndex();
    for (int i = 0; i < m_categorySelector->count(); ++i)
        choices.categoryItems << m_categorySelector->item(i);
    choices.categoryIndex = CategoriesCB->currentIndex();
    choices.subCategoryItem = m_subCategorySelector->selectedItem();
    choices.allCategories = AllCatsCB->isChecked();
    choices.linkText = CatLinkEdit->text();
    RunRecording recording(historyRecording() ? &historyService() : nullptr,
                           AmazonSiteCB->currentText(),
                           CategoryItemCaption(m_sourceSelector->item(choices.sourceIndex)),
                           choices.siteIndex);
    m_recording = &recording;
    try {
        m_lastRun = runAnalysis(choices, m_host, [this](const PageRequest &request) {
            return ExtractAmazonItems(request);
        });
    } catch (const std::exception &e) {
        // The rows read before the error stay; the window is back to idle already and says
        // the run ended with errors.
        m_lastRun = RunOutcome();
        m_lastRun.status = RunStatus::DoneWithErrors;
        m_host.showWarning(QString::fromLocal8Bit(e.what()));
    }
    recording.finish(m_lastRun);
    m_recording = nullptr;
    historyRunEnded();
}

void TMainForm::AbortBtnClick()
{
    abort = 1;
}

PageOutcome TMainForm::ExtractAmazonItems(const PageRequest &request)
{
    PageReadOptions options;
    options.domain = AmazonSiteCB->currentText();
    options.decimalSeparator = QString(QLocale::system().decimalPoint());
    options.fetch.userAgent = m_userAgent.toUtf8();
    PageOutcome page = tallyglass::ExtractAmazonItems(m_dataGrid, request, options);
    if (request.category.isEmpty())
        CatNameLabel->setText(page.category);
    if (m_recording)
        m_recording->pageRead(request, page);
    return page;
}

void TMainForm::setRunning(bool running)
{
    m_running = running;
    Step1PageControl->setEnabled(!running);
    Step2PageControl->setEnabled(!running);
    AbortBtn->setEnabled(running);
    m_abortKey->setEnabled(running);
    GoBtn->setEnabled(!running);
    ProgressBar1->setVisible(running);
}

namespace {

// The choices of the selection band kept in the settings file between sessions, by the texts
// they show, so that a storefront or caption that is gone is simply not found again.
const QString choicesSection = QStringLiteral("SETTINGS");
const QString siteKey = QStringLiteral("LastSite");
const QString listKey = QStringLiteral("LastList");
const QString categoryKey = QStringLiteral("LastCategory");
const QString subCategoryKey = QStringLiteral("LastSubCategory");
const QString step2PageKey = QStringLiteral("LastStep2Page");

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

QString TMainForm::rememberChoices() const
{
    const IniFile ini(SoftIniFile);
    const std::pair<const QString &, QString> values[] = {
        {siteKey, AmazonSiteCB->currentText()},
        {listKey, AmazonSourceCB->currentText()},
        {categoryKey, CategoriesCB->currentText()},
        {subCategoryKey, SubCategoriesCB->currentText()},
        {step2PageKey, QString::number(Step2PageControl->currentIndex())},
    };
    for (const auto &[key, value] : values) {
        // Nothing is written while a choice is what the file says already, or what a start
        // without it gives (nothing chosen, the first page).
        const QString unset = &key == &step2PageKey ? QStringLiteral("0") : QString();
        if (value == ini.readString(choicesSection, key, unset))
            continue;
        if (const QString error = ini.writeString(choicesSection, key, value); !error.isEmpty())
            return error;
    }
    return {};
}

void TMainForm::restoreChoices()
{
    const IniFile ini(SoftIniFile);
    if (!ini.exists())
        return;
    // Each choice fills the next list through the selection chain; the chain stops where a
    // saved text is no longer offered.
    if (chooseShown(AmazonSiteCB, ini.readString(choicesSection, siteKey, QString()))
        && chooseShown(AmazonSourceCB, ini.readString(choicesSection, listKey, QString()))
        && chooseShown(CategoriesCB, ini.readString(choicesSection, categoryKey, QString())))
        chooseShown(SubCategoriesCB, ini.readString(choicesSection, subCategoryKey, QString()));
    bool ok = false;
    const int page = ini.readString(choicesSection, step2PageKey, QString()).toInt(&ok);
    if (ok && page >= 0 && page < Step2PageControl->count())
        Step2PageControl->setCurrentIndex(page);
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

void TMainForm::ClearCatsBtnClick()
{
    // Both fields end up empty; the label does not go back to "none".
    CatLinkEdit->clear();
    CatNameLabel->clear();
}

} // namespace tallyglass
