// The main window's side of the category browser: opening it on the chosen list or the typed
// link.

#include "MainFrm.h"

#include "CatFrm.h"
#include "CategoryItem.h"
#include "header.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

namespace tallyglass {

void TMainForm::setCatForm(TCatForm *form)
{
    CatForm = form;
    if (form)
        form->setCategoryFields(CatLinkEdit, CatNameLabel);
}

void TMainForm::ViewCategoriesBtnClick()
{
    if (AmazonSiteCB->currentIndex() < 0) {
        m_host.showWarning(QStringLiteral("You must select an Amazon site to analyze."));
        return;
    }
    if (AmazonSourceCB->currentIndex() < 0) {
        m_host.showWarning(QStringLiteral("You must select an Amazon data source."));
        return;
    }
    if (!CatForm)
        return;
    // Blanks alone count as a typed link here; trimming comes after the choice.
    const QString chosen = !CatLinkEdit->text().isEmpty()
                               ? CatLinkEdit->text()
                               : CategoryItemLink(m_sourceSelector->selectedItem());
    const QString address = trimBlanks(chosen).toString();
    // A typed link is outside input: only web pages are shown, never a script address or a
    // local file, whatever the engine would do with them.
    if (!isBrowsableAddress(address)) {
        m_host.showWarning(QStringLiteral("%1 is not a web address: the category browser opens "
                                          "only http and https addresses.")
                               .arg(address));
        return;
    }

    WebBrowser *browser = CatForm->ensureBrowser();
    if (!browser)
        return; // the user has been told
    WebLoadHTML(browser, loadingPageHtml());
    QCoreApplication::processEvents();
    CatForm->navigate(address);
    CatForm->linkEdit()->setText(address);
    m_host.execDialog(*CatForm);
}

} // namespace tallyglass
