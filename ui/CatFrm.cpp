/*
 * Builds the category browser and runs its page check. The constructor lays out the address bar, a
 * placeholder where the browser will go, the title and category labels, the buttons and a status
 * bar; ensureBrowser swaps the placeholder for an engine-backed browser on first use and wires its
 * events to the handlers. Each navigation start disables Ok and bumps a counter; each finished
 * load shows the title and address and, for list-like addresses, reads the category name from the
 * page's HTML. GetWebBrowserHTML and WebLoadHTML turn the engine's later answers into waits that
 * keep window events running, for up to engineWaitMs.
 */
#include "CatFrm.h"

#include "Pictures.h"
#include "fetch.h"
#include "header.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tallyglass {

namespace {

// How long a wait for the engine may keep the window spinning before it gives up. Only an
// engine that died gets anywhere near it.
constexpr int engineWaitMs = 30000;

// A flat tool button with a 20×20 icon, the object name tests look it up by, and a tooltip.
QToolButton *iconButton(QWidget *parent, const char *name, const QIcon &icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

QString loadingPageHtml()
{
    return QStringLiteral("<html><head><title></title></head><body>"
                          "<p style=\"font-family: Arial; font-size: 14px; font-weight: bold\">"
                          "Page loading, please wait ... </p></body></html>");
}

// Only the layout is built here; the web engine starts later, in ensureBrowser.
TCatForm::TCatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CatForm"));
    setWindowTitle(QStringLiteral("Categories Browser"));
    setMinimumSize(700, 500);
    resize(900, 640);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: history buttons, address field, default browser.
    auto *top = new QHBoxLayout;
    // The same browserMargin on both sides of every row keeps the bars in line with the browser's
    // edges.
    top->setContentsMargins(browserMargin, 4, browserMargin, 0);
    BackBtn = iconButton(this, "BackBtn", programIcon(QStringLiteral("back")),
                         QStringLiteral("Back"));
    ForwardBtn = iconButton(this, "ForwardBtn", programIcon(QStringLiteral("forward")),
                            QStringLiteral("Forward"));
    LinkEdit = new QLineEdit(this);
    LinkEdit->setObjectName(QStringLiteral("LinkEdit"));
    GoLinkBtn = iconButton(this, "GoLinkBtn", programIcon(QStringLiteral("forward")),
                           QStringLiteral("Open the address (Enter)"));
    DefaultBrowserBtn = iconButton(this, "DefaultBrowserBtn",
                                   programIcon(QStringLiteral("browser")),
                                   QStringLiteral("View in external default web browser"));
    // Both stay off until the engine reports that there is history to move through.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);
    top->addWidget(BackBtn);
    top->addWidget(ForwardBtn);
    top->addWidget(LinkEdit, 1);
    top->addWidget(GoLinkBtn);
    top->addWidget(DefaultBrowserBtn);
    column->addLayout(top);

    // The browser's place; the engine moves in on first use.
    m_browserBox = new QVBoxLayout;
    m_browserBox->setContentsMargins(browserMargin, browserMargin, browserMargin, browserMargin);
    m_browserPlaceholder = new QWidget(this);
    m_browserBox->addWidget(m_browserPlaceholder);
    column->addLayout(m_browserBox, 1);

    // Bottom panel: what the page is, and the two buttons.
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(browserMargin, 0, browserMargin, 4);
    auto *labels = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    titleRow->addWidget(boldLabel(QStringLiteral("Page Title:"), this));
    titleRow->addWidget(TitleLabel, 1);
    auto *catRow = new QHBoxLayout;
    catRow->setSpacing(6);
    CatLabel = new QLabel(this);
    CatLabel->setObjectName(QStringLiteral("CatLabel"));
    catRow->addWidget(boldLabel(QStringLiteral("Category: "), this));
    catRow->addWidget(CatLabel, 1);
    labels->addLayout(titleRow);
    labels->addLayout(catRow);
    // Page titles and category names come from web pages, so any markup in them is shown as text.
    for (QLabel *l : {TitleLabel, CatLabel})
        l->setTextFormat(Qt::PlainText);
    bottom->addLayout(labels, 1);
    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Use current category"));
    CloseBtn = new QPushButton(QStringLiteral("Ca&ncel"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Close"));
    // Enter in the address field must not press "Ok" behind the user's back.
    for (QPushButton *b : {OkBtn, CloseBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom->addWidget(OkBtn);
    bottom->addWidget(CloseBtn);
    column->addLayout(bottom);

    // The status text stretches across the bar and shows hovered links, load failures and the
    // reasons an address is refused.
    CatStatusBar = new QStatusBar(this);
    CatStatusBar->setObjectName(QStringLiteral("CatStatusBar"));
    m_statusText = new QLabel(CatStatusBar);
    m_statusText->setMinimumWidth(150);
    m_statusText->setTextFormat(Qt::PlainText);
    CatStatusBar->addWidget(m_statusText, 1);
    column->addWidget(CatStatusBar);

    connect(BackBtn, &QToolButton::clicked, this, &TCatForm::BackBtnClick);
    connect(ForwardBtn, &QToolButton::clicked, this, &TCatForm::ForwardBtnClick);
    connect(DefaultBrowserBtn, &QToolButton::clicked, this, &TCatForm::DefaultBrowserBtnClick);
    connect(LinkEdit, &QLineEdit::returnPressed, this, &TCatForm::LinkEditGoClick);
    connect(GoLinkBtn, &QToolButton::clicked, this, &TCatForm::LinkEditGoClick);
    connect(OkBtn, &QPushButton::clicked, this, &TCatForm::OkBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TCatForm::CloseBtnClick);

    FormCreate();
}

TCatForm::~TCatForm() = default;

void TCatForm::FormCreate()
{
    m_isValidPage = false;
}

void TCatForm::setCategoryFields(QLineEdit *catLinkEdit, QLabel *catNameLabel)
{
    m_catLinkEdit = catLinkEdit;
    m_catNameLabel = catNameLabel;
}

// Returns the existing browser if there is one; if the module cannot be loaded it warns with the
// error, returns null and leaves the placeholder, so a later call tries again.
WebBrowser *TCatForm::ensureBrowser()
{
    if (m_browser)
        return m_browser.get();
    QString error;
    WebBrowserFactory *factory = webBrowserFactory(&error);
    if (!factory) {
        ShowWarningMessage(QStringLiteral("The web browser could not be started.\n") + error);
        return nullptr;
    }
    WebBrowser::Events events;
    events.navigationStarting = [this] { catBrowserBeforeNavigate2(); };
    events.loadFinished = [this](bool ok) { catBrowserDocumentComplete(ok); };
    events.linkHovered = [this](const QString &url) { catBrowserStatusTextChange(url); };
    // 1 and 2 are the only command codes catBrowserCommandStateChange acts on: 1 drives Forward, 2
    // drives Back.
    events.canGoForwardChanged = [this](bool enable) { catBrowserCommandStateChange(1, enable); };
    events.canGoBackChanged = [this](bool enable) { catBrowserCommandStateChange(2, enable); };
    m_browser = factory->create(this, std::move(events));
    // replaceWidget hands back the layout item that held the placeholder, which is deleted here;
    // the placeholder widget itself is deleted on the next line and its pointer cleared.
    delete m_browserBox->replaceWidget(m_browserPlaceholder, m_browser->widget());
    delete m_browserPlaceholder;
    m_browserPlaceholder = nullptr;
    return m_browser.get();
}

// Does nothing for an address isBrowsableAddress refuses, or when the browser cannot be started
// beyond ensureBrowser's warning.
void TCatForm::navigate(const QString &address)
{
    // The page's own guard sees no script address: those never become a navigation.
    if (!isBrowsableAddress(address))
        return;
    if (WebBrowser *browser = ensureBrowser())
        browser->load(QUrl(address, QUrl::TolerantMode));
}

// The count lets catBrowserDocumentComplete see that another page started while it waited for
// HTML; Ok stays off until a check passes.
void TCatForm::catBrowserBeforeNavigate2()
{
    ++m_navigations;
    OkBtn->setEnabled(false);
}

void TCatForm::catBrowserCommandStateChange(int Command, bool Enable)
{
    if (Command == 1)
        ForwardBtn->setEnabled(Enable);
    else if (Command == 2)
        BackBtn->setEnabled(Enable);
}

void TCatForm::catBrowserStatusTextChange(const QString &Text)
{
    m_statusText->setText(Text);
}

// Resets the category to invalid before checking, so a failed or non-list load leaves Ok disabled.
// A title such as "Elektronik & Foto" is shown as "Elektronik and Foto".
void TCatForm::catBrowserDocumentComplete(bool ok)
{
    if (!m_browser)
        return;
    QString title = m_browser->title();
    TitleLabel->setText(title.replace(u'&', QStringLiteral("and")));
    const QString address = m_browser->url().toString();
    LinkEdit->setText(address);
    m_shownAddress = address;
    CatLabel->setText(QStringLiteral("not a valid category page"));
    m_isValidPage = false;
    if (!ok) {
        // The engine's own error page, or the loading text, is not what was asked for.
        m_statusText->setText(QStringLiteral("The page could not be loaded: ") + address);
        Q_EMIT pageChecked();
        return;
    }
    m_statusText->clear();

    const QString lower = address.toLower();
    if (lower.contains(u"/best-sellers") || lower.contains(u"/bestsellers")
        || lower.contains(u"/gp/")) {
        // GetWebBrowserHTML runs the event loop while it waits, so a new navigation can start in
        // between; returning then emits no pageChecked, because the newer load will emit its own.
        const quint64 navigation = m_navigations;
        const QString html = GetWebBrowserHTML(m_browser.get());
        // Another page started loading while this one's HTML was on its way: its own check
        // decides.
        if (navigation != m_navigations)
            return;
        const QString name = GetCategoryFromTitle(html);
        if (!name.isEmpty()) {
            CatLabel->setText(name);
            m_isValidPage = true;
        }
    }
    // Ok is only switched on here; it was switched off when the navigation started.
    if (m_isValidPage)
        OkBtn->setEnabled(true);
    Q_EMIT pageChecked();
}

void TCatForm::BackBtnClick()
{
    if (m_browser)
        m_browser->back();
}

void TCatForm::ForwardBtnClick()
{
    if (m_browser)
        m_browser->forward();
}

// Opens the text in the address field, which may differ from the page shown; an empty field does
// nothing.
void TCatForm::DefaultBrowserBtnClick()
{
    const QString address = LinkEdit->text().trimmed();
    if (!address.isEmpty())
        ShowWebpage(address);
}

// Anything but an http or https address is refused with a reason in the status bar and never
// reaches navigate.
void TCatForm::LinkEditGoClick()
{
    const QString address = LinkEdit->text().trimmed();
    if (!isWebAddress(address)) {
        m_statusText->setText(
            QStringLiteral("Only web addresses (http:// or https://) can be opened: ") + address);
        return;
    }
    m_statusText->setText(QStringLiteral("Loading ") + address);
    navigate(address);
}

// The QPointer fields are null when the main window's widgets are gone, so each copy is skipped
// then.
void TCatForm::OkBtnClick()
{
    if (!m_isValidPage) {
        ShowWarningMessage(
            QStringLiteral("The category link is not valid, make sure to click a category link"));
        return;
    }
    // The page shown, with its name: an address typed in the field but not loaded is not it.
    if (m_catLinkEdit)
        m_catLinkEdit->setText(m_shownAddress);
    if (m_catNameLabel)
        m_catNameLabel->setText(CatLabel->text());
    accept();
}

void TCatForm::CloseBtnClick()
{
    reject();
}

// Ok is enabled again at every close, so it starts enabled at the next opening until a navigation
// starts; OkBtnClick still refuses while no valid page has been checked.
void TCatForm::FormClose()
{
    OkBtn->setEnabled(true);
}

// QDialog routes accept, reject and Esc through done, so FormClose runs however the window is
// closed.
void TCatForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// The callback may run after this function has given up, so the answer lives in a shared_ptr that
// the callback also holds. Events are handled in slices of up to 10 ms until the answer arrives or
// 30 seconds pass; on a timeout the empty text is returned.
QString GetWebBrowserHTML(WebBrowser *WebBrowser)
{
    if (!WebBrowser)
        return QString();
    // The engine answers later, on this thread; the answer may even come after we gave up.
    struct Answer
    {
        bool arrived = false;
        QString html;
    };
    auto answer = std::make_shared<Answer>();
    WebBrowser->toHtml([answer](const QString &html) {
        answer->html = html;
        answer->arrived = true;
    });
    const QDeadlineTimer deadline(engineWaitMs);
    while (!answer->arrived && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return answer->html;
}

// Waits until the count of finished loads has grown and the page is about:blank: the count alone
// could come from the page loaded before. If the deadline passes first, nothing is written.
void WebLoadHTML(WebBrowser *WebBrowser, const QString &HTMLCode)
{
    if (!WebBrowser)
        return;
    const quint64 before = WebBrowser->finishedLoads();
    WebBrowser->load(QUrl(QStringLiteral("about:blank")));
    const QDeadlineTimer deadline(engineWaitMs);
    auto ready = [&] { return WebBrowser->finishedLoads() > before && isAboutBlank(WebBrowser->url()); };
    while (!ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!ready())
        return;
    // Written into the blank document, so the page keeps the address about:blank. The text
    // travels as a JSON string: nothing in it can end the script early.
    const QString literal = QString::fromUtf8(
        QJsonDocument(QJsonArray{HTMLCode}).toJson(QJsonDocument::Compact));
    WebBrowser->runJavaScript(
        QStringLiteral("document.open();document.write(%1[0]);document.close();").arg(literal));
}

} // namespace tallyglass
