// The maker's services: the version check against a loopback version service, the new-version
// window and its download link, the link commands and the about box; and, without a maker host,
// that nothing is requested and no maker command shows. The maker host is handed to the window
// at run time; the build's own setting stays empty.

#include "AboutFrm.h"
#include "LoopbackServer.h"
#include "MainFrm.h"
#include "ProgramValues.h"
#include "VersionCheck.h"
#include "VersionFrm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>

using namespace tallyglass;
using namespace testing_support;

namespace {

HttpReply textReply(const std::string &body)
{
    HttpReply r;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = body;
    return r;
}

QString loopbackHost(int port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace

class MakerServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The test executable carries the build's version, 2.0.1.0, like the program.
        QCOMPARE(QStringLiteral(TALLYGLASS_VERSION_STRING), QStringLiteral("2.0.1.0"));
    }
    void init()
    {
        m_messages.clear();
        m_opened.clear();
        m_shown.clear();
        tallyglass::abort = 0;
    }
    void cleanup()
    {
        m_clickDownload = false;
        m_runAbout = nullptr;
        setCurrentHost(nullptr);
        m_about.reset();
        m_version.reset();
        m_form.reset();
    }

    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("checked");
        QTest::newRow("newer") << QByteArray("2.0.2.0") << true << QStringLiteral("2.0.2.0");
        QTest::newRow("equal") << QByteArray("2.0.1.0") << false << QStringLiteral("2.0.1.0");
        QTest::newRow("older") << QByteArray("2.0.0.9") << false << QStringLiteral("2.0.0.9");
        QTest::newRow("trimmed") << QByteArray("\r\n  2.0.2.0 \t\r\n") << true << QStringLiteral("2.0.2.0");
        QTest::newRow("cut to 7") << QByteArray("2.0.2.0 beta") << true << QStringLiteral("2.0.2.0");
        // Cut to "2.0.10." and read as 2010: the same as the installed 2.0.1.0.
        QTest::newRow("2.0.10.0") << QByteArray("2.0.10.0") << false << QStringLiteral("2.0.10.");
        QTest::newRow("shorter is smaller") << QByteArray("2.1") << false << QStringLiteral("2.1");
        QTest::newRow("not a number") << QByteArray("<html>Service down</html>") << false
                                      << QStringLiteral("<html>S");
        QTest::newRow("empty") << QByteArray() << false << QString();
    }
    void versionCheck()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, shown);
        QFETCH(QString, checked);
        LoopbackServer server([&](const HttpRequest &) { return textReply(answer.toStdString()); });
        makeForm(loopbackHost(server.port()));
        m_form->CheckVersion();

        QCOMPARE(SOFTCHECKEDVERSION, checked);
        QCOMPARE(m_shown.size(), shown ? 1 : 0);
        if (shown)
            QVERIFY2(m_shown.first().startsWith(
                         QStringLiteral("Installed Version: 2.0.1.0|Available Version: ") + checked + u'|'),
                     qPrintable(m_shown.first()));
        QVERIFY(m_messages.isEmpty());
        // One request, on the version address with the time tag as a bare query item.
        const auto requests = server.requests();
        QCOMPARE(requests.size(), size_t(1));
        const QString target = QString::fromStdString(requests.front().path());
        QVERIFY2(QRegularExpression(QStringLiteral("^/software/getversion\\.php\\?s=tglass&[0-9]+$"))
                     .match(target).hasMatch(),
                 qPrintable(target));
    }

    // The check runs at the first showing and again each time a quick filter menu closes.
    void versionCheckRunsOnEveryActivation()
    {
        LoopbackServer server([](const HttpRequest &) { return textReply("2.0.1.0"); });
        makeForm(loopbackHost(server.port()));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTRY_COMPARE(server.requests().size(), size_t(1));
        for (int round = 2; round <= 3; ++round) {
            QMenu *menu = m_form->quickFilterMenu(0);
            menu->popup(m_form->mapToGlobal(QPoint(100, 200)));
            QTRY_VERIFY(menu->isVisible());
            menu->close();
            QTRY_COMPARE(server.requests().size(), size_t(round));
        }
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_shown.isEmpty());
    }

    // Without a connection the fetcher tells the user and raises the stop flag; the next check
    // while the flag is up says the process was aborted instead.
    void versionCheckWithoutConnection()
    {
        RefusingPort refusing;
        makeForm(loopbackHost(refusing.port()));
        m_form->CheckVersion();
        m_form->CheckVersion();
        QCOMPARE(m_messages, (QStringList{
                                 QStringLiteral("warning: There was an error connecting to the internet. "
                                                "Please check your connection and try again."),
                                 QStringLiteral("warning: The process has been aborted.")}));
        QCOMPARE(tallyglass::abort.load(), 1);
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(SOFTCHECKEDVERSION, QString());
    }

    // The download link opens the update page, then closes the main window the normal way: with
    // rows in the grid the user is asked, and the settings file is written only when it closes.
    void downloadLinkClosesTheNormalWay_data()
    {
        QTest::addColumn<bool>("keepOpen");
        QTest::newRow("Yes keeps the window and its rows") << true;
        QTest::newRow("No closes and writes the settings") << false;
    }
    void downloadLinkClosesTheNormalWay()
    {
        QFETCH(bool, keepOpen);
        LoopbackServer server([](const HttpRequest &) { return textReply("2.0.2.0"); });
        const QString exe = QDir(m_dir.path()).filePath(QStringLiteral("tallyglass"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), exe) || QFile::exists(exe));
        const QString ini = QDir(m_dir.path()).filePath(QStringLiteral("tallyglass.ini"));
        QFile::remove(ini);
        makeForm(loopbackHost(server.port()), exe, keepOpen);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->dataGrid().setCell(0, 1, QStringLiteral("<Z>http://www.amazon.com/dp/B01</Z>"));
        m_form->dataGrid().setCell(1, 1, QStringLiteral("1"));
        m_clickDownload = true;
        m_form->CheckVersion();

        QCOMPARE(m_opened, QStringList{QStringLiteral("http://%1/updates.php?s=tglass&ver=2.0.1.0")
                                           .arg(loopbackHost(server.port()))});
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().startsWith(QStringLiteral("question: Do you want to save your data?")));
        QCOMPARE(m_form->isVisible(), keepOpen);
        QCOMPARE(QFile::exists(ini), !keepOpen);
        QVERIFY(!m_version->isVisible());
    }

    void noMakerHostNoRequestNoCommands()
    {
        // Any request would reach this server through the proxy setting.
        LoopbackServer server([](const HttpRequest &) { return textReply("9.9.9.9"); });
        ::setenv("http_proxy", qPrintable(QStringLiteral("http://") + loopbackHost(server.port())), 1);
        makeForm(QString());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QTest::qWait(100); // the first activation runs its check from the event loop
        m_form->CheckVersion();
        ::unsetenv("http_proxy");
        QVERIFY(server.requests().empty());
        QVERIFY(m_shown.isEmpty());
        for (const char *name : {"HelpBtn", "FacebookBtn", "FacebookImage", "TwitterImage"})
            QVERIFY2(!m_form->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
        QVERIFY(m_form->findChild<QWidget *>(QStringLiteral("TopLogo"))->isVisible());
        m_form->AdvOfficeImage1Click();
        QVERIFY(m_opened.isEmpty());
        m_form->AboutBtnClick();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(!m_shown.first().contains(u"Resources"), qPrintable(m_shown.first()));
    }

    // Each link command opens its page on the maker's host, with the scheme the setting names.
    void linkCommandsOpenTheMakersPages()
    {
        makeForm(QStringLiteral("https://maker.test"));
        m_form->resize(1100, m_form->height()); // room for the share pictures beside the groups
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        for (const char *name : {"HelpBtn", "FacebookBtn", "FacebookImage", "TwitterImage"})
            QVERIFY2(m_form->findChild<QWidget *>(QString::fromLatin1(name))->isVisible(), name);
        auto *help = m_form->findChild<QToolButton *>(QStringLiteral("HelpBtn"));
        help->menu()->actions().at(0)->trigger();
        help->menu()->actions().at(1)->trigger();
        QTest::mouseClick(m_form->findChild<QToolButton *>(QStringLiteral("FacebookBtn")), Qt::LeftButton);
        for (const char *picture : {"FacebookImage", "TwitterImage", "TopLogo"})
            QTest::mouseClick(m_form->findChild<QWidget *>(QString::fromLatin1(picture)), Qt::LeftButton);
        QCOMPARE(m_opened, (QStringList{
                               QStringLiteral("https://maker.test/help.php"),
                               QStringLiteral("https://maker.test/members/login.php"),
                               QStringLiteral("https://maker.test/software/facebook.php"),
                               QStringLiteral("https://maker.test/software/share.php?site=facebook"),
                               QStringLiteral("https://maker.test/software/share.php?site=twitter"),
                               QStringLiteral("https://maker.test/resources.php")}));
    }

    // The about box: its version line, its place over the main window, the resources page from
    // the picture and the button, and Esc closing it.
    void aboutBox()
    {
        makeForm(QStringLiteral("maker.test"));
        m_form->setGeometry(100, 80, 900, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_runAbout = [this](TAboutForm &about) {
            QCOMPARE(about.findChild<QLabel *>(QStringLiteral("VersionLabel"))->text(),
                     QStringLiteral("Version: 2.0.1.0"));
            const QRect main = m_form->geometry();
            QCOMPARE(about.pos(), QPoint(main.left() + main.width() / 2 - about.width() / 2,
                                         main.top() + main.height() / 2 - about.height() / 2));
            QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
            QTest::mouseClick(about.findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
            QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("ResourcesBtn")), Qt::LeftButton);
            QVERIFY(about.isVisible());
            QTest::keyClick(&about, Qt::Key_Escape);
            QVERIFY(!about.isVisible());
        };
        m_form->AboutBtnClick();
        QCOMPARE(m_opened, (QStringList{QStringLiteral("http://maker.test/resources.php"),
                                        QStringLiteral("http://maker.test/resources.php")}));
    }

private:
    void makeForm(const QString &makerHost, const QString &exe = QString(), bool answer = false)
    {
        m_form = std::make_unique<TMainForm>(exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe,
                                             nullptr, makerHost);
        m_about = std::make_unique<TAboutForm>(m_form.get());
        m_version = std::make_unique<TVersionForm>(m_form.get());
        m_form->setAboutForm(m_about.get());
        m_form->setVersionForm(m_version.get());
        setCurrentHost(&m_form->host());
        m_form->host().setModalAnswerer([this, answer](const QString &kind, const QString &text) {
            m_messages << kind + QStringLiteral(": ") + text;
            return answer;
        });
        m_form->host().setUrlOpener([this](const QUrl &url) { m_opened << url.toString(); });
        m_form->host().setDialogRunner([this](QDialog &dialog) {
            dialog.show();
            QStringList texts;
            for (QLabel *l : dialog.findChildren<QLabel *>())
                if (l->objectName().endsWith(u"Label") && l->objectName() != u"VersionsLabel")
                    texts << l->text();
            for (QPushButton *b : dialog.findChildren<QPushButton *>())
                if (b->isVisible())
                    texts << b->text().remove(u'&');
            m_shown << texts.join(u'|');
            if (auto *about = qobject_cast<TAboutForm *>(&dialog); about && m_runAbout)
                m_runAbout(*about);
            if (m_clickDownload && qobject_cast<TVersionForm *>(&dialog))
                QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("VersionsLabel")),
                                  Qt::LeftButton);
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result();
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TAboutForm> m_about;
    std::unique_ptr<TVersionForm> m_version;
    QStringList m_messages;
    QStringList m_opened;
    QStringList m_shown; // per shown window: its labels and visible buttons, joined by "|"
    bool m_clickDownload = false;
    std::function<void(TAboutForm &)> m_runAbout;
};

QTEST_MAIN(MakerServicesTest)
#include "MakerServicesTest.moc"
