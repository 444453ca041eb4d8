// From the analysis run to the history: the rows as the grid holds them become stored rows, a
// page's address gives back its category link and number, and a run aborted on page 3 keeps
// the pages it finished. The service answers on the asking thread and forgets askers that went.

#include "AnalysisRun.h"
#include "CategoryItem.h"
#include "Extractor.h"
#include "HistoryService.h"
#include "HistoryTestSupport.h"
#include "ListPageFixture.h"
#include "ProgramValues.h"
#include "RecordingHost.h"
#include "RunRecording.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

using namespace tallyglass;
using namespace testing_support;

// The extractor's row for a standard product: the link texts of "Product ID" and "Reviews",
// the rank as a number, every other cell as it is.
TEST(RunRecording, StoresTheGridRowAsShown)
{
    nothingText = QStringLiteral("NA");
    AmazonItemURL = QStringLiteral("/dp/");
    AmazonReviewsURL = QStringLiteral("/product-reviews/");
    const ListPageFixture &fixture = ListPageFixture::instance();
    ProductSpec seven = ProductSpec::numbered(7);
    seven.rank = QStringLiteral("007.");
    const ListPage read = readListPage(fixture.page(fixture.product(seven)), QStringLiteral("Books"),
                                       QStringLiteral("amazon.com"), QStringLiteral("."));
    ASSERT_EQ(read.rows.size(), 1u);
    const StoredRow r = storedRow(read.rows.front());
    StoredRow expected = row(7, QStringLiteral("B000000007"), QStringLiteral("Product 7"));
    EXPECT_EQ(r, expected);

    // Any product ID the extractor can produce (it is cut at the first "/"), and a missing
    // review count.
    ProductRow cells = read.rows.front();
    const QString id = QStringLiteral("A\">B?'<x>");
    cells[product::ProductId] = QStringLiteral("<a href=\"http://www.amazon.com/dp/") + id
                                + QStringLiteral("/?\">") + id + QStringLiteral("</a>");
    cells[product::Reviews] = QStringLiteral("<a href=\"http://www.amazon.com/product-reviews/")
                              + id + QStringLiteral("\">88</a>");
    EXPECT_EQ(storedRow(cells).productId, id);
    EXPECT_EQ(storedRow(cells).reviews, QStringLiteral("88"));
    cells[product::Reviews] = QStringLiteral("NA");
    EXPECT_EQ(storedRow(cells).reviews, QStringLiteral("NA"));
}

// Every address the run composes comes apart into its link and page number again, on both
// storefronts, whatever the link already holds.
TEST(RunRecording, SplitsPageAddressesAsTheRunComposesThem)
{
    const QString links[] = {
        QStringLiteral("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0"),
        QStringLiteral("http://www.amazon.co.uk/gp/bestsellers/kitchen?ie=UTF8&pg=2"),
        QStringLiteral("http://www.amazon.com/x?pg=4&a=b"),
        QString(),
    };
    for (const QString &link : links) {
        for (int site : {0, 1}) {
            for (int p = 1; p <= 5; ++p) {
                SCOPED_TRACE(composePageUrl(link, site, p).toStdString());
                QString back;
                int number = 0;
                ASSERT_TRUE(splitPageUrl(composePageUrl(link, site, p), site, &back, &number));
                EXPECT_EQ(back, link);
                EXPECT_EQ(number, p);
            }
        }
    }
    QString back;
    int number = 0;
    EXPECT_FALSE(splitPageUrl(QStringLiteral("http://www.amazon.com/books?pg=3"), 0, &back, &number));
    EXPECT_FALSE(splitPageUrl(QStringLiteral("http://www.amazon.com/books&pg=x"), 0, &back, &number));
}

// Abort pressed while page 3 is on its way: pages 1 and 2 are in the history, page 3 brought
// nothing, and the run is marked aborted.
TEST(RunRecording, ARunAbortedOnPageThreeKeepsItsFinishedPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    const QString item = MakeCategoryItem(
        QStringLiteral("http://www.amazon.com/best-sellers/zgbs/books/ref=zg_bs_nav_0"),
        QStringLiteral("Books"));
    RunChoices choices;
    choices.siteIndex = 0;
    choices.sourceIndex = 0;
    choices.categories = {runCategory(item)};

    RecordingHost host;
    StringGrid grid;
    ProductTable(grid).SetDataGrid(QStringLiteral("FULL"), 768);
    PageReadOptions options;
    options.domain = QStringLiteral("amazon.com");
    options.decimalSeparator = QStringLiteral(".");
    QStringList asked;
    {
        HistoryService service(file);
        RunRecording recording(&service, QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"), 0);
        const RunOutcome outcome = runAnalysis(choices, host, [&](const PageRequest &request) {
            asked << request.url;
            if (request.page == 3)
                tallyglass::abort = 1; // pressed while the page was awaited
            QString products;
            for (int k = 1; k <= 4; ++k) {
                products += ListPageFixture::instance().product(
                    ProductSpec::numbered((request.page - 1) * 4 + k));
            }
            const PageOutcome read = appendListPage(grid, ListPageFixture::instance().page(products),
                                                    request, options);
            recording.pageRead(request, read);
            return read;
        });
        ASSERT_EQ(outcome.status, RunStatus::Aborted);
        recording.finish(outcome);
        service.waitForIdle();
        EXPECT_FALSE(service.isOff()) << service.failure().toStdString();
    }
    tallyglass::abort = 0;
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(grid.rowCount(), 1 + 8);

    HistoryStore store;
    ASSERT_TRUE(store.open(file));
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().end, RunEnd::Aborted);
    EXPECT_EQ(runs->front().rows, 8);
    EXPECT_EQ(runs->front().list, QStringLiteral("Best Sellers"));
    EXPECT_EQ(sqlNumber(file, "SELECT count(DISTINCT page) FROM products"), 2);
    const auto last = store.lastRun();
    ASSERT_EQ(last->categories.size(), 1u);
    EXPECT_EQ(last->categories[0].caption, QStringLiteral("Books"));
    EXPECT_EQ(last->categories[0].link, CategoryItemLink(item));
    const auto changes = store.changes({QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"),
                                        CategoryItemLink(item)});
    ASSERT_EQ(changes->changes.size(), 8u);
    EXPECT_EQ(changes->changes.back().rankNow, 8);
}

// A run whose choices are refused, and a run recorded with the history off, leave nothing.
TEST(RunRecording, NothingIsWrittenWithoutAPage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    {
        HistoryService service(file);
        RunRecording refused(&service, QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"), 0);
        refused.finish(RunOutcome());
        RunRecording off(nullptr, QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"), 0);
        PageRequest request;
        request.url = QStringLiteral("http://www.amazon.com/x&pg=1");
        PageOutcome page;
        page.appended.push_back(ProductRow());
        off.pageRead(request, page);
        service.waitForIdle();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Answers arrive on the asking thread, through its event loop; an asker that is gone gets none.
// A history not made yet answers as an empty one and is not created by asking.
TEST(HistoryService, AnswersOnTheAskingThreadAndForgetsAskersThatWent)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryService service(file);

    QObject context;
    int answers = 0;
    service.lastRun(&context, [&](const std::optional<LastRun> &last, const QString &error) {
        ++answers;
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ASSERT_TRUE(last) << error.toStdString();
        EXPECT_FALSE(last->run);
    });
    service.waitForIdle();
    EXPECT_EQ(answers, 0); // not before the event loop runs
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(QFileInfo::exists(file));

    service.startRun({day(0), QStringLiteral("amazon.com"), QStringLiteral("Best Sellers")});
    service.recordPage(page(QStringLiteral("http://l&pg="), 1, {{1, "A"}}));
    service.finishRun(RunEnd::Done, day(0));
    auto gone = std::make_unique<QObject>();
    service.changes(gone.get(), {QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"),
                                 QStringLiteral("http://l&pg=")},
                    [&](const std::optional<CategoryChanges> &, const QString &) { ++answers; });
    service.rankHistory(&context,
                        {QStringLiteral("amazon.com"), QStringLiteral("Best Sellers"),
                         QStringLiteral("http://l&pg=")},
                        QStringLiteral("A"),
                        [&](const std::optional<std::vector<RankPoint>> &points, const QString &) {
                            ++answers;
                            ASSERT_TRUE(points);
                            EXPECT_EQ(points->size(), 1u);
                        });
    service.waitForIdle();
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 2);
}
