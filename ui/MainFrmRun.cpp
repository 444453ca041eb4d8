// Start, Abort and one page of the run, and the storefront, list and category selectors.

#include "MainFrm.h"

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "Extractor.h"
#include "HistoryService.h"
#include "ProgramValues.h"
#include "RunRecording.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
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
    m_stopRequested = false;
    try {
        runAnalysis(choices, m_host, [this](const QString &curl, const QString &category) {
            ExtractAmazonItems(curl, category);
        });
        // The stop flag also goes up when a download fails; only Abort or closing is a stop.
        recording.finish(abort != 1        ? RunEnd::Done
                         : m_stopRequested ? RunEnd::Aborted
                                           : RunEnd::WithErrors);
    } catch (const std::exception &e) {
        recording.finish(RunEnd::WithErrors);
        // The rows read before the error stay; the window is back to idle already.
        m_host.showWarning(QString::fromLocal8Bit(e.what()));
    }
    m_recording = nullptr;
    showPendingHistoryWarning();
}

void TMainForm::AbortBtnClick()
{
    m_stopRequested = true;
    abort = 1;
}

void TMainForm::ExtractAmazonItems(const QString &curl, const QString &category)
{
    const ListPage page =
        tallyglass::ExtractAmazonItems(m_dataGrid, curl, category, AmazonSiteCB->currentText(),
                                       QString(QLocale::system().decimalPoint()));
    if (category.isEmpty())
        CatNameLabel->setText(page.category);
    if (m_recording)
        m_recording->pageRead(curl, page.category, page.rows);
}

void TMainForm::setRunning(bool running)
{
    m_running = running;
    Step1PageControl->setEnabled(!running);
    Step2PageControl->setEnabled(!running);
    AbortBtn->setEnabled(running);
    GoBtn->setEnabled(!running);
    ProgressBar1->setVisible(running);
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
