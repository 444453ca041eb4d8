// The category browser on the real web engine (offscreen, loaded from its module as the program
// loads it) against a small web server in this process. The engine's resolver sends every host name to that server, so the storefront's own
// addresses load from it too and nothing leaves the machine. The window runs through the host's
// dialog runner, which shows it without blocking so that the test can click in it.

#include "CatFrm.h"
#include "MainFrm.h"
#include "ProgramValues.h"
#include "WebEngineSanitizerOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace tallyglass;

namespace {

// Serves fixed pages by path, any number of connections at once, each answered and closed.
class PageServer : public QObject
{
public:
    PageServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    void setPage(const QString &path, const QString &html) { m_pages[path] = html; }
    // "host path" of every request, in order.
    QStringList requests;

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &head = m_heads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = head.split('\n');
        const QString path = QString::fromLatin1(lines.first().split(' ').value(1));
        QString host;
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("host:"))
                host = QString::fromLatin1(line.mid(5).trimmed());
        m_heads.remove(socket);
        requests << host + u' ' + path;
        const auto page = m_pages.constFind(path);
        const QByteArray body = page == m_pages.cend() ? QByteArray("<html>not here</html>")
                                                       : page->toUtf8();
        const QByteArray status = page == m_pages.cend() ? "404 Not Found" : "200 OK";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                      "Content-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QString> m_pages;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

QString listPage(const QString &title, const QString &body = QString())
{
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>")
        .arg(title, body);
}

const QString notValid = QStringLiteral("not a valid category page");

} // namespace

class CatFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<PageServer>();
        // Read by the engine when it starts, which is not before the first browser.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                    + QByteArrayLiteral(" --host-resolver-rules=\"MAP * 127.0.0.1:")
                    + QByteArray::number(m_server->port()) + '"');
        m_server->setPage(QStringLiteral("/best-sellers/zgbs/"),
                          listPage(QStringLiteral("Amazon.com Best Sellers: The most popular items on Amazon"),
                                   QStringLiteral("<span class=\"zg_selected\"> Any Category</span>"
                                                  "<a id=\"cat\" href=\"/gp/bestsellers/arts\">Arts</a>")));
        m_server->setPage(QStringLiteral("/gp/bestsellers/arts"),
                          listPage(QStringLiteral("Amazon.com Best Sellers: The most popular items in Arts &amp; Crafts")));
        m_server->setPage(QStringLiteral("/gp/bestsellers/books"),
                          listPage(QStringLiteral("Amazon.com Best Sellers: The most popular items in Books")));
        m_server->setPage(QStringLiteral("/other/books"),
                          listPage(QStringLiteral("Amazon.com Best Sellers: The most popular items in Books")));
        m_server->setPage(QStringLiteral("/gp/bestsellers/nameless"),
                          listPage(QStringLiteral("Amazon.com Best Sellers:")));

        m_form = std::make_unique<TMainForm>();
        m_catForm = new TCatForm(m_form.get());
        m_form->setCatForm(m_catForm);
        connect(m_catForm, &TCatForm::pageChecked, this,
                [this] { m_checked << m_catForm->linkEdit()->text(); });
        setCurrentHost(&m_form->host());
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_messages << kind + QStringLiteral(": ") + text;
            return false;
        });
        m_form->host().setUrlOpener([this](const QUrl &url) { m_opened << url.toString(); });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase()
    {
        setCurrentHost(nullptr);
        m_form.reset();
    }
    void init()
    {
        m_messages.clear();
        m_opened.clear();
        m_checked.clear();
        field<QLineEdit>("CatLinkEdit")->clear();
        field<QLabel>("CatNameLabel")->setText(QStringLiteral("none"));
    }

    void openingNeedsSiteAndList_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no site") << -1 << QStringLiteral("You must select an Amazon site to analyze.");
        QTest::newRow("no list") << 0 << QStringLiteral("You must select an Amazon data source.");
    }
    void openingNeedsSiteAndList()
    {
        QFETCH(int, site);
        QFETCH(QString, warning);
        field<QComboBox>("AmazonSiteCB")->setCurrentIndex(site);
        field<QComboBox>("AmazonSourceCB")->setCurrentIndex(-1);
        field<QLineEdit>("CatLinkEdit")->setText(m_server->url(QStringLiteral("/gp/bestsellers/books")));
        bool shown = false;
        m_form->host().setDialogRunner([&shown](QDialog &) {
            shown = true;
            return 0;
        });
        m_form->ViewCategoriesBtnClick();
        QCOMPARE(m_messages, QStringList{QStringLiteral("warning: ") + warning});
        QVERIFY(!shown);
        // The engine is not started for a window that does not open.
        QVERIFY(!m_catForm->catBrowser());
    }

    // With an empty link field the browser opens the chosen list's own top page: the
    // all-categories page, which is no category. Following a link to a category makes "Ok"
    // usable, and "Ok" fills the main window's fields.
    void listPageThenCategoryPageFillsTheFields()
    {
        chooseBestSellers();
        m_server->requests.clear();
        runBrowser([this](TCatForm &w) {
            QVERIFY(waitForCheck(QStringLiteral("http://www.amazon.com/best-sellers/zgbs/")));
            QVERIFY2(m_server->requests.contains(QStringLiteral("www.amazon.com /best-sellers/zgbs/")),
                     qPrintable(m_server->requests.join(u'\n')));
            QCOMPARE(label(w, "CatLabel"), notValid);
            QVERIFY(!button(w, "OkBtn")->isEnabled());
            QVERIFY(!w.isValidPage());

            w.catBrowser()->runJavaScript(QStringLiteral("document.getElementById('cat').click();"));
            QVERIFY(waitForCheck(QStringLiteral("http://www.amazon.com/gp/bestsellers/arts")));
            QCOMPARE(label(w, "CatLabel"), QStringLiteral("Arts and Crafts"));
            QCOMPARE(label(w, "TitleLabel"),
                     QStringLiteral("Amazon.com Best Sellers: The most popular items in Arts and Crafts"));
            QVERIFY(button(w, "OkBtn")->isEnabled());
            // The browser's history moves the back button.
            QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QToolButton *>(QStringLiteral("BackBtn"))->isEnabled(),
                                     20000);
            QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("ForwardBtn"))->isEnabled());
            QTest::mouseClick(button(w, "OkBtn"), Qt::LeftButton);
        });
        QCOMPARE(m_lastResult, int(QDialog::Accepted));
        QCOMPARE(field<QLineEdit>("CatLinkEdit")->text(), QStringLiteral("http://www.amazon.com/gp/bestsellers/arts"));
        QCOMPARE(field<QLabel>("CatNameLabel")->text(), QStringLiteral("Arts and Crafts"));
        QVERIFY(m_messages.isEmpty());
    }

    // Pages that are never a category: "Ok" stays disabled, pressing it anyway warns and keeps
    // the window open, and "Cancel" leaves the main window's fields as they were.
    void pagesThatAreNoCategory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("address without a list path") << QStringLiteral("/other/books")
            << QStringLiteral("Amazon.com Best Sellers: The most popular items in Books");
        QTest::newRow("title without a name") << QStringLiteral("/gp/bestsellers/nameless")
                                              << QStringLiteral("Amazon.com Best Sellers:");
    }
    void pagesThatAreNoCategory()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        chooseBestSellers();
        // Blanks around a typed link are dropped before it is opened.
        const QString address = m_server->url(path);
        field<QLineEdit>("CatLinkEdit")->setText(QStringLiteral("  ") + address + QStringLiteral(" \t"));
        runBrowser([&](TCatForm &w) {
            QVERIFY(waitForCheck(address));
            QCOMPARE(label(w, "CatLabel"), notValid);
            QCOMPARE(label(w, "TitleLabel"), title);
            QVERIFY(!button(w, "OkBtn")->isEnabled());
            w.OkBtnClick();
            QCOMPARE(m_messages, QStringList{QStringLiteral(
                                     "warning: The category link is not valid, make sure to click a category link")});
            QVERIFY(w.isVisible());
            QTest::mouseClick(button(w, "CloseBtn"), Qt::LeftButton);
        });
        QCOMPARE(m_lastResult, int(QDialog::Rejected));
        QCOMPARE(field<QLineEdit>("CatLinkEdit")->text(), QStringLiteral("  ") + address + QStringLiteral(" \t"));
        QCOMPARE(field<QLabel>("CatNameLabel")->text(), QStringLiteral("none"));
        // Closing enables "Ok" again for the next opening.
        QVERIFY(button(*m_catForm, "OkBtn")->isEnabled());
    }

    // Only web pages load: another scheme is refused and leaves no trace in the history; the
    // default-browser button hands the address to the user's browser.
    void otherSchemesAreRefused()
    {
        chooseBestSellers();
        const QString books = m_server->url(QStringLiteral("/gp/bestsellers/books"));
        field<QLineEdit>("CatLinkEdit")->setText(books);
        runBrowser([&](TCatForm &w) {
            QVERIFY(waitForCheck(books));
            w.navigate(QStringLiteral("file:///etc/hostname"));
            w.navigate(m_server->url(QStringLiteral("/other/books")));
            QVERIFY(waitForCheck(m_server->url(QStringLiteral("/other/books"))));
            for (const QUrl &url : w.catBrowser()->historyUrls())
                QVERIFY2(url.scheme() != u"file", qPrintable(url.toString()));
            QCOMPARE(w.linkEdit()->text(), m_server->url(QStringLiteral("/other/books")));
            w.DefaultBrowserBtnClick();
            w.reject();
        });
        QCOMPARE(m_opened, QStringList{m_server->url(QStringLiteral("/other/books"))});
    }

    // The address field: Enter loads a typed web address; "Ok" takes the page shown, never an
    // address typed but not loaded; a refused or failed address says so.
    void addressFieldLoadsAndOkTakesThePageShown()
    {
        chooseBestSellers();
        const QString books = m_server->url(QStringLiteral("/gp/bestsellers/books"));
        const QString arts = m_server->url(QStringLiteral("/gp/bestsellers/arts"));
        field<QLineEdit>("CatLinkEdit")->setText(books);
        runBrowser([&](TCatForm &w) {
            QVERIFY(waitForCheck(books));
            auto *status = w.findChild<QStatusBar *>(QStringLiteral("CatStatusBar"))->findChild<QLabel *>();
            w.linkEdit()->setText(arts);
            QTest::keyClick(w.linkEdit(), Qt::Key_Return);
            QVERIFY(waitForCheck(arts));
            QCOMPARE(label(w, "CatLabel"), QStringLiteral("Arts and Crafts"));
            QVERIFY(w.isVisible()); // Enter did not press "Ok"

            // Refused before loading: the page shown stays.
            w.linkEdit()->setText(QStringLiteral("javascript:alert(1)"));
            QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("GoLinkBtn")), Qt::LeftButton);
            QVERIFY2(status->text().startsWith(QStringLiteral("Only web addresses")), qPrintable(status->text()));
            QCOMPARE(w.catBrowser()->url().toString(), arts);

            // Typed but not loaded: "Ok" takes the page shown, with its own name.
            w.linkEdit()->setText(books);
            QTest::mouseClick(button(w, "OkBtn"), Qt::LeftButton);
        });
        QCOMPARE(m_lastResult, int(QDialog::Accepted));
        QCOMPARE(field<QLineEdit>("CatLinkEdit")->text(), arts);
        QCOMPARE(field<QLabel>("CatNameLabel")->text(), QStringLiteral("Arts and Crafts"));

        // An address that cannot be loaded says so.
        m_checked.clear();
        field<QLineEdit>("CatLinkEdit")->setText(books);
        runBrowser([&](TCatForm &w) {
            QVERIFY(waitForCheck(books));
            auto *status = w.findChild<QStatusBar *>(QStringLiteral("CatStatusBar"))->findChild<QLabel *>();
            w.linkEdit()->setText(QStringLiteral("http://127.0.0.1:9/"));
            QTest::keyClick(w.linkEdit(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("The page could not be loaded")),
                                     20000);
            QVERIFY(!button(w, "OkBtn")->isEnabled());
            w.reject();
        });
    }

    // A typed link of any other scheme is refused before anything loads, with a warning that
    // names it; a script address never runs, in the page shown either.
    void typedLinkOfAnotherSchemeIsRefused_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("script") << QStringLiteral("javascript:void(document.title='x')");
        QTest::newRow("script dialog") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("letter case") << QStringLiteral("JavaScript:alert(1)");
        QTest::newRow("data") << QStringLiteral("data:text/html,<script>alert(1)</script>");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("no scheme") << QStringLiteral("www.amazon.com/gp/bestsellers/books");
    }
    void typedLinkOfAnotherSchemeIsRefused()
    {
        QFETCH(QString, link);
        chooseBestSellers();
        field<QLineEdit>("CatLinkEdit")->setText(link);
        bool shown = false;
        m_form->host().setDialogRunner([&shown](QDialog &) {
            shown = true;
            return 0;
        });
        m_form->ViewCategoriesBtnClick();
        QVERIFY(!shown);
        QCOMPARE(m_messages, QStringList{QStringLiteral("warning: %1 is not a web address: the "
                                                        "category browser opens only http and "
                                                        "https addresses.")
                                             .arg(link)});
    }
    void scriptAddressNeverRunsInThePageShown()
    {
        chooseBestSellers();
        const QString books = m_server->url(QStringLiteral("/gp/bestsellers/books"));
        field<QLineEdit>("CatLinkEdit")->setText(books);
        runBrowser([&](TCatForm &w) {
            QVERIFY(waitForCheck(books));
            w.navigate(QStringLiteral("javascript:void(document.title='x')"));
            w.catBrowser()->load(QUrl(QStringLiteral("javascript:void(document.title='y')")));
            QTest::qWait(500);
            QCOMPARE(w.catBrowser()->title(), QStringLiteral("Amazon.com Best Sellers: The most "
                                                             "popular items in Books"));
            w.reject();
        });
    }

private:
    template<typename T>
    T *field(const char *name) const
    {
        return m_form->findChild<T *>(QString::fromLatin1(name));
    }
    static QLabel *labelWidget(TCatForm &w, const char *name)
    {
        return w.findChild<QLabel *>(QString::fromLatin1(name));
    }
    static QString label(TCatForm &w, const char *name) { return labelWidget(w, name)->text(); }
    static QPushButton *button(TCatForm &w, const char *name)
    {
        return w.findChild<QPushButton *>(QString::fromLatin1(name));
    }

    void chooseBestSellers()
    {
        field<QComboBox>("AmazonSiteCB")->setCurrentIndex(0);
        field<QComboBox>("AmazonSourceCB")->setCurrentIndex(0);
    }

    // Opens the browser through the main window's command and runs `body` while it is shown.
    void runBrowser(const std::function<void(TCatForm &)> &body)
    {
        m_lastResult = -1;
        bool ran = false;
        m_form->host().setDialogRunner([&](QDialog &dialog) {
            ran = true;
            auto *w = qobject_cast<TCatForm *>(&dialog);
            if (!w)
                return -1;
            w->show();
            body(*w);
            if (w->isVisible())
                w->reject();
            return w->result();
        });
        m_form->ViewCategoriesBtnClick();
        QVERIFY(ran);
        m_lastResult = m_catForm->result();
    }

    // Waits until the page at `address` has been checked.
    bool waitForCheck(const QString &address)
    {
        return QTest::qWaitFor([&] { return m_checked.contains(address); }, 20000);
    }

    std::unique_ptr<PageServer> m_server;
    std::unique_ptr<TMainForm> m_form;
    TCatForm *m_catForm = nullptr;
    QStringList m_messages;
    QStringList m_opened;
    QStringList m_checked; // the address of every page check, in order
    int m_lastResult = -1;
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CatFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CatFormTest.moc"
