// Today's storefronts in the main window against a loopback German storefront: the selectors
// filled from the pages' category trees (wait cursor, status text, the selectors locked while
// a page is read), the real warning box for a page that cannot be read, and the sub-category
// levels kept in the settings file.

#include "MainFrm.h"

#include "LoopbackServer.h"
#include "fetch.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace tallyglass;
using namespace testing_support;

namespace {

// The German list root: its tree names one department.
const char *const rootPage =
    "<html><body><div role=\"tree\" data-card-metrics-id=\"p13n-zg-nav-tree-all_zeitgeist-lists_0\">"
    "<div role=\"treeitem\"><span class=\"zg-selected\">Alle Kategorien</span></div>"
    "<div role=\"group\"><div role=\"treeitem\"><a href=\"/gp/bestsellers/ce-de/\">Elektronik &amp; "
    "Foto</a></div></div></div></body></html>";

// One snapshot from the sampler timer, taken every 2 ms while the window runs: whether the
// override cursor is the wait cursor, whether the Step1PageControl tabs are enabled, and the text
// of StatusPanel1.
struct Sample
{
    bool waitCursor = false;
    bool step1 = true;
    QString status;
};

} // namespace

class StorefrontWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the German department page from the test data once, then starts a loopback server and
    // points HTTP at its port, after clearing any other proxy settings.
    void initTestCase()
    {
        clearOtherProxies();
        QVERIFY(m_dir.isValid());
        QFile de(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/cards_page_de.html"));
        QVERIFY(de.open(QIODevice::ReadOnly));
        m_dePage = de.readAll().toStdString();
        // The handler reads m_dePage, so the file must be loaded before the server is built; the
        // 40 ms pause lets a 2 ms sampler catch several snapshots of each read.
        m_server = std::make_unique<LoopbackServer>(
            [this](const HttpRequest &request) {
                const std::string path = request.path();
                // Long enough for the window's timers to see the page being read.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                if (path == "/gp/bestsellers/")
                    return htmlReply(rootPage);
                if (path == "/gp/bestsellers/ce-de/")
                    return htmlReply(m_dePage);
                // Every other path, such as /gp/new-releases/, gets HTTP 500, which the
                // warning-box test depends on.
                HttpReply r;
                r.status = 500;
                r.body = "error";
                return r;
            },
            std::chrono::seconds(100));
        proxyThrough(m_server->port());
    }

    void cleanupTestCase()
    {
        // The server goes before the proxy variable, so no request can still be routed to it once
        // it is gone.
        m_server.reset();
        ::unsetenv("http_proxy");
    }

    void init() { createForm(); }

    // The sampler stops first, so that no snapshot calls find() on a form being torn down, and the
    // current host is cleared before the form that owns it is freed.
    void cleanup()
    {
        m_sampler.reset();
        setCurrentHost(nullptr);
        m_form.reset();
    }

    // Choosing amazon.de reads nothing; choosing Best Sellers reads /gp/bestsellers/, whose tree
    // gives the one category "Elektronik & Foto" (the &amp; decoded), which is listed but not
    // selected.
    void todaysStorefrontFillsItsSelectorsFromTheTrees()
    {
        auto *sites = find<QComboBox>("AmazonSiteCB");
        QCOMPARE(sites->count(), 21);
        sites->setCurrentIndex(sites->findText(QStringLiteral("amazon.de")));
        auto *sources = find<QComboBox>("AmazonSourceCB");
        QCOMPARE(sources->count(), 5);
        const size_t before = m_server->requests().size();
        QCOMPARE(before, size_t(0)); // nothing is read before a list is chosen

        // Only snapshots taken from here on count, so the read is the only thing examined.
        m_samples.clear();
        sources->setCurrentIndex(sources->findText(QStringLiteral("Best Sellers")));
        auto *categories = find<QComboBox>("CategoriesCB");
        QCOMPARE(categories->count(), 1);
        QCOMPARE(categories->itemText(0), QStringLiteral("Elektronik & Foto"));
        QCOMPARE(categories->currentIndex(), -1);
        // While the page was read: the wait cursor, the status text, the selectors locked.
        QVERIFY(!m_samples.empty());
        // At least one snapshot must show the reading text, and each one that does must also show
        // the wait cursor and the locked tabs.
        bool sawReading = false;
        for (const Sample &s : m_samples) {
            if (s.status == QStringLiteral("Reading the categories of http://www.amazon.de/gp/bestsellers/")) {
                sawReading = true;
                QVERIFY(s.waitCursor);
                QVERIFY(!s.step1);
            }
        }
        QVERIFY(sawReading);
        // Once the read is over, the cursor is restored and the tabs are usable again.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(find<QTabWidget>("Step1PageControl")->isEnabled());
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QStringLiteral("1 categories found"));

        // Choosing the category reads /gp/bestsellers/ce-de/, whose tree fills 18 sub-category
        // entries.
        categories->setCurrentIndex(0);
        auto *subs = find<QComboBox>("SubCategoriesCB");
        QCOMPARE(subs->count(), 18);
        QCOMPARE(subs->itemText(1), QStringLiteral("Batterien, Akkus & Zubehör"));
        // No message went through the answerer, so the reads raised no question or warning.
        QCOMPARE(m_asked, QStringList());
        // Every request the server saw asked for German first.
        for (const HttpRequest &r : m_server->requests())
            QCOMPARE(r.header("accept-language").substr(0, 5), std::string("de-DE"));

        // The US storefront keeps its built-in tables and reads nothing.
        const size_t asked = m_server->requests().size();
        sites->setCurrentIndex(0);
        sources->setCurrentIndex(0);
        // Back on the first site and source, the 33 built-in categories appear with no further
        // request.
        QCOMPARE(categories->count(), 33);
        QCOMPARE(m_server->requests().size(), asked);
    }

    // The real warning box, answered with Esc: the selector stays empty and the window usable.
    void pageThatCannotBeReadWarnsAndLeavesTheSelectorEmpty()
    {
        // Without the answerer the window shows a real QMessageBox; the 20 ms timer keeps firing
        // inside the box's own event loop, records the box's text and closes it with Esc.
        m_form->host().setModalAnswerer(nullptr);
        QString shown;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        answer.start();
        auto *sites = find<QComboBox>("AmazonSiteCB");
        sites->setCurrentIndex(sites->findText(QStringLiteral("amazon.de")));
        auto *sources = find<QComboBox>("AmazonSourceCB");
        // New releases on amazon.de asks for /gp/new-releases/, which the server answers with 500.
        sources->setCurrentIndex(sources->findText(QStringLiteral("Hot New Releases")));
        // The box was shown and closed within setCurrentIndex, so the timer can stop as soon as
        // that call returns.
        answer.stop();
        QCOMPARE(shown, QStringLiteral("The page http://www.amazon.de/gp/new-releases/ could not be "
                                       "read (HTTP 500)."));
        QCOMPARE(find<QComboBox>("CategoriesCB")->count(), 0);
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QStringLiteral("The categories could not be read"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(find<QTabWidget>("Step1PageControl")->isEnabled());
    }

    // The levels start at 0 and go up to 3; closing the window writes 2 to tallyglass.ini beside
    // the base path given to the form, and a new form reads it back.
    void subCategoryLevelsAreKeptInTheSettingsFile()
    {
        auto *levels = find<QSpinBox>("SubLevelsEdit");
        QCOMPARE(levels->value(), 0);
        QCOMPARE(levels->maximum(), 3);
        levels->setValue(2);
        QVERIFY(m_form->close());
        QFile ini(m_dir.filePath(QStringLiteral("tallyglass.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("SubCategoryLevels=2"));
        createForm();
        QCOMPARE(find<QSpinBox>("SubLevelsEdit")->value(), 2);
    }

    // The number of connections starts at the settings file's (2 without one), is refused
    // outside 1 to 8, and is written back when it changed.
    void connectionsAreKeptInTheSettingsFile()
    {
        auto *connections = find<QSpinBox>("ConnectionsEdit");
        QCOMPARE(connections->value(), 2);
        QCOMPARE(connections->minimum(), 1);
        QCOMPARE(connections->maximum(), 8);
        connections->setFocus();
        // Typing 9 must not leave the box above its maximum of 8.
        QTest::keyClicks(connections, QStringLiteral("9"));
        QVERIFY(connections->value() <= 8);
        connections->setValue(5);
        QVERIFY(m_form->close());
        QFile ini(m_dir.filePath(QStringLiteral("tallyglass.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("Connections=5"));
        createForm();
        QCOMPARE(find<QSpinBox>("ConnectionsEdit")->value(), 5);
    }

private:
    // Tears down any earlier form in the same order as cleanup, then builds one on the temporary
    // directory and starts the 2 ms sampler once the window is exposed.
    void createForm()
    {
        m_sampler.reset();
        setCurrentHost(nullptr);
        m_form.reset();
        m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        m_asked.clear();
        // Each question or warning is recorded as "kind: text" and answered with false.
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return false;
        });
        // Addresses handed to the opener are dropped, so no outside browser is started.
        m_form->host().setUrlOpener([](const QUrl &) {});
        setCurrentHost(&m_form->host());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_sampler = std::make_unique<QTimer>();
        m_sampler->setInterval(2);
        connect(m_sampler.get(), &QTimer::timeout, this, [this] {
            const QCursor *cursor = QApplication::overrideCursor();
            m_samples.push_back({cursor && cursor->shape() == Qt::WaitCursor,
                                 find<QTabWidget>("Step1PageControl")->isEnabled(),
                                 find<QLabel>("StatusPanel1")->text()});
        });
        m_sampler->start();
    }

    // A missing widget ends the whole run through qFatal instead of returning null.
    template<typename W>
    W *find(const char *name) const
    {
        W *w = m_form->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // One directory for the whole run, so a settings file written by one test function is still
    // there for the next.
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::string m_dePage;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<QTimer> m_sampler;
    // Cleared only where a test wants to look at a single read.
    std::vector<Sample> m_samples;
    QStringList m_asked;
};

QTEST_MAIN(StorefrontWindowTest)
#include "StorefrontWindowTest.moc"
