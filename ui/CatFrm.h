#pragma once

// The category browser: an embedded web browser in which the user clicks through a storefront's
// category pages. Every page that finishes loading is checked; on a list page whose category
// name can be read "Ok" copies its address and name into the main window's link fields.
//
// The window lives as long as the program, so the browser's history carries over from one
// opening to the next. The web engine itself starts only when the browser is first needed: its
// start costs far more than the rest of the program's start-up.

#include "WebBrowser.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QVBoxLayout;

namespace tallyglass {

class TCatForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int browserMargin = 8;

    explicit TCatForm(QWidget *parent = nullptr);
    ~TCatForm() override;

    // The main window's fields that "Ok" fills.
    void setCategoryFields(QLineEdit *catLinkEdit, QLabel *catNameLabel);

    // The browser, created on first use; null until then. ensureBrowser() tells the user and
    // returns null when the browser's module cannot be loaded.
    WebBrowser *catBrowser() const { return m_browser.get(); }
    WebBrowser *ensureBrowser();
    // Starts loading `address`; returns before the page has loaded.
    void navigate(const QString &address);

    // True when the page that completed last is a usable category page.
    bool isValidPage() const { return m_isValidPage; }

    QLineEdit *linkEdit() const { return LinkEdit; }

    // Handlers.
    void FormCreate();
    void FormClose();
    void BackBtnClick();
    void ForwardBtnClick();
    void DefaultBrowserBtnClick();
    void OkBtnClick();
    void CloseBtnClick();
    void catBrowserBeforeNavigate2();
    void catBrowserDocumentComplete(bool ok = true);
    // Enter in the address field, or the button beside it: loads the typed web address.
    void LinkEditGoClick();
    void catBrowserCommandStateChange(int Command, bool Enable);
    void catBrowserStatusTextChange(const QString &Text);

    void done(int result) override;

Q_SIGNALS:
    // A page check has decided (after every finished load that was not overtaken).
    void pageChecked();

private:
    QToolButton *BackBtn = nullptr;
    QToolButton *ForwardBtn = nullptr;
    QLineEdit *LinkEdit = nullptr;
    QToolButton *GoLinkBtn = nullptr;
    QToolButton *DefaultBrowserBtn = nullptr;
    QVBoxLayout *m_browserBox = nullptr;
    QWidget *m_browserPlaceholder = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *CatLabel = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QStatusBar *CatStatusBar = nullptr;
    QLabel *m_statusText = nullptr;

    std::unique_ptr<WebBrowser> m_browser;
    QPointer<QLineEdit> m_catLinkEdit;
    QPointer<QLabel> m_catNameLabel;
    bool m_isValidPage = false;
    // The address of the page shown, which "Ok" takes; the address field may hold another one
    // typed but not loaded.
    QString m_shownAddress;
    // Counts navigation starts, so that a page check still waiting for its page's HTML knows
    // when another page is already on its way and its answer no longer counts.
    quint64 m_navigations = 0;
};

// The HTML of the page the browser shows: the engine's serialised document, fetched while window
// events keep flowing. The empty text without a browser or when the engine does not answer.
QString GetWebBrowserHTML(WebBrowser *WebBrowser);

// Shows `HTMLCode` as the browser's page: opens about:blank, waits for it, then writes the text
// into that document.
void WebLoadHTML(WebBrowser *WebBrowser, const QString &HTMLCode);

// The page shown while the first real page loads.
QString loadingPageHtml();

} // namespace tallyglass
