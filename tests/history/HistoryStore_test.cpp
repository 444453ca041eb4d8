// The run history store against real SQLite files in temporary folders: what is recorded comes
// back exactly, the changes between runs, a product's ranks, pruning, the migration of a file
// from the first schema version, a crash in the middle of a page, and two programs recording
// at once.

#include "HistoryTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace tallyglass;
using namespace testing_support;

namespace {

const QString booksLink = QStringLiteral("http://www.amazon.com/best-sellers/zgbs/books&pg=");
const QString babyLink = QStringLiteral("http://www.amazon.com/best-sellers/zgbs/baby&pg=");
const QString bestSellers = QStringLiteral("Best Sellers");

CategoryKey key(const QString &link, const QString &list = bestSellers)
{
    return {QStringLiteral("amazon.com"), list, link};
}

// A change as one short text: "up 1 2 B".
std::vector<std::string> describe(const std::vector<ProductChange> &changes)
{
    std::vector<std::string> out;
    for (const ProductChange &c : changes) {
        out.push_back(QStringLiteral("%1 %2 %3 %4")
                          .arg(changeWord(c.kind),
                               c.rankNow ? QString::number(*c.rankNow) : QStringLiteral("-"),
                               c.rankBefore ? QString::number(*c.rankBefore) : QStringLiteral("-"),
                               c.productId)
                          .toStdString());
    }
    return out;
}

class HistoryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sub/folder/history.sqlite"));
        ASSERT_TRUE(m_store.open(m_path)) << m_store.error().message.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_path;
    HistoryStore m_store;
};

} // namespace

// Texts of any kind, SQL-looking ones included, come back exactly as they went in: they are
// bound, never part of a statement. Every cell of a row is stored.
TEST_F(HistoryStoreTest, StoresAnyTextExactly)
{
    const QString hostileId = QStringLiteral("'); DROP TABLE runs; --");
    const QString title = QString::fromUtf8("Tab\there \"quoted\" 'single' back\\slash\r\nnext "
                                            "\xF0\x9F\x98\x80 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D %_*")
                          + QChar(0) + QStringLiteral("after NUL");
    const QString caption = QStringLiteral("Caption ' OR 1=1 --");
    const QString link = QStringLiteral("http://www.amazon.com/x?a='b'&c=\"d\"&pg=");
    const QString list = QStringLiteral("List \"with\" quotes");
    const QString longTitle(100000, u'ẞ');

    PageRecord p = page(link, 1, {{1, "B0001"}}, caption);
    p.rows.front().productId = hostileId;
    p.rows.front().title = title;
    p.rows.push_back(row(2, QStringLiteral("B0002"), longTitle));
    p.rows.back().days = QStringLiteral("NA");
    const qint64 id = recordRun(m_store, day(0), {p}, list);

    const auto last = m_store.lastRun();
    ASSERT_TRUE(last && last->run);
    EXPECT_EQ(last->run->id, id);
    EXPECT_EQ(last->run->list, list);
    ASSERT_EQ(last->categories.size(), 1u);
    EXPECT_EQ(last->categories[0].caption, caption);
    EXPECT_EQ(last->categories[0].link, link);

    const auto changes = m_store.changes(key(link, list));
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->changes.size(), 2u);
    EXPECT_EQ(changes->changes[0].productId, hostileId);
    EXPECT_EQ(changes->changes[0].title, title);
    EXPECT_EQ(changes->changes[1].title, longTitle);

    const auto appearances = m_store.productHistory(hostileId);
    ASSERT_TRUE(appearances);
    ASSERT_EQ(appearances->size(), 1u);
    EXPECT_EQ(appearances->front().category, caption);
    EXPECT_EQ(appearances->front().started, day(0));

    // The tables are all still there, and every cell of the row was kept.
    EXPECT_EQ(sqlNumber(m_path, "SELECT count(*) FROM runs"), 1);
    EXPECT_EQ(sqlNumber(m_path, "SELECT count(*) FROM products WHERE page = 1 AND days = '12'"
                                " AND list_price = '25.00' AND sale_price = '19.99'"
                                " AND savings = '5.01' AND savings_percent = '20' AND comm = '0.80'"
                                " AND rating = '4.5' AND reviews = '1234'"),
              1);
}

// The changes of a category: the newest run that holds it against the one before, each product
// at its best rank, new/up/down/same by the rank now, then the ones gone by the rank before.
TEST_F(HistoryStoreTest, ChangesCompareTheNewestTwoRunsOfACategory)
{
    struct Run
    {
        QString list;
        std::vector<PageRecord> pages;
    };
    struct Case
    {
        const char *name;
        std::vector<Run> runs;
        CategoryKey key;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing recorded", {}, key(booksLink), {}},
        {"one run: every product is new",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}, {2, "B"}})}}},
         key(booksLink),
         {"new 1 - A", "new 2 - B"}},
        {"two runs",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}, {2, "B"}, {3, "C"}}),
                         page(booksLink, 2, {{4, "D"}, {5, "E"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "B"}, {2, "A"}, {3, "C"}}),
                         page(booksLink, 2, {{4, "F"}, {6, "D"}})}}},
         key(booksLink),
         {"up 1 2 B", "down 2 1 A", "same 3 3 C", "new 4 - F", "down 6 4 D", "gone - 5 E"}},
        {"three runs: the oldest no longer counts",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}, {2, "B"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "B"}, {2, "C"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "C"}, {2, "A"}})}}},
         key(booksLink),
         {"up 1 2 C", "new 2 - A", "gone - 1 B"}},
        {"a product in two categories is compared within each",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}, {2, "B"}}),
                         page(babyLink, 1, {{1, "B"}, {2, "A"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "B"}, {2, "A"}}),
                         page(babyLink, 1, {{1, "B"}, {2, "A"}})}}},
         key(babyLink),
         {"same 1 1 B", "same 2 2 A"}},
        {"a product listed twice counts at its best rank",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}, {2, "B"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "B"}, {3, "A"}}),
                         page(booksLink, 2, {{21, "A"}})}}},
         key(booksLink),
         {"up 1 2 B", "down 3 1 A"}},
        {"a newest run without rows of the category is passed over",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}})}},
          {bestSellers, {page(booksLink, 1, {{1, "B"}})}},
          {bestSellers, {page(booksLink, 1, {})}}},
         key(booksLink),
         {"new 1 - B", "gone - 1 A"}},
        {"another list with the same link is kept apart",
         {{bestSellers, {page(booksLink, 1, {{1, "A"}})}},
          {QStringLiteral("Hot New Releases"), {page(booksLink, 1, {{1, "B"}})}},
          {bestSellers, {page(booksLink, 1, {{2, "A"}})}}},
         key(booksLink),
         {"down 2 1 A"}},
        {"equal ranks in the order of their IDs",
         {{bestSellers, {page(booksLink, 1, {{3, "Z"}, {3, "Y"}})}}},
         key(booksLink),
         {"new 3 - Y", "new 3 - Z"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryStore store;
        const QString path = m_dir.filePath(QStringLiteral("changes%1.sqlite").arg(++n));
        ASSERT_TRUE(store.open(path));
        int d = 0;
        for (const Run &run : c.runs)
            recordRun(store, day(d++), run.pages, run.list);
        const auto changes = store.changes(c.key);
        ASSERT_TRUE(changes) << store.error().message.toStdString();
        EXPECT_EQ(describe(changes->changes), c.expected);
        EXPECT_EQ(changes->now.has_value(), !c.expected.empty());
    }
}

// The titles: the newer run's for products present, the older run's for products gone.
TEST_F(HistoryStoreTest, ChangesCarryTheTitlesAndTheRunTimes)
{
    PageRecord first = page(booksLink, 1, {{1, "A"}, {2, "B"}});
    first.rows[0].title = QStringLiteral("Old A");
    first.rows[1].title = QStringLiteral("Old B");
    PageRecord second = page(booksLink, 1, {{1, "A"}});
    second.rows[0].title = QStringLiteral("New A");
    recordRun(m_store, day(0), {first});
    recordRun(m_store, day(3), {second});
    const auto changes = m_store.changes(key(booksLink));
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->changes.size(), 2u);
    EXPECT_EQ(changes->changes[0].title, QStringLiteral("New A"));
    EXPECT_EQ(changes->changes[1].title, QStringLiteral("Old B"));
    EXPECT_EQ(changes->now, day(3));
    EXPECT_EQ(changes->before, day(0));
}

TEST(CategoryNode, NamesTheCategoryWithinItsList)
{
    const struct
    {
        const char *link;
        const char *node;
    } cases[] = {
        {"http://www.amazon.com/best-sellers/zgbs/hi/ref=zg_bs_nav_0", "hi"},
        {"https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi", "hi"},
        {"https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi/ref=zg_bs_nav_hi_0?pd_rd_w=x", "hi"},
        {"http://www.amazon.com/gp/bestsellers/hi/", "hi"},
        {"http://www.amazon.co.uk/best-sellers/zgbs/baby/63026031/ref=zg_bs_nav_by_1_by", "baby/63026031"},
        {"http://www.amazon.com/gp/top-rated/Appliances/ref=zg_bs_nav_0", "appliances"},
        {"http://www.amazon.com/gp/movers-and-shakers/music/34/ref=zg_bs_nav_m_1_m", "music/34"},
        {"http://example.test/some/page", "some/page"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(categoryNode(QString::fromUtf8(c.link)), QString::fromUtf8(c.node));
    }
}

// A category chosen from the selectors and the same list pasted as a link are one category:
// compared with each other, its ranks in one chart, whichever link asks.
TEST_F(HistoryStoreTest, OneCategoryWhateverItWasChosenBy)
{
    const QString chosen = QStringLiteral("http://www.amazon.com/best-sellers/zgbs/hi/ref=zg_bs_nav_0");
    const QString pasted = QStringLiteral("https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi");
    recordRun(m_store, day(0), {page(chosen, 1, {{1, "A"}, {2, "B"}}, QStringLiteral("Home Improvement"))});
    recordRun(m_store, day(1), {page(pasted, 1, {{1, "B"}, {2, "A"}}, QStringLiteral("Tools and Home Improvement"))});
    for (const QString &link : {chosen, pasted}) {
        SCOPED_TRACE(link.toStdString());
        const auto changes = m_store.changes(key(link));
        ASSERT_TRUE(changes);
        EXPECT_EQ(changes->now, day(1));
        EXPECT_EQ(changes->before, day(0));
        EXPECT_EQ(describe(changes->changes), (std::vector<std::string>{"up 1 2 B", "down 2 1 A"}));
        const auto ranks = m_store.rankHistory(key(link), QStringLiteral("A"));
        ASSERT_TRUE(ranks);
        EXPECT_EQ(ranks->size(), 2u);
    }
    // Another storefront's list of the same node is another category.
    EXPECT_FALSE(m_store.changes({QStringLiteral("amazon.co.uk"), bestSellers, chosen})->now);
}

// Runs in the order they were recorded (whatever their clocks said), with their categories,
// rows and how they ended; the last run with its categories in the order they were read.
TEST_F(HistoryStoreTest, RunsAndTheLastRun)
{
    recordRun(m_store, day(2), {page(booksLink, 1, {{1, "A"}}), page(babyLink, 1, {{1, "B"}, {2, "C"}})},
              bestSellers, RunEnd::Aborted);
    recordRun(m_store, day(1), {page(booksLink, 1, {{1, "A"}})}, bestSellers, RunEnd::WithErrors);
    // A run that never ended: the program stopped after its first page.
    ASSERT_TRUE(m_store.recordFirstPage({day(0), QStringLiteral("amazon.co.uk"), bestSellers},
                                        page(babyLink, 1, {{1, "X"}}, QString())));

    const auto runs = m_store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_EQ((*runs)[0].started, day(2));
    EXPECT_EQ((*runs)[0].end, RunEnd::Aborted);
    EXPECT_EQ((*runs)[0].categories, 2);
    EXPECT_EQ((*runs)[0].rows, 3);
    EXPECT_EQ((*runs)[1].end, RunEnd::WithErrors);
    EXPECT_EQ((*runs)[1].ended, day(1).addSecs(60));
    EXPECT_EQ((*runs)[2].site, QStringLiteral("amazon.co.uk"));
    EXPECT_FALSE((*runs)[2].end);
    EXPECT_FALSE((*runs)[2].ended);

    const auto last = m_store.lastRun();
    ASSERT_TRUE(last && last->run);
    EXPECT_EQ(last->run->started, day(0));
    ASSERT_EQ(last->categories.size(), 1u);
    EXPECT_EQ(last->categories[0].caption, QString()); // a pasted link's page without a title
}

// A pasted link's caption comes from its pages: the first page that had one names it.
TEST_F(HistoryStoreTest, ACategoryTakesTheFirstCaptionItsPagesGive)
{
    recordRun(m_store, day(0), {page(booksLink, 1, {{1, "A"}}, QString()),
                                page(booksLink, 2, {{21, "B"}}, QStringLiteral("Books")),
                                page(booksLink, 3, {{41, "C"}}, QStringLiteral("Other"))});
    const auto last = m_store.lastRun();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->categories.size(), 1u);
    EXPECT_EQ(last->categories[0].caption, QStringLiteral("Books"));
}

// A product's ranks: one point per run that holds it, in its own category only; and every
// category it was listed in.
TEST_F(HistoryStoreTest, RankHistoryAndProductHistory)
{
    recordRun(m_store, day(0), {page(booksLink, 1, {{5, "A"}}), page(babyLink, 1, {{40, "A"}})});
    recordRun(m_store, day(1), {page(booksLink, 1, {{1, "B"}})});
    recordRun(m_store, day(2), {page(booksLink, 1, {{2, "A"}}), page(booksLink, 2, {{30, "A"}})});

    const auto points = m_store.rankHistory(key(booksLink), QStringLiteral("A"));
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 2u);
    EXPECT_EQ((*points)[0].started, day(0));
    EXPECT_EQ((*points)[0].rank, 5);
    EXPECT_EQ((*points)[1].started, day(2));
    EXPECT_EQ((*points)[1].rank, 2);

    const auto appearances = m_store.productHistory(QStringLiteral("A"));
    ASSERT_TRUE(appearances);
    ASSERT_EQ(appearances->size(), 3u);
    EXPECT_EQ((*appearances)[0].rank, 5);
    EXPECT_EQ((*appearances)[1].rank, 40);
    EXPECT_EQ((*appearances)[2].rank, 2);
    EXPECT_TRUE(m_store.productHistory(QStringLiteral("a"))->empty()); // IDs match exactly
}

// Pruning deletes the older runs with their categories and rows, and nothing else.
TEST_F(HistoryStoreTest, PruneDeletesOlderRunsWithTheirRows)
{
    recordRun(m_store, day(0), {page(booksLink, 1, {{1, "A"}, {2, "B"}}), page(babyLink, 1, {{1, "C"}})});
    recordRun(m_store, day(1), {page(booksLink, 1, {{1, "A"}})});
    recordRun(m_store, day(5), {page(booksLink, 1, {{1, "B"}})});

    EXPECT_EQ(m_store.prune(day(0)), 0);
    EXPECT_EQ(m_store.prune(day(1).addSecs(1)), 2);
    EXPECT_EQ(m_store.runs()->size(), 1u);
    EXPECT_EQ(sqlNumber(m_path, "SELECT count(*) FROM categories"), 1);
    EXPECT_EQ(sqlNumber(m_path, "SELECT count(*) FROM products"), 1);
    EXPECT_EQ(describe(m_store.changes(key(booksLink))->changes),
              std::vector<std::string>{"new 1 - B"});
}

// A file from the first schema version, as that version wrote it, is brought up to date on
// opening: its runs stay, the lookups get their indexes, and recording goes on.
TEST_F(HistoryStoreTest, MigratesAFileFromTheFirstVersion)
{
    const QString path = m_dir.filePath(QStringLiteral("v1.sqlite"));
    sqlExec(path,
            "PRAGMA journal_mode = WAL;"
            "BEGIN;"
            "CREATE TABLE runs (id INTEGER PRIMARY KEY, started INTEGER NOT NULL, ended INTEGER,"
            " site TEXT NOT NULL, list TEXT NOT NULL, outcome TEXT);"
            "CREATE TABLE categories (id INTEGER PRIMARY KEY,"
            " run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
            " link TEXT NOT NULL, caption TEXT NOT NULL, UNIQUE (run_id, link));"
            "CREATE TABLE products (id INTEGER PRIMARY KEY,"
            " category_id INTEGER NOT NULL REFERENCES categories(id) ON DELETE CASCADE,"
            " page INTEGER NOT NULL, rank INTEGER NOT NULL, product_id TEXT NOT NULL,"
            " title TEXT NOT NULL, days TEXT NOT NULL, list_price TEXT NOT NULL,"
            " sale_price TEXT NOT NULL, savings TEXT NOT NULL, savings_percent TEXT NOT NULL,"
            " comm TEXT NOT NULL, rating TEXT NOT NULL, reviews TEXT NOT NULL);"
            "CREATE INDEX products_by_category ON products(category_id);"
            "PRAGMA application_id = 1413958728;"
            "PRAGMA user_version = 1;"
            "INSERT INTO runs VALUES (1, 1709285400000, 1709285460000, 'amazon.com',"
            " 'Best Sellers', 'done');"
            "INSERT INTO categories VALUES (1, 1, 'http://www.amazon.com/books&pg=', 'Books');"
            "INSERT INTO products VALUES (1, 1, 1, 1, 'A', 'Title A', '1', '2', '3', '4', '5',"
            " '6', '7', '8');"
            "INSERT INTO products VALUES (2, 1, 1, 2, 'B', 'Title B', '1', '2', '3', '4', '5',"
            " '6', '7', '8');"
            "COMMIT;");

    HistoryStore store;
    ASSERT_TRUE(store.open(path)) << store.error().message.toStdString();
    EXPECT_EQ(sqlNumber(path, "PRAGMA user_version"), HistoryStore::schemaVersion);
    EXPECT_EQ(sqlNumber(path, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name IN"
                              " ('categories_by_link', 'products_by_product', 'runs_by_start')"),
              3);
    // The changes of a category walk the link's index newest first and stop early.
    EXPECT_EQ(sqlNumber(path, "SELECT count(*) FROM pragma_index_info('categories_by_link')"), 2);
    const CategoryKey books = key(QStringLiteral("http://www.amazon.com/books&pg="));
    recordRun(store, QDateTime::currentDateTimeUtc(),
              {page(books.link, 1, {{1, "B"}, {2, "C"}})});
    EXPECT_EQ(describe(store.changes(books)->changes),
              (std::vector<std::string>{"up 1 2 B", "new 2 - C", "gone - 1 A"}));
    EXPECT_EQ(store.runs()->front().started, QDateTime::fromMSecsSinceEpoch(1709285400000, Qt::UTC));
    // Foreign keys are on for the migrated file too.
    EXPECT_EQ(store.prune(QDateTime::currentDateTimeUtc().addDays(1)), 2);
    EXPECT_EQ(sqlNumber(path, "SELECT count(*) FROM products"), 0);

    // Opening it again finds it current and changes nothing.
    store.close();
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(sqlNumber(path, "PRAGMA user_version"), HistoryStore::schemaVersion);
}

// A program that dies in the middle of a run keeps every page it finished and nothing of the
// page it was writing; the run shows as never ended.
TEST_F(HistoryStoreTest, ACrashKeepsTheFinishedPagesOnly)
{
    const QString path = m_dir.filePath(QStringLiteral("crash.sqlite"));
    QProcess probe;
    probe.start(QStringLiteral(TALLYGLASS_HISTORY_PROBE), {QStringLiteral("crash"), path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 3) << probe.readAllStandardError().toStdString();

    HistoryStore store;
    ASSERT_TRUE(store.open(path)) << store.error().message.toStdString();
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->front().rows, 40);
    EXPECT_FALSE(runs->front().end);
    EXPECT_EQ(sqlNumber(path, "SELECT count(*) FROM products WHERE product_id = 'half'"), 0);
    EXPECT_EQ(sqlNumber(path, "SELECT max(page) FROM products"), 2);
}

// Two programs recording into one file at the same time, the file not there yet when they
// start: both finish every page (each waits for the other's short transactions).
TEST_F(HistoryStoreTest, TwoProgramsRecordAtOnce)
{
    const QString path = m_dir.filePath(QStringLiteral("shared.sqlite"));
    constexpr int runsEach = 30;
    QProcess first, second;
    first.start(QStringLiteral(TALLYGLASS_HISTORY_PROBE),
                {QStringLiteral("write"), path, QString::number(runsEach), QStringLiteral("one")});
    second.start(QStringLiteral(TALLYGLASS_HISTORY_PROBE),
                 {QStringLiteral("write"), path, QString::number(runsEach), QStringLiteral("two")});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    HistoryStore store;
    ASSERT_TRUE(store.open(path));
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), size_t(2 * runsEach));
    for (const RunSummary &r : *runs) {
        EXPECT_EQ(r.rows, 100);
        EXPECT_EQ(r.end, RunEnd::Done);
    }
    EXPECT_EQ(sqlNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}
