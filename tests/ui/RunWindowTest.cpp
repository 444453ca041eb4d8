// Start and Abort in the main window against a loopback storefront: the storefront's real
// addresses reach a server in this process through http_proxy. A timer samples the window
// while the run hands control to the event loop (between pages and while a page is awaited),
// and presses Abort at a chosen page; modal messages go to the host's answerer.

#include "MainFrm.h"

#include "GridView.h"
#include "ListPageFixture.h"
#include "LoopbackServer.h"
#include "TodaysStorefront.h"
#include "ProductTable.h"
#include "ProgramValues.h"
#include "RecordFile.h"
#include "fetch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace tallyglass;
using namespace testing_support;

namespace {

constexpr int productsPerPage = 2;

// What the window shows, sampled while a run is going on.
struct WindowState
{
    bool step1 = false;
    bool step2 = false;
    bool start = false;
    bool abort = false;
    bool progressShown = false;
    int progressMaximum = 0;
    QString status;
};

} // namespace

class RunWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        clearOtherProxies();
        QVERIFY(m_dir.isValid());
        m_cardsPage = capturedUsPage();
        QVERIFY(!m_cardsPage.empty());
        // Page n holds products continuing the numbering of the pages before it, so that a
        // row's rank tells which page it came from.
        m_server = std::make_unique<LoopbackServer>(
            [this](const HttpRequest &request) {
                if (isContinuation(request))
                    return continuationAnswer(request);
                const int page = pageNumber(request.target);
                m_lastPage = page;
                // Requests on hand at once, counted while the page is prepared.
                const RequestsOnHand::Held held(m_onHand);
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(m_slowMs > 0 ? m_slowMs.load() : page == m_abortOnPage ? 150 : 30));
                if (m_failPage == page) {
                    HttpReply reply;
                    reply.status = 500;
                    reply.body = "Internal error";
                    return reply;
                }
                if (m_serveCards)
                    return htmlReply(m_cardsPage);
                QString products;
                for (int k = 1; k <= productsPerPage; ++k)
                    products += ListPageFixture::instance().product(
                        ProductSpec::numbered((page - 1) * productsPerPage + k));
                return htmlReply(ListPageFixture::instance().page(products).toStdString());
            },
            std::chrono::seconds(100));
        proxyThrough(m_server->port());
    }

    void cleanupTestCase()
    {
        m_server.reset();
        ::unsetenv("http_proxy");
    }

    void init()
    {
        createForm();
        m_asked.clear();
        m_seen.clear();
        m_failPage = 0;
        m_serveCards = false;
        m_abortOnPage = 0;
        m_lastPage = 0;
        m_abortPressed = false;
        m_abortWhenAtOnce = 0;
        m_slowMs = 0;
        m_onHand.reset();
        m_sampler = std::make_unique<QTimer>();
        m_sampler->setInterval(5);
        connect(m_sampler.get(), &QTimer::timeout, this, &RunWindowTest::sample);
        m_sampler->start();
    }

    void cleanup()
    {
        m_sampler.reset();
        setCurrentHost(nullptr);
        m_form.reset();
        // Each test starts from the default settings.
        QFile::remove(m_dir.filePath(QStringLiteral("tallyglass.ini")));
    }

    // A US category, then a UK category: five pages each, the controls locked while the run
    // goes on and back afterwards, and the second run's rows after the first's.
    void startReadsFivePagesAndRestoresTheWindow()
    {
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        const std::vector<std::string> first = clickStart();
        QCOMPARE(first, fivePages("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg="));
        QCOMPARE(m_asked, QStringList());
        verifyIdleAfterRun();
        verifySeenWhileRunning(5);

        StringGrid &grid = m_form->dataGrid();
        QCOMPARE(grid.rowCount(), 1 + 10);
        verifyRows(1, 10, QStringLiteral("Books"), QStringLiteral("amazon.com"));
        QCOMPARE(grid.cell(product::Title, 1), QStringLiteral("Product 1"));
        QCOMPARE(grid.cell(product::SalePrice, 10), QStringLiteral("19.99"));

        m_seen.clear();
        choose(1, QStringLiteral("Hot New Releases"), QStringLiteral("Baby"));
        const std::vector<std::string> second = clickStart();
        QCOMPARE(second, fivePages("http://www.amazon.co.uk/gp/new-releases/baby/?pg="));
        verifyIdleAfterRun();
        verifySeenWhileRunning(5);
        QCOMPARE(grid.rowCount(), 1 + 20);
        verifyRows(1, 10, QStringLiteral("Books"), QStringLiteral("amazon.com"));
        verifyRows(11, 20, QStringLiteral("Baby"), QStringLiteral("amazon.co.uk"));
        QCOMPARE(m_asked, QStringList());
    }

    // Abort pressed while page 3 is awaited: that page's products are skipped, page 4 is never
    // asked for, and the next run starts normally.
    void abortDuringPageThreeRequestsNoPageFour()
    {
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        m_abortOnPage = 3;
        const std::vector<std::string> aborted = clickStart();
        QVERIFY(m_abortPressed);
        QCOMPARE(aborted, fivePages("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg=", 3));
        verifyIdleAfterRun(QStringLiteral("Aborted"));
        QCOMPARE(m_form->lastRun().status, RunStatus::Aborted);
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 4);
        verifyRows(1, 4, QStringLiteral("Books"), QStringLiteral("amazon.com"));
        QCOMPARE(m_asked, QStringList());

        m_abortOnPage = 0;
        QCOMPARE(clickStart().size(), size_t(5));
        verifyIdleAfterRun();
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 4 + 10);
    }

    // What the selectors name, whichever way they were set: a sub-category before its main
    // category, all main categories before the one chosen, and on the "Manual Select" page the
    // link alone; a link typed stays unread while the "Quick Select" page is shown.
    void selectorsNameWhatIsRead_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::newRow("sub-category wins over its main category") << QStringLiteral("sub");
        QTest::newRow("all categories win over the one chosen") << QStringLiteral("all");
        QTest::newRow("the link page wins over all categories") << QStringLiteral("link page");
        QTest::newRow("a link typed is unread on the quick page") << QStringLiteral("link typed");
    }
    void selectorsNameWhatIsRead()
    {
        QFETCH(QString, setUp);
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        const std::string books = "http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg=";
        const std::string link = "http://www.amazon.com/gp/bestsellers/x/l";
        auto *subs = find<QComboBox>("SubCategoriesCB");
        QString caption = QStringLiteral("Books");
        if (setUp == u"sub") {
            QVERIFY(subs->count() > 0);
            subs->setCurrentIndex(0);
            caption = subs->currentText();
        } else if (setUp == u"all") {
            auto *mains = find<QComboBox>("CategoriesCB");
            mains->setCurrentIndex(mains->count() - 1);
            find<QCheckBox>("AllCatsCB")->setChecked(true);
            caption = mains->itemText(0);
            m_abortOnPage = 2; // the first category tells enough
        } else {
            find<QLineEdit>("CatLinkEdit")->setText(QString::fromStdString(link));
            if (setUp == u"link page") {
                find<QCheckBox>("AllCatsCB")->setChecked(true);
                find<QTabWidget>("Step2PageControl")->setCurrentIndex(1);
                caption.clear(); // the pages give it
            }
        }
        const std::vector<std::string> asked = clickStart();
        QVERIFY(!asked.empty());
        if (setUp == u"link page")
            QCOMPARE(asked, fivePages(link + "&pg="));
        else if (setUp == u"link typed")
            QCOMPARE(asked, fivePages(books));
        else
            QVERIFY(asked.front() != books + "1");
        if (!caption.isEmpty())
            QCOMPARE(m_form->dataGrid().cell(product::Category, 1), caption);
    }

    void validationErrorLeavesTheWindowAsItWas_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("link"); // non-empty: typed on the "Manual Select" page
        QTest::addColumn<QString>("message");
        QTest::newRow("no storefront")
            << -1 << QString() << QString() << QString()
            << QStringLiteral("You must select an Amazon site to analyze.");
        QTest::newRow("no list")
            << 0 << QString() << QString() << QString()
            << QStringLiteral("You must select an Amazon data source.");
        QTest::newRow("no category")
            << 1 << QStringLiteral("Best Sellers") << QString() << QString()
            << QStringLiteral("You must select a category or select the \"Search all Categories\" checkbox.");
        QTest::newRow("https link")
            << 0 << QStringLiteral("Best Sellers") << QStringLiteral("Books")
            << QStringLiteral("https://www.amazon.com/gp/bestsellers/books")
            << QStringLiteral("The category link does not appear to be in the correct format, "
                              "make sure your link is correct.");
    }

    void validationErrorLeavesTheWindowAsItWas()
    {
        QFETCH(int, site);
        QFETCH(QString, list);
        QFETCH(QString, category);
        QFETCH(QString, link);
        QFETCH(QString, message);
        choose(site, list, category);
        if (!link.isEmpty()) {
            find<QTabWidget>("Step2PageControl")->setCurrentIndex(1);
            find<QLineEdit>("CatLinkEdit")->setText(link);
        }

        QVERIFY(clickStart().empty());
        QCOMPARE(m_asked, QStringList{QStringLiteral("warning: ") + message});
        QCOMPARE(m_seen.size(), size_t(0)); // never entered the running state
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QString()); // no "Done" either
        QVERIFY(find<QProgressBar>("ProgressBar1")->isHidden());
        QVERIFY(find<QToolButton>("GoBtn")->isEnabled());
        QVERIFY(!find<QToolButton>("AbortBtn")->isEnabled());
        QCOMPARE(m_form->dataGrid().rowCount(), 2);
        QVERIFY(m_form->dataGrid().cell(product::LinkMark, 1).isEmpty());
    }

    // A page that cannot be fetched at all: the fetcher's message once, the run stops, the
    // window is idle again, and the next run is not held up by the raised stop flag.
    void failedDownloadReportsOnceAndReturnsToIdle()
    {
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        {
            const RefusingPort refused;
            proxyThrough(refused.port());
            m_inRun = true;
            QTest::mouseClick(find<QToolButton>("GoBtn"), Qt::LeftButton);
            m_inRun = false;
            proxyThrough(m_server->port());
        }
        // The fetcher's message, and no second one at the end: the run had nothing else to tell.
        QCOMPARE(m_asked, (QStringList{QStringLiteral("warning: ") + connectionErrorMessage()}));
        verifyIdleAfterRun(QStringLiteral("Done, with errors"));
        QCOMPARE(m_form->dataGrid().rowCount(), 2);
        QVERIFY(m_form->dataGrid().cell(product::LinkMark, 1).isEmpty());
        for (const WindowState &s : m_seen) // page 1 only; the run stopped before page 2
            QVERIFY2(s.status.isEmpty() || s.status == u"Processing page 1 of 5", qPrintable(s.status));
        // The grid is still empty: its next change of any kind (here a column's width, as a
        // drag or a resize of the window sets it) empties the run's status text.
        m_form->dataGrid().setColWidth(product::Title, 120);
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QString());

        m_asked.clear();
        QCOMPARE(clickStart().size(), size_t(5));
        QCOMPARE(m_asked, QStringList());
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 10);
    }

    // A page the storefront answers with an error: the other pages are read, and the run says
    // which page is missing instead of "Done".
    void errorPageIsToldAtTheEnd()
    {
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        m_failPage = 3;
        // Twice: the first attempt and the fallback.
        const std::vector<std::string> asked = clickStart();
        QCOMPARE(asked.size(), size_t(6));
        QCOMPARE(m_asked, QStringList{QStringLiteral("warning: 1 page could not be read: Books page 3 "
                                                     "(HTTP 500). The other rows are in the table.")});
        verifyIdleAfterRun(QStringLiteral("Done, with errors"));
        QCOMPARE(m_form->dataGrid().rowCount(), 1 + 8);
        QCOMPARE(m_form->dataGrid().cell(product::Rank, 5), QStringLiteral("7"));
        QCOMPARE(m_form->lastRun().failedPages.size(), size_t(1));
    }

    // Today's pages in the window, as on the command line: all 50 ranks of the captured page,
    // the 20 without a card in the page through its continuation (three requests), and the
    // category ends when a page adds nothing new (the storefront answers every page with the
    // same one here).
    void todaysPageFillsTheGrid()
    {
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        m_serveCards = true;
        const std::vector<std::string> targets = clickStart();
        const std::vector<std::string> pages =
            fivePages("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0&pg=", 2);
        QCOMPARE(targets.size(), size_t(5));
        QCOMPARE(targets.front(), pages[0]);
        QCOMPARE(targets.back(), pages[1]);
        verifyIdleAfterRun();
        QCOMPARE(m_asked, QStringList());
        const StringGrid &grid = m_form->dataGrid();
        QCOMPARE(grid.rowCount(), 1 + 50);
        for (int row = 1; row <= 50; ++row)
            QCOMPARE(grid.cell(product::Rank, row), QString::number(row));
        QCOMPARE(grid.cell(product::SalePrice, 1), QStringLiteral("59.99"));
        QCOMPARE(grid.cell(product::Category, 1), QStringLiteral("Books"));
        QCOMPARE(grid.cell(product::Title, 31), QString::fromStdString(madeFields(31).title));
        QCOMPARE(grid.cell(product::SalePrice, 50), QString::fromStdString(madeFields(50).price));
    }

    // Commands run from the window's events in the middle of a page act on the rows so far: a
    // save holds the products read before it, and a Clear is not undone by the rest of the page.
    void saveAndClearInTheMiddleOfAPage()
    {
        // Rows go in one by one as they are read when the run reads one page at a time; with
        // more connections a page goes in whole, once the run comes to it.
        useSettings("[SETTINGS]\nConnections=1\n");
        choose(0, QStringLiteral("Best Sellers"), QStringLiteral("Books"));
        const QString file = m_dir.filePath(QStringLiteral("midrun.tgp"));
        m_form->host().setFileAnswerer([&file](const QString &, const QString &, const QString &,
                                               const QString &, const QString &) { return file; });
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return true;
        });
        // Product 5 is the first of page 3. Once its row is in, the next event handling (before
        // product 6 is read) saves and clears through the window's own commands.
        StringGrid &grid = m_form->dataGrid();
        int rowsAtSave = 0;
        bool posted = false;
        const auto connection = connect(m_form->gridView()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (posted || grid.rowCount() != 1 + 5)
                return;
            posted = true;
            QTimer::singleShot(0, this, [&] {
                rowsAtSave = grid.rowCount();
                m_form->findChild<QAction *>(QStringLiteral("SavetoProjectfile1"))->trigger();
                QTest::mouseClick(find<QPushButton>("DataClearBtn"), Qt::LeftButton);
            });
        });
        QCOMPARE(clickStart().size(), size_t(5));
        disconnect(connection);
        verifyIdleAfterRun();
        QCOMPARE(rowsAtSave, 1 + 5);
        QCOMPARE(m_asked, QStringList{QStringLiteral("question: Clear all data?")});

        StringGrid saved;
        QVERIFY(loadRecordFile(file, saved).ok());
        QCOMPARE(saved.rowCount(), 1 + 5);
        QCOMPARE(saved.cell(product::Rank, 5), QStringLiteral("5"));
        // The rest of page 3 and pages 4 and 5, from row 1 of the cleared grid.
        QCOMPARE(grid.rowCount(), 1 + 5);
        for (int row = 1; row <= 5; ++row)
            QCOMPARE(grid.cell(product::Rank, row), QString::number(5 + row));
    }

    // With four connections the categories of a list are read side by side: the status says how
    // many requests are in flight, and the rows are those of one connection, in the same order.
    void allCategoriesSideBySide()
    {
        useSettings("[SETTINGS]\nConnections=4\n");
        choose(1, QStringLiteral("Hot New Releases"), QString());
        find<QCheckBox>("AllCatsCB")->setChecked(true);
        const int categories = find<QComboBox>("CategoriesCB")->count();
        QVERIFY(categories > 4);
        const std::vector<std::string> asked = clickStart();
        QCOMPARE(int(asked.size()), 5 * categories);
        verifyIdleAfterRun();
        QCOMPARE(m_asked, QStringList());
        // Never more than four; at least two at some point, however busy the machine.
        const int most = m_onHand.most();
        QVERIFY2(most >= 2 && most <= 4, qPrintable(QString::number(most)));
        QStringList statuses;
        for (const WindowState &state : m_seen)
            statuses << state.status;
        QVERIFY2(statuses.filter(QStringLiteral(" at once)")).size() > 0, qPrintable(statuses.join(u'|')));
        const StringGrid &grid = m_form->dataGrid();
        QCOMPARE(grid.rowCount(), 1 + 10 * categories);
        for (int c = 0; c < categories; ++c)
            verifyRows(1 + 10 * c, 10 * (c + 1), find<QComboBox>("CategoriesCB")->itemText(c),
                       QStringLiteral("amazon.co.uk"));
    }

    // Abort while four pages are awaited: every request in flight ends at once, long before
    // the pages would have come, and the window is idle again with "Aborted".
    void abortEndsTheRequestsInFlightAtOnce()
    {
        useSettings("[SETTINGS]\nConnections=4\n");
        choose(1, QStringLiteral("Hot New Releases"), QString());
        find<QCheckBox>("AllCatsCB")->setChecked(true);
        m_slowMs = 4000;
        m_abortWhenAtOnce = 4;
        QElapsedTimer clock;
        clock.start();
        clickStart();
        const qint64 took = clock.elapsed();
        QVERIFY(m_abortPressed);
        verifyIdleAfterRun(QStringLiteral("Aborted"));
        QCOMPARE(m_form->lastRun().status, RunStatus::Aborted);
        QVERIFY(!ProductTable::holdsData(m_form->dataGrid())); // no page had come
        QCOMPARE(m_asked, QStringList());
        QVERIFY2(took < m_slowMs, qPrintable(QString::number(took)));
    }

    // The settings file's UserAgent is the first attempt's identity; one that could add
    // headers is not used. Both attempts ask for the storefront's language.
    void userAgentFromTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("sent");
        const QString builtIn = QString::fromLatin1(kBrowserAgent);
        QTest::newRow("set") << QByteArray("[SETTINGS]\nUserAgent=Mozilla/5.0 (X11; Linux) Tg/3\n")
                             << QStringLiteral("Mozilla/5.0 (X11; Linux) Tg/3");
        QTest::newRow("not set") << QByteArray("[SETTINGS]\nWorkingDir=/tmp/\n") << builtIn;
        QTest::newRow("control character") << QByteArray("[SETTINGS]\nUserAgent=Tg\x01X\n") << builtIn;
    }
    void userAgentFromTheSettingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, sent);
        QFile ini(m_dir.filePath(QStringLiteral("tallyglass.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
        ini.close();
        createForm();
        ini.remove();

        choose(1, QStringLiteral("Best Sellers"), QStringLiteral("Baby"));
        m_failPage = 1; // so that the fallback asks too
        const size_t before = m_server->requests().size();
        clickStart();
        const std::vector<HttpRequest> requests = m_server->requests();
        QVERIFY(requests.size() >= before + 2);
        QCOMPARE(QString::fromStdString(requests[before].header("user-agent")), sent);
        QVERIFY(requests[before + 1].header("user-agent").rfind("SoftApp", 0) == 0);
        QCOMPARE(requests[before].header("accept-language"), std::string("en-GB,en;q=0.9"));
        QCOMPARE(requests[before + 1].header("accept-language"), std::string("en-GB,en;q=0.9"));
    }

private:
    // A window made as the program makes it, reading the settings file beside its executable.
    void createForm()
    {
        setCurrentHost(nullptr);
        m_form.reset();
        m_form = std::make_unique<TMainForm>(m_dir.filePath(QStringLiteral("tallyglass")));
        m_form->host().setModalAnswerer([this](const QString &kind, const QString &text) {
            m_asked << kind + QStringLiteral(": ") + text;
            return false;
        });
        m_form->host().setUrlOpener([](const QUrl &) {});
        // The fetcher's messages and event handling go through the current host.
        setCurrentHost(&m_form->host());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    template<typename W>
    W *find(const char *name) const
    {
        W *w = m_form->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    // Picks storefront, list and category as a user would; an index of -1 or an empty caption
    // leaves that selector and the ones after it unselected.
    void choose(int site, const QString &list, const QString &category)
    {
        find<QComboBox>("AmazonSiteCB")->setCurrentIndex(site);
        if (list.isEmpty())
            return;
        auto *sources = find<QComboBox>("AmazonSourceCB");
        sources->setCurrentIndex(sources->findText(list));
        QVERIFY(sources->currentIndex() >= 0);
        if (category.isEmpty())
            return;
        auto *categories = find<QComboBox>("CategoriesCB");
        categories->setCurrentIndex(categories->findText(category));
        QVERIFY(categories->currentIndex() >= 0);
    }

    // A new window that reads `ini` as its settings file.
    void useSettings(const QByteArray &ini)
    {
        QFile file(m_dir.filePath(QStringLiteral("tallyglass.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        createForm();
    }

    // Presses Start and returns the addresses the run asked for.
    std::vector<std::string> clickStart()
    {
        const size_t before = m_server->requests().size();
        m_inRun = true;
        QTest::mouseClick(find<QToolButton>("GoBtn"), Qt::LeftButton);
        m_inRun = false;
        std::vector<std::string> targets;
        const std::vector<HttpRequest> requests = m_server->requests();
        for (size_t i = before; i < requests.size(); ++i)
            targets.push_back(requests[i].target);
        return targets;
    }

    static std::vector<std::string> fivePages(const std::string &link, int upTo = 5)
    {
        std::vector<std::string> targets;
        for (int page = 1; page <= upTo; ++page)
            targets.push_back(link + std::to_string(page));
        return targets;
    }

    void sample()
    {
        if (!m_inRun)
            return;
        auto *progress = find<QProgressBar>("ProgressBar1");
        m_seen.push_back({find<QTabWidget>("Step1PageControl")->isEnabled(),
                          find<QTabWidget>("Step2PageControl")->isEnabled(),
                          find<QToolButton>("GoBtn")->isEnabled(),
                          find<QToolButton>("AbortBtn")->isEnabled(),
                          !progress->isHidden(),
                          progress->maximum(),
                          find<QLabel>("StatusPanel1")->text()});
        const bool allInFlight = m_abortWhenAtOnce > 0
            && m_seen.back().status.endsWith(QStringLiteral("(%1 at once)").arg(m_abortWhenAtOnce));
        if (((m_abortOnPage > 0 && m_lastPage >= m_abortOnPage) || allInFlight) && !m_abortPressed) {
            m_abortPressed = true;
            QTest::mouseClick(find<QToolButton>("AbortBtn"), Qt::LeftButton);
        }
    }

    // Every sample shows the running state, and every page's status text was on show.
    void verifySeenWhileRunning(int pages)
    {
        QVERIFY(!m_seen.empty());
        QStringList statuses;
        for (const WindowState &s : m_seen) {
            QVERIFY(!s.step1 && !s.step2 && !s.start);
            QVERIFY(s.abort);
            QVERIFY(s.progressShown);
            // The first sample can come before the run has set its status and progress.
            if (s.status.startsWith(u"Processing page"))
                QCOMPARE(s.progressMaximum, pages);
            if (!statuses.contains(s.status))
                statuses << s.status;
        }
        for (int page = 1; page <= pages; ++page) {
            const QString text = QStringLiteral("Processing page %1 of %2").arg(page).arg(pages);
            QVERIFY2(statuses.contains(text), qPrintable(statuses.join(u'|')));
        }
    }

    void verifyIdleAfterRun(const QString &status = QStringLiteral("Done"))
    {
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), status);
        QVERIFY(find<QProgressBar>("ProgressBar1")->isHidden());
        QCOMPARE(find<QProgressBar>("ProgressBar1")->value(), 0); // the next run starts at 0
        QVERIFY(find<QToolButton>("GoBtn")->isEnabled());
        QVERIFY(!find<QToolButton>("AbortBtn")->isEnabled());
        QVERIFY(find<QTabWidget>("Step1PageControl")->isEnabled());
        QVERIFY(find<QTabWidget>("Step2PageControl")->isEnabled());
        QVERIFY(!m_form->isRunning());
    }

    // Rows first..last hold products 1, 2, … of one run, in page order.
    void verifyRows(int first, int last, const QString &category, const QString &domain)
    {
        const StringGrid &grid = m_form->dataGrid();
        for (int row = first; row <= last; ++row) {
            const int n = row - first + 1;
            QCOMPARE(grid.cell(product::Rank, row), QString::number(n));
            QCOMPARE(grid.cell(product::Category, row), category);
            QCOMPARE(grid.cell(product::LinkMark, row),
                     QStringLiteral("<Z>http://www.%1/dp/B0%2</Z>").arg(domain).arg(n, 8, 10, QLatin1Char('0')));
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<QTimer> m_sampler;
    QStringList m_asked;
    std::vector<WindowState> m_seen;
    bool m_inRun = false;
    bool m_abortPressed = false;
    std::atomic<int> m_abortOnPage{0};
    std::atomic<int> m_failPage{0}; // answered with HTTP 500
    std::atomic<bool> m_serveCards{false};
    std::string m_cardsPage;
    std::atomic<int> m_lastPage{0};
    std::atomic<int> m_slowMs{0}; // every page takes this long when set
    RequestsOnHand m_onHand;
    int m_abortWhenAtOnce = 0;    // Abort once the status shows this many requests in flight
};

QTEST_MAIN(RunWindowTest)
#include "RunWindowTest.moc"
