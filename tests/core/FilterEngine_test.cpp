#include "FilterEngine.h"

#include "ProductCells.h"
#include "ProductTable.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using namespace tallyglass;
using testing_support::ProductCells;
namespace col = product;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct Product
{
    const char *rank, *title, *listPrice, *rating, *reviews; // reviews: a count or "NA"
};

// Five products whose cells the edge cases below pick apart.
constexpr Product fixture[] = {
    {"5", "Toolkit Deluxe", "10.5", "4", "101"},
    {"12", "KIT SET", "9.99", "4.0", "100"},
    {"24", "Garden Hose", "NA", "4.5", "75"},
    {"25", "Lamp", "25", "4.8", "NA"},
    {"60", "Rope", "100", "3", "40"},
};

void addProduct(StringGrid &g, const Product &p)
{
    ProductCells().product(QStringLiteral("B0") + S(p.rank)).rank(S(p.rank)).title(S(p.title)).listPrice(S(p.listPrice))
        .rating(S(p.rating)).reviews(S(p.reviews), QStringLiteral("B0X")).appendTo(g);
}

QStringList visibleRanks(const StringGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(col::Rank, r);
    return out;
}

QStringList ranks(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *r : list)
        out << S(r);
    return out;
}

QStringList listRows(const StringGrid &filterGrid)
{
    QStringList out;
    for (int r = 1; r < filterGrid.rowCount(); ++r) {
        out << filterGrid.cell(0, r) + u'|' + filterGrid.cell(1, r) + u'|' + filterGrid.cell(2, r);
    }
    return out;
}

class FilterEngineTest : public ::testing::Test
{
protected:
    StringGrid data;
    StringGrid list;
    FilterEngine engine{data, list};
    int applied = 0;

    void SetUp() override
    {
        ProductTable(data).SetDataGrid(QStringLiteral("FULL"), 768);
        for (const Product &p : fixture)
            addProduct(data, p);
        SetFilterGrid(list);
        engine.setAppliedHandler([this] { ++applied; });
    }

    // Clicks item `item` of menu `menuName` into state `checked`, as the window does.
    void click(const char *menuName, int item, bool checked)
    {
        engine.GridPMCheckClick(quickFilterMenuIndex(S(menuName)), item, checked);
    }
    void setList(std::initializer_list<std::array<const char *, 3>> rows)
    {
        SetFilterGrid(list);
        for (const auto &row : rows)
            AddConditionRow(list, S(row[0]), S(row[1]), S(row[2]));
    }
    int checkedCount(int menu) const
    {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            n += engine.checks().isChecked(menu, i) ? 1 : 0;
        return n;
    }
};

} // namespace

// ---- The evaluation of one entry against one cell ----

TEST(FilterCondition, EvaluatesEveryForm)
{
    const QString longA = QString(255, u'A');
    struct Case
    {
        QString cell;
        QString condition;
        bool passes;
    };
    const Case cases[] = {
        // Contains and does not contain, any letter case, tags removed.
        {S("Toolkit Deluxe"), S("\"*kit*\""), true},
        {S("KIT SET"), S("\"*kit*\""), true},
        {S("Tool"), S("\"*kit*\""), false},
        {S("Toolkit Deluxe"), S("\"!*kit*\""), false},
        {S("Tool"), S("\"!*kit*\""), true},
        {S("<b>Bold</b> title"), S("\"*bold title*\""), true}, // blanks inside quotes stay
        {S("A Kit Set"), S("\"*kit set*\""), true},
        {S("AKitSet"), S("\"*kit set*\""), false},
        // Line breaks: <BR>/<HR> become one character, other tags vanish; ends are trimmed.
        {S("Kit<BR>Set"), S("kit?set"), true},
        {S("Kit<hr>Set"), S("kitset"), false},
        {S("Kit<i>Set</i>"), S("kitset"), true},
        {S("<br> NA <br>"), S("!NA"), false},
        {S("a<b"), S("\"*a<b*\""), true}, // an open "<" is text
        // Numbers when both sides read as numbers.
        {S("10.5"), S(">10"), true},
        {S("9.99"), S(">10"), false},
        {S("10"), S(">10"), false},
        {S("10"), S(">=10"), true},
        {S("9.99"), S("<10"), true},
        {S("10"), S("<=10"), true},
        {S("<a href=\"x\">101</a>"), S(">100"), true},
        {S("<a href=\"x\">100</a>"), S(">100"), false},
        {S("0.6"), S(">.5"), true},
        {S("0.4"), S(">.5"), false},
        {S("1001"), S(">1e3"), true},
        {S("11"), S("> 1 0"), true}, // blanks outside quotes removed
        {S("-3"), S("<0"), true},
        // Texts otherwise, by character code in upper case; a prefix is the smaller.
        {S("NA"), S(">100"), true},
        {S("NA"), S("<100"), false},
        {S("c"), S(">b"), true},
        {S("a"), S(">B"), false},
        {S("AB"), S("<abc"), true},
        {S("ABC"), S(">ab"), true},
        {S(""), S(">10"), false},
        // Only the first 255 characters compare.
        {longA + u'B', S(">") + longA + u'A', false},
        {longA + u'B', S(">=") + longA + u'A', true},
        // Equal and not equal are texts: "4" is not "4.0".
        {S("4"), S("=4"), true},
        {S("4.0"), S("=4"), false},
        {S("4.5"), S("=4"), false},
        {S("4"), S("4"), true},
        {S("4"), S("!4"), false},
        {S("4.0"), S("!4"), true},
        {S("na"), S("!NA"), false},
        {S("12"), S("!NA"), true},
        // Wildcards and literal characters.
        {S(""), S("*"), true},
        {S("anything"), S("*"), true},
        {S("a"), S("?"), true},
        {S("ab"), S("?"), false},
        {S(""), S("?"), false},
        {S("ABC"), S("a?c"), true},
        {S("a|b"), S("\"*a|b*\""), true}, // no alternatives: "|" is a character
        {S("a"), S("\"*a|b*\""), false},
        {S("(x)"), S("\"*(x)*\""), true},
        {S("x"), S("\"*(x)*\""), false},
        {S("Wow!"), S("\"*wow!*\""), true}, // only a leading "!" negates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.toStdString() + "  vs  " + c.condition.toStdString());
        EXPECT_EQ(filterPasses(c.cell, c.condition), c.passes);
    }
}

TEST(FilterCondition, ReadsTheUsersDecimalSeparatorBesideThePoint)
{
    // Savings and commission are written with the user's separator; prices keep the page's point.
    EXPECT_FALSE(filterPasses(S("9,5"), S(">10"), u','));
    EXPECT_TRUE(filterPasses(S("10.5"), S(">10"), u','));
    EXPECT_TRUE(filterPasses(S("9,5"), S(">10"), u'.')); // not a number there: "9,5" > "10" as text
    double v = 0;
    for (const char *number : {"5", "5.", ".5", "5.5", "1e3", "-2", "+2"})
        EXPECT_TRUE(readFilterNumber(S(number), u'.', v)) << number;
    for (const char *text : {"", ".", "-", "e3", "1.2.3", "1,234", " 5", "5 ", "NA", "0x10"})
        EXPECT_FALSE(readFilterNumber(S(text), u'.', v)) << text;
    EXPECT_FALSE(readFilterNumber(S("1.2,5"), u',', v)); // one separator at most
}

TEST(FilterCondition, HostilePatternsStayWithinLengthTimesPatternSteps)
{
    // Backtracking over every star would take 2^n steps here; these finish at once.
    QString stars;
    for (int i = 0; i < 2500; ++i)
        stars += QStringLiteral("*a");
    const QString text(10000, u'a');
    EXPECT_FALSE(filterPasses(text, stars + QStringLiteral("*b")));
    EXPECT_TRUE(filterPasses(text, stars + u'*'));
    EXPECT_FALSE(filterPasses(text, QStringLiteral("*") + QString(1000, u'a') + u'b'));
    // A 10,000-character value, quotes, "!" and "?" in odd places.
    const QString big(10000, u'x');
    EXPECT_TRUE(filterPasses(big, S("\"*") + big + S("*\"")));
    EXPECT_FALSE(filterPasses(S("x"), S("\"*") + big + S("*\"")));
    EXPECT_TRUE(filterPasses(S("x"), S("!\"!\"?\"")));  // "!" + pattern "!?" which "x" fails
    EXPECT_FALSE(filterPasses(S("ab"), S("\"a")));     // an unclosed quote is ignored too
    EXPECT_TRUE(filterPasses(S("a"), S("\"a")));
}

// ---- The condition list ----

TEST(ConditionList, ResetGivesOneBlankRowUnderTheHeader)
{
    StringGrid g(7, 9);
    g.setCell(5, 5, S("old"));
    SetFilterGrid(g);
    EXPECT_EQ(g.colCount(), 3);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.fixedCols(), 0);
    EXPECT_EQ((QStringList{g.cell(0, 0), g.cell(1, 0), g.cell(2, 0)}),
              (QStringList{S("Column"), S("Compare Type"), S("Value")}));
    EXPECT_EQ(listRows(g), QStringList{S("||")});
    EXPECT_EQ(g.colWidth(0), 100);
    EXPECT_EQ(g.colWidth(1), 120);
    EXPECT_TRUE(isBlankFilterList(g));
}

TEST(ConditionList, InsertAppendAndRemove)
{
    StringGrid g;
    SetFilterGrid(g);
    // A row that lacks any of its three texts gets no row after it.
    g.setCell(0, 1, S("Rank"));
    g.setCell(1, 1, S("Less than"));
    InsertNewFilter(g);
    EXPECT_EQ(g.rowCount(), 2);
    g.setCell(2, 1, S("10"));
    InsertNewFilter(g);
    EXPECT_EQ(listRows(g), (QStringList{S("Rank|Less than|10"), S("||")}));

    // Upsert: the blank row is filled, then the same column and compare type is overwritten.
    AppendFilter(g, S("Rating"), S("Greater than"), S("3"));
    AppendFilter(g, S("Rank"), S("Less than"), S("25"));
    EXPECT_EQ(listRows(g), (QStringList{S("Rank|Less than|25"), S("Rating|Greater than|3")}));

    // Removal takes the caption's threshold; a row that does not match stays.
    RemoveFilter(g, S("Rank"), S("Less than"), S("Less < 10"));
    EXPECT_EQ(g.rowCount(), 3);
    RemoveFilter(g, S("Rank"), S("Less than"), S("Less < 25"));
    EXPECT_EQ(listRows(g), QStringList{S("Rating|Greater than|3")});
    // The last row goes by a reset, whatever it holds.
    RemoveFilter(g, S("Title"), S("Contains"), S("Greater > 1000"));
    EXPECT_TRUE(isBlankFilterList(g));
    EXPECT_EQ(listRows(g), QStringList{S("||")});

    // While row 1 has no value nothing is searched: the first upsert writes into row 1.
    g.setCell(0, 1, S("Rank"));
    g.setCell(1, 1, S("Less than"));
    AppendFilter(g, S("Reviews"), S("Greater than"), S("50"));
    EXPECT_EQ(listRows(g), QStringList{S("Reviews|Greater than|50")});
}

// ---- Applying the list: quick filter menus ----

TEST_F(FilterEngineTest, QuickFilterReplacesItsRowAndKeepsOneCheckMark)
{
    const int rank = quickFilterMenuIndex(u"RankPM");
    click("RankPM", 0, true); // "Less < 10"
    EXPECT_EQ(visibleRanks(data), ranks({"5"}));
    click("RankPM", 1, true); // "Less < 25" while "Less < 10" is checked
    EXPECT_EQ(listRows(list), QStringList{S("Rank|Less than|25")});
    EXPECT_EQ(visibleRanks(data), ranks({"5", "12", "24"}));
    EXPECT_TRUE(engine.checks().isChecked(rank, 1));
    EXPECT_EQ(checkedCount(rank), 1);
    EXPECT_EQ(data.cellColour(col::Rank, 0), filterHighlight);
    EXPECT_EQ(data.cellColour(col::Title, 0), clNone);
    EXPECT_EQ(data.rowCount() + data.hiddenRowCount(), 6); // hidden, not deleted

    // Unchecking the only item while the list holds only its row: everything comes back.
    click("RankPM", 1, false);
    EXPECT_TRUE(isBlankFilterList(list));
    EXPECT_EQ(visibleRanks(data), ranks({"5", "12", "24", "25", "60"}));
    EXPECT_FALSE(engine.checks().any());
    EXPECT_EQ(data.cellColour(col::Rank, 0), clNone);
    EXPECT_EQ(applied, 3);
}

TEST_F(FilterEngineTest, UncheckingOneMenuKeepsTheOthersRows)
{
    click("ReviewsPM", 3, true); // "Greater > 100"
    // Exactly 100 and "NA" are hidden; 101 stays.
    EXPECT_EQ(visibleRanks(data), ranks({"5"}));
    click("RatingsPM", 2, true); // "Greater > 3"
    EXPECT_EQ(listRows(list), (QStringList{S("Reviews|Greater than|100"), S("Rating|Greater than|3")}));
    click("ReviewsPM", 3, false);
    EXPECT_EQ(listRows(list), QStringList{S("Rating|Greater than|3")});
    EXPECT_EQ(visibleRanks(data), ranks({"5", "12", "24", "25"}));
    EXPECT_EQ(data.cellColour(col::Reviews, 0), clNone);
    EXPECT_EQ(data.cellColour(col::Rating, 0), filterHighlight);
}

TEST_F(FilterEngineTest, QuickFilterOnAnEmptyGridWritesItsRowAndHidesNothing)
{
    ProductTable(data).SetDataGrid(QStringLiteral("FULL"), 768);
    click("RankPM", 0, true);
    EXPECT_EQ(listRows(list), QStringList{S("Rank|Less than|10")});
    EXPECT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.hiddenRowCount(), 0);
    EXPECT_EQ(data.cellColour(col::Rank, 0), filterHighlight);
    // Products that arrive later go into the placeholder row and are tested at the next apply.
    addProduct(data, fixture[4]);
    engine.SetFilters();
    EXPECT_EQ(data.rowCount(), 1);
}

// ---- Applying the list: conditions from the editor or a file ----

TEST_F(FilterEngineTest, ConditionsHideTheRowsTheyShould)
{
    struct Case
    {
        const char *name;
        std::initializer_list<std::array<const char *, 3>> rows;
        QStringList visible;
    };
    const Case cases[] = {
        {"numeric, not textual", {{"List Price", "Greater than", "10"}}, ranks({"5", "25", "60"})},
        {"contains", {{"Title", "Contains", "kit"}}, ranks({"5", "12"})},
        {"does not contain", {{"Title", "Does not contain", "kit"}}, ranks({"24", "25", "60"})},
        {"equal is textual", {{"Rating", "Equal to", "4"}}, ranks({"5"})},
        {"not equal", {{"Rating", "Not equal to", "4"}}, ranks({"12", "24", "25", "60"})},
        {"star removed, not a wildcard", {{"Title", "Contains", "Gar*Hose"}}, ranks({})},
        {"AND over two columns",
         {{"Rating", "Greater than", "4"}, {"Reviews", "Greater than", "50"}},
         ranks({"24"})},
        {"two rows on one column", {{"Rank", "Less than", "25"}, {"Rank", "Greater than", "10"}},
         ranks({"12", "24"})},
        {"empty value adds nothing", {{"Rank", "Less than", ""}}, ranks({"5", "12", "24", "25", "60"})},
        {"only removed characters", {{"Rank", "Less than", "<>*?"}},
         ranks({"5", "12", "24", "25", "60"})},
        {"unknown column", {{"Colour", "Contains", "red"}}, ranks({"5", "12", "24", "25", "60"})},
        {"ge and le", {{"Rank", "Greater or equal to", "12"}, {"Rank", "Less or equal to", "24"}},
         ranks({"12", "24"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setList(c.rows);
        engine.SetFilters();
        EXPECT_EQ(visibleRanks(data), c.visible);
    }
}

TEST_F(FilterEngineTest, EntriesHighlightAndCheckMarksFollowTheList)
{
    setList({{"Title", "Contains", "a*b"}, {"Savings", "Greater than", "5"},
             {"Rank", "Less than", ""}, {"Rating", "Greater than", "3"}});
    engine.SetFilters();
    const QList<FilterEntry> expected{
        {col::Title, S("\"*ab*\"")},        {col::Title, S("!NA")},
        {col::Savings, S(">5")},             {col::Savings, S("!NA")}, // "Savings" before "Savings %"
        {col::Rating, S(">3")},              {col::Rating, S("!NA")},
    };
    EXPECT_EQ(data.filters(), expected);
    for (int c = 0; c < data.colCount(); ++c) {
        const bool filtered = c == col::Title || c == col::Savings || c == col::Rating;
        EXPECT_EQ(data.cellColour(c, 0), filtered ? filterHighlight : clNone) << c;
        EXPECT_TRUE(data.hasOwnFormat(c, 0)) << c; // cleared colours are kept as "none"
    }
    const int ratings = quickFilterMenuIndex(u"RatingsPM");
    EXPECT_TRUE(engine.checks().isChecked(ratings, 2)); // "Greater > 3"
    EXPECT_EQ(checkedCount(ratings), 1);
    EXPECT_TRUE(data.filterActive());

    // A value that is no threshold checks nothing, but acts all the same.
    setList({{"Rating", "Greater than", "3.5"}});
    engine.SetFilters();
    EXPECT_FALSE(engine.checks().any());
    EXPECT_EQ(visibleRanks(data), ranks({"5", "12", "24", "25"}));

    // Two rows of one menu check both items.
    setList({{"Rank", "Less than", "10"}, {"Rank", "Less than", "50"}});
    engine.SetFilters();
    EXPECT_EQ(checkedCount(quickFilterMenuIndex(u"RankPM")), 2);
}

TEST_F(FilterEngineTest, ClearAllFiltersRemovesEverything)
{
    click("RankPM", 2, true);
    setList({{"Rank", "Less than", "50"}, {"Title", "Contains", "o"}});
    engine.SetFilters();
    ProductTable table(data);
    table.sortByHeaderClick(col::Rank); // a filtered column sorts with the highlight
    EXPECT_EQ(data.sortHighlight()[0], ProductTable::filteredSortHighlight);
    ASSERT_EQ(visibleRanks(data), ranks({"24", "5"}));

    engine.ClearAllFilters();
    EXPECT_EQ(data.sortHighlight()[0], clNone);
    EXPECT_EQ(data.cellColour(col::Rank, 0), clNone);
    EXPECT_EQ(data.cellColour(col::Title, 0), clNone);
    EXPECT_FALSE(data.filterActive());
    EXPECT_TRUE(data.filters().isEmpty());
    EXPECT_EQ(data.rowCount(), 6);
    EXPECT_FALSE(engine.checks().any());
    EXPECT_TRUE(isBlankFilterList(list));
    EXPECT_EQ(listRows(list), QStringList{S("||")});
}

TEST_F(FilterEngineTest, HostileValuesApplyWithoutHarm)
{
    const QString big(10000, u'k');
    setList({{"Title", "Contains", "\"!|()"}, {"Title", "Does not contain", "?"}});
    list.setCell(2, 2, big);
    engine.SetFilters();
    // The value keeps its quote, "!" and "|": the condition is odd but tests like any other.
    EXPECT_EQ(data.filters().first().condition, S("\"*\"!|()*\""));
    EXPECT_TRUE(visibleRanks(data).isEmpty());
    setList({{"Title", "Does not contain", "x"}});
    list.setCell(2, 1, big);
    engine.SetFilters();
    EXPECT_EQ(data.rowCount(), 6);
}
