#include "AnalysisRun.h"
#include "ProgramValues.h"
#include "RecordingHost.h"

using testing_support::RecordingHost;

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tallyglass;

namespace {

const QString usList = QStringLiteral("http://www.amazon.com/gp/new-releases/");

QStringList usCategories(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("<Z>%1cat%2/ref=zg_bs_nav_0</Z>Cat %2").arg(usList).arg(i);
    return items;
}

RunChoices quickChoice()
{
    RunChoices c;
    c.siteIndex = 0;
    c.sourceIndex = 2;
    c.categoryItems = usCategories(3);
    c.categoryIndex = 1;
    return c;
}

struct Read
{
    QString url;
    QString category;
};

} // namespace

TEST(AnalysisRun, ValidationInOrder)
{
    const QString siteMsg = QStringLiteral("You must select an Amazon site to analyze.");
    const QString sourceMsg = QStringLiteral("You must select an Amazon data source.");
    const QString catMsg = QStringLiteral(
        "You must select a category or select the \"Search all Categories\" checkbox.");
    const QString linkMsg = QStringLiteral("You must enter the category link.");
    const QString formatMsg = QStringLiteral("The category link does not appear to be in the "
                                             "correct format, make sure your link is correct.");
    struct Case
    {
        const char *name;
        std::function<void(RunChoices &)> change;
        QString expected;
    };
    const Case cases[] = {
        {"no site wins over everything", [](RunChoices &c) { c.siteIndex = -1; c.sourceIndex = -1; c.categoryIndex = -1; }, siteMsg},
        {"no list", [](RunChoices &c) { c.sourceIndex = -1; c.categoryIndex = -1; }, sourceMsg},
        {"no category", [](RunChoices &c) { c.categoryIndex = -1; }, catMsg},
        {"all categories instead", [](RunChoices &c) { c.categoryIndex = -1; c.allCategories = true; }, QString()},
        {"link ignored on quick page", [](RunChoices &c) { c.linkText = QStringLiteral("nonsense"); }, QString()},
        {"manual page without link", [](RunChoices &c) { c.step2Page = 1; c.linkText = QStringLiteral(" \t "); }, linkMsg},
        {"https refused", [](RunChoices &c) { c.step2Page = 1; c.linkText = QStringLiteral("https://www.amazon.com/x"); }, formatMsg},
        {"upper-case scheme refused", [](RunChoices &c) { c.step2Page = 1; c.linkText = QStringLiteral("HTTP://www.amazon.com/x"); }, formatMsg},
        {"good link", [](RunChoices &c) { c.step2Page = 1; c.categoryIndex = -1; c.linkText = QStringLiteral("  http://www.amazon.com/x  "); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunChoices choices = quickChoice();
        c.change(choices);
        EXPECT_EQ(validateRun(choices), c.expected);
    }
}

TEST(AnalysisRun, FailedValidationShowsMessageAndTouchesNothing)
{
    RecordingHost host;
    RunChoices c = quickChoice();
    c.siteIndex = -1;
    int reads = 0;
    tallyglass::abort = 1;
    EXPECT_FALSE(runAnalysis(c, host, [&](const QString &, const QString &) { ++reads; }));
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("You must select an Amazon site to analyze.")});
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(host.runningStates.isEmpty());
    EXPECT_TRUE(host.statusTexts.isEmpty());
    EXPECT_EQ(tallyglass::abort, 1); // reset only by a run that starts
}

TEST(AnalysisRun, PageAddressesPerStorefront)
{
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.com/x"), 0, 1),
              QStringLiteral("http://www.amazon.com/x&pg=1"));
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.co.uk/x/"), 1, 5),
              QStringLiteral("http://www.amazon.co.uk/x/?pg=5"));
    // Used as it is, query or not.
    EXPECT_EQ(composePageUrl(QStringLiteral("http://www.amazon.co.uk/x?a=1"), 1, 2),
              QStringLiteral("http://www.amazon.co.uk/x?a=1?pg=2"));
}

TEST(AnalysisRun, ModesAndTheirPrecedence)
{
    struct Case
    {
        const char *name;
        std::function<void(RunChoices &)> change;
        QStringList expectedUrls;
        QString expectedCategory;
    };
    auto five = [](const QString &base, const char *sep) {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            out << base + QString::fromLatin1(sep) + QString::number(i);
        return out;
    };
    const QString cat1 = usList + QStringLiteral("cat1/ref=zg_bs_nav_0");
    const QString sub = usList + QStringLiteral("cat1/123/ref=zg_bs_nav_x_1_x");
    const Case cases[] = {
        {"main category", [](RunChoices &) {}, five(cat1, "&pg="), QStringLiteral("Cat 1")},
        {"sub-category wins", [&](RunChoices &c) { c.subCategoryItem = QStringLiteral("<Z>") + sub + QStringLiteral("</Z>Sub One"); },
         five(sub, "&pg="), QStringLiteral("Sub One")},
        {"manual link, trimmed, empty category",
         [](RunChoices &c) { c.step2Page = 1; c.allCategories = true; c.linkText = QStringLiteral(" http://www.amazon.co.uk/l/ "); c.siteIndex = 1; },
         five(QStringLiteral("http://www.amazon.co.uk/l/"), "?pg="), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunChoices choices = quickChoice();
        c.change(choices);
        RecordingHost host;
        QList<Read> reads;
        ASSERT_TRUE(runAnalysis(choices, host, [&](const QString &u, const QString &cat) { reads.append({u, cat}); }));
        QStringList urls;
        for (const Read &r : reads) {
            urls << r.url;
            EXPECT_EQ(r.category, c.expectedCategory);
        }
        EXPECT_EQ(urls, c.expectedUrls);
        EXPECT_EQ(host.statusTexts.first(), QStringLiteral("Processing page 1 of 5"));
        EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
        EXPECT_EQ(host.progress.first(), qMakePair(0, 5));
        EXPECT_EQ(host.progress.last(), qMakePair(0, -1)); // hidden again
        EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    }
}

TEST(AnalysisRun, AllCategoriesCountsAcrossCategoriesAndStartsProgressAtOne)
{
    RunChoices c = quickChoice();
    c.categoryItems = usCategories(10);
    c.allCategories = true; // with a category also selected
    RecordingHost host;
    QList<Read> reads;
    runAnalysis(c, host, [&](const QString &u, const QString &cat) { reads.append({u, cat}); });
    ASSERT_EQ(reads.size(), 50);
    EXPECT_EQ(reads[0].url, usList + QStringLiteral("cat0/ref=zg_bs_nav_0&pg=1"));
    EXPECT_EQ(reads[49].url, usList + QStringLiteral("cat9/ref=zg_bs_nav_0&pg=5"));
    EXPECT_EQ(reads[7].category, QStringLiteral("Cat 1"));
    EXPECT_EQ(host.progress.first(), qMakePair(1, 50));
    EXPECT_EQ(host.statusTexts[0], QString());
    EXPECT_EQ(host.statusTexts[1], QStringLiteral("Processing page 1 of 50"));
    EXPECT_EQ(host.statusTexts[50], QStringLiteral("Processing page 50 of 50"));
}

TEST(AnalysisRun, AbortDuringPageThreeRequestsNoMorePages)
{
    RecordingHost host;
    QStringList urls;
    tallyglass::abort = 1; // left over from an earlier run: reset at the start
    runAnalysis(quickChoice(), host, [&](const QString &u, const QString &) {
        urls << u;
        if (urls.size() == 3)
            tallyglass::abort = 1; // Abort pressed while page 3 is read
    });
    EXPECT_EQ(urls.size(), 3);
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    EXPECT_EQ(tallyglass::abort, 1); // kept until the next run

    // The all-categories run stops both loops.
    RunChoices all = quickChoice();
    all.allCategories = true;
    urls.clear();
    runAnalysis(all, host, [&](const QString &u, const QString &) {
        urls << u;
        if (urls.size() == 7)
            tallyglass::abort = 1;
    });
    EXPECT_EQ(urls.size(), 7);
}

TEST(AnalysisRun, WindowRestoredWhenReadingFails)
{
    RecordingHost host;
    EXPECT_THROW(runAnalysis(quickChoice(), host,
                             [](const QString &, const QString &) { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_EQ(host.runningStates, (QList<bool>{true, false}));
    EXPECT_EQ(host.statusTexts.last(), QStringLiteral("Done"));
    EXPECT_EQ(host.progress.last(), qMakePair(0, -1));
}
