/*
 * Runs text and grid helpers on tables of cases and checks each output, with SCOPED_TRACE naming
 * the case that fails. The helpers locate substrings, cut out inner HTML, trim, strip tags, read
 * numbers, compare cells, force file extensions, derive a category caption, delete grid rows and
 * decode character references. A last group feeds them huge degenerate texts to show that they
 * finish and do not grow. The row-deletion tests install a RecordingHost as the current host to
 * catch warnings, and they reset it to null before the local host goes out of scope.
 */
#include "header.h"
#include "RecordingHost.h"
#include "StringGrid.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace tallyglass;

namespace {

// Reads the literals as UTF-8, so cases written with bytes such as \xC2\xA3 reach the helpers as
// one character each rather than as two Latin-1 characters.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct TextCase
{
    const char *input;
    const char *expected;
};

} // namespace

TEST(LastPos, FindsLastOccurrence)
{
    // Positions are 1-based and 0 means absent, with the searched-for text first. In "a</b></c>"
    // the marker starts at indexes 1 and 5, and the last one is reported as 6.
    EXPECT_EQ(LastPos(u"</", u"a</b></c>"), 6);
    EXPECT_EQ(LastPos(u"x", u"abc"), 0);
    EXPECT_EQ(LastPos(u"abc", u"abc"), 1);
    EXPECT_EQ(LastPos(u"abcd", u"abc"), 0);
    EXPECT_EQ(LastPos(u"a", u""), 0);
    // Views with an explicit length keep the zero character in the text. In "a\0b" it sits at
    // index 1, which is reported as 2.
    EXPECT_EQ(LastPos(QStringView(u"\0", 1), u"abc"), 0); // a zero character is a character
    EXPECT_EQ(LastPos(QStringView(u"\0", 1), QStringView(u"a\0b", 3)), 2);
}

TEST(ParseITags, InnerHtmlOfFirstElement)
{
    // The table fixes the edge rules. Without an opening marker the input comes back unchanged. An
    // opening tag with no later "</" gives an empty result. With two closes for two opens the
    // outer content is returned whole, but a single close for two opens ends the content there.
    const struct
    {
        const char *input;
        const char *tag;
        const char *expected;
    } cases[] = {
        {"x<div a=1><div>y</div>z</div>w", "div", "<div>y</div>z"},
        {"<DIV>A</DIV>", "div", "A"},                       // upper-case tag matches
        {"<p>one</p><p>two</p>", "p", "one"},               // first sibling only
        {"no element <b>here</b>", "div", "no element <b>here</b>"}, // whole input back
        {"<title>Best Sellers: Toys</title>", "title", "Best Sellers: Toys"},
        {"<Body class=x>Keep Case</BODY>", "body", "Keep Case"},
        {"<div>unclosed", "div", ""},                       // no closing marker, no "</"
        {"<div>a</div", "div", "a"},                        // marker at the very end
        {"<div", "div", ""},                                // opening tag never ends
        {"<div>a<div>b</div>", "div", "a<div>b"},           // one close for two opens
        {"<divider>q</divider>", "div", "q"},               // markers match by prefix
        {"", "div", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ParseITags(S(c.input), S(c.tag)), S(c.expected));
    }
}

TEST(MyTrim, DropsLatin1LeadersAndTrailingBlanks)
{
    // Leading Latin-1 characters above ASCII (pound sign, no-break space, é) are skipped before
    // the blank trim, but trailing ones are kept. A text made only of such leaders and blanks ends
    // up empty.
    const TextCase cases[] = {
        {"", ""},
        {"  abc  ", "abc"},
        {"\xC2\xA3" "12", "12"},           // pound sign skipped from the left
        {"\xC2\xA0\xC3\xA9t\xC3\xA9", "t\xC3\xA9"}, // no-break space and é at the front go
        {"12\xC2\xA3", "12\xC2\xA3"},      // only spaces go at the right
        {" \t x\t ", "x"},                 // then blanks at both ends
        {"\xC2\xA0 ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MyTrim(S(c.input)), S(c.expected));
    }
}

TEST(ParseOutData, JoinsTextBetweenTags)
{
    // Each ">" starts a piece that runs to the next "<", and the pieces are joined. In "a>b>c<"
    // the first ">" gives "b>c" and the second gives "c", which makes "b>cc".
    const TextCase cases[] = {
        {"<span>4.5 out of 5 stars</span>", "4.5 out of 5 stars"},
        {"a<b>1</b> <i>2</i>", "12"},
        {"  plain text  ", "plain text"},
        {"<td>\xC2\xA3" "12</td>", "12"},
        {"before<b>x</b>after", "x"},        // text outside the tags is dropped
        {"<b>x</b>tail>", "x"},              // text after the last ">" without "<" is dropped
        {"a>b>c<", "b>cc"},                  // pieces overlap when ">" repeats
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ParseOutData(S(c.input)), S(c.expected));
    }
}

TEST(ParseOutData, QuadraticScrapIsCappedInsteadOfExhaustingMemory)
{
    // Every one of the 20000 ">" characters opens a piece that runs to the single final "<".
    // Uncapped, the joined text would reach about 5·20000²/2 ≈ 10⁹ characters, far above the 2²⁴
    // limit checked below.
    QString hostile;
    for (int i = 0; i < 20000; ++i)
        hostile += QStringLiteral(">aaaa");
    hostile += u'<';
    const QString out = ParseOutData(hostile);
    EXPECT_LE(out.size(), qsizetype(1) << 24);
    // The output begins with the piece after the first ">", so the capped text still holds the
    // start of the full result.
    EXPECT_TRUE(out.startsWith(QStringLiteral("aaaa>aaaa")));
}

TEST(deletesub, RemovesAllIgnoringCase)
{
    // The "ababa" case shows that matching restarts after each removal rather than overlapping.
    // Removing "aba" at index 0 leaves "ba", which holds no further match.
    const struct
    {
        const char *sub;
        const char *s;
        const char *expected;
    } cases[] = {
        {"amp;", "A AMP; b amp; c", "A  b  c"},
        {"ab", "aabb", ""},              // a removal forms a new occurrence
        {"\"", "say \"hi\"", "say hi"},
        {"", "unchanged", "unchanged"},
        {"xyz", "", ""},
        {"aba", "ababa", "ba"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(deletesub(S(c.sub), S(c.s)), S(c.expected));
    }
}

TEST(RemoveNewLines, RemovesCarriageReturnsAndLineFeeds)
{
    EXPECT_EQ(RemoveNewLines(QStringLiteral("a\r\nb\nc")), QStringLiteral("abc"));
    EXPECT_EQ(RemoveNewLines(QStringLiteral("\n\r\r\n")), QString());
    EXPECT_EQ(RemoveNewLines(QStringLiteral("x y")), QStringLiteral("x y"));
}

TEST(StripHTML, RemovesTagsUntilAStrayCloser)
{
    // Tags are removed while each "<" comes before the next ">". In "<<>>" the span "<<>" goes and
    // one ">" stays. Once a ">" appears before any "<", the rest is returned as it is.
    const TextCase cases[] = {
        {"<a href=x>B00</a>", "B00"},
        {"no tags", "no tags"},
        {"a > b <c>", "a > b <c>"},     // first ">" before first "<": unchanged
        {"<b>x</b> > y <i>z</i>", "x > y <i>z</i>"},
        {"a <unclosed", "a <unclosed"},
        {"<<>>", ">"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(StripHTML(S(c.input)), S(c.expected));
    }
}

// The whole text must read as a number after tags are stripped, or the result is -1. A leading
// blank and a sign are accepted, while a trailing blank, a comma, "inf" or a currency sign is
// refused.
TEST(StripNumber, ReadsWholeTextAsNumber)
{
    // Beyond the range of a double the value is still the nearest one, as strtod reads it.
    const std::string zeros(400, '0');
    // Supplies the expected value where the nearest double has no short literal, so the test
    // compares against the same rounding.
    const auto strtodOf = [](const std::string &s) { return std::strtod(s.c_str(), nullptr); };
    const struct
    {
        std::string input;
        double expected;
    } cases[] = {
        {"0." + zeros + "1e5", 0.0},            // tiny, whatever the exponent's sign
        {"1" + zeros + "e-1", HUGE_VAL},        // huge despite the "-" after the "e"
        {"1" + zeros + "e-300", strtodOf("1" + zeros + "e-300")}, // back in range
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},
        {"-0." + zeros + "1", -0.0},
        {"0.000" + zeros + "e999", 0.0},        // zero stays zero
        {"1e99999999999999999999", HUGE_VAL},   // an exponent beyond any integer type
        {"1e-99999999999999999999", 0.0},
        {"4.9e-324", strtodOf("4.9e-324")},     // the smallest subnormal
        {"1.7976931348623158e308", strtodOf("1.7976931348623158e308")},
        {"12.50", 12.5},  {"1,250", -1},  {" 7", 7},        {"7 ", -1},   {"", -1},
        {"NA", -1},       {"+3", 3},      {"-2.5", -2.5},   {"1e3", 1000}, {"1e", -1},
        {".5", 0.5},      {"5.", 5},      {".", -1},        {"1.2.3", -1}, {"inf", -1},
        {"<a href=\"x\">42</a>", 42},     {"$5", -1},       {"0", 0},
        {"0.1", 0.1},     {"19.99", 19.99}, {"123456789012345.6", 123456789012345.6},
        {"0.0000000000000000000000001", 1e-25}, {"9007199254740993", 9007199254740992.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const double value = StripNumber(S(c.input.c_str()));
        // 9007199254740993 is 2⁵³+1, which lies exactly halfway between two doubles and rounds to
        // the even one, 2⁵³.
        EXPECT_DOUBLE_EQ(value, c.expected);
        // EXPECT_DOUBLE_EQ treats 0.0 and -0.0 as equal, so the sign is checked separately. For
        // example, "-0.000…1" underflows to negative zero.
        EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
    }
}

TEST(Compare, NumericWithTextFallback)
{
    // Results are -1, 0 or 1. A non-number sorts before a number. Two non-numbers, negatives
    // included, compare as plain text, so "NA" is above "-5.00". Numbers compare by value, so
    // "2.0" equals "2".
    const struct
    {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"NA", "0", -1},
        {"9", "10", -1},
        {"NA", "NA", 0},
        {"10", "9", 1},
        {"-5.00", "0", -1},            // negatives count as non-numbers
        {"NA", "-5.00", 1},            // two non-numbers compare as texts
        {"<a href=\"u\">9</a>", "<a href=\"u\">10</a>", -1},
        {"abc", "abcd", -1},           // a prefix is the smaller
        {"2.0", "2", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(MyCompare(S(c.a), S(c.b)), c.expected);
    }
    // Tags are stripped first, then characters are compared by code. "B" (66) comes before "a"
    // (97).
    EXPECT_EQ(MyHTMLCompare(QStringLiteral("Banana"), QStringLiteral("apple")), -1);
    EXPECT_EQ(MyHTMLCompare(QStringLiteral("<b>a</b>"), QStringLiteral("a")), 0);
    EXPECT_EQ(MyHTMLCompare(QStringLiteral("b"), QStringLiteral("a")), 1);
}

TEST(ForceExtension, ReplacesOnlyTheProgramsOwnExtension)
{
    // In this table, a final ".txt", ".tgp" or ".tgpf" in any letter case is replaced. Any other
    // suffix, such as ".gz" or a typed date, has the new extension appended, and a bare trailing
    // point is reused.
    const struct
    {
        const char *name;
        const char *type;
        const char *expected;
    } cases[] = {
        {"/home/u/report", "csv", "/home/u/report.csv"},
        {"/home/u/report.2024.txt", "csv", "/home/u/report.2024.csv"},
        {"my.list.TXT", "csv", "my.list.csv"},
        {"top.2024-05-01", "txt", "top.2024-05-01.txt"}, // the typed date survives
        {"top.2024-05-01.txt", "txt", "top.2024-05-01.txt"},
        {"set.tgp", "tgpf", "set.tgpf"},
        {"set.Tgpf", "tgp", "set.tgp"},
        {"archive.tar.gz", "csv", "archive.tar.gz.csv"},
        {"notes.", "csv", "notes.csv"},
        {"/a.dir/file", "tgp", "/a.dir/file.tgp"}, // a point in a folder name does not count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ForceExtension(S(c.name), S(c.type)), S(c.expected));
    }
}

TEST(CleanText, KeepsDigitsAndPoints)
{
    // "decimal" keeps ASCII digits and points, while "integer" keeps only ASCII digits, so "12.5"
    // becomes "125". Any other type name gives an empty result.
    EXPECT_EQ(CleanText(u"$1,299.99", u"decimal"), QStringLiteral("1299.99"));
    EXPECT_EQ(CleanText(u"4.5 ", u"decimal"), QStringLiteral("4.5"));
    EXPECT_EQ(CleanText(u"1,234", u"integer"), QStringLiteral("1234"));
    EXPECT_EQ(CleanText(u"12.5", u"integer"), QStringLiteral("125"));
    EXPECT_EQ(CleanText(u"", u"decimal"), QString());
    EXPECT_EQ(CleanText(u"", u"integer"), QString());
    EXPECT_EQ(CleanText(u"123", u"other"), QString());
    EXPECT_EQ(CleanText(u"\u0661\u0662", u"integer"), QString()); // only ASCII digits
}

TEST(GetColIndex, FindsFirstHeaderContainingTitle)
{
    StringGrid grid(13, 2);
    const char *headers[] = {"", "Rank", "Category", "Product ID", "Title", "Top 100",
                             "List Price", "Sale Price", "Savings", "Savings %", "Comm",
                             "Rating", "Reviews"};
    for (int c = 0; c < 13; ++c)
        grid.setCell(c, 0, S(headers[c]));
    // The title is trimmed and matched without regard to case as a substring of a header, and the
    // leftmost column wins. "Savings" hits column 8 before "Savings %", and "price" hits "List
    // Price" at 6 before "Sale Price" at 7.
    EXPECT_EQ(GetColIndex(grid, QStringLiteral("Savings")), 8);
    EXPECT_EQ(GetColIndex(grid, QStringLiteral("  savings % ")), 9);
    EXPECT_EQ(GetColIndex(grid, QStringLiteral("REVIEWS")), 12);
    EXPECT_EQ(GetColIndex(grid, QStringLiteral("price")), 6);
    // An empty title gives -1 rather than matching column 0, whose header is empty.
    EXPECT_EQ(GetColIndex(grid, QString()), -1);
    EXPECT_EQ(GetColIndex(grid, QStringLiteral("Stars")), -1);
}

TEST(GetCategoryFromTitle, DerivesCaptionFromPageTitle)
{
    // "&amp;" and "&" both become "and", and the known title wording around the category is cut.
    // Leftover blanks are kept, as in " Toys ". A selected "Any Category" span gives an empty
    // caption.
    const TextCase cases[] = {
        {"<html><title>Best Sellers: The most popular items in Home &amp; Kitchen</title>",
         "Home and Kitchen"},
        {"<title>Best Sellers: The most popular items in Home & Kitchen</title>",
         "Home and Kitchen"},
        {"<title>Best Sellers: Best Cooktops</title>", "Cooktops"},
        {"<title>Cooktops Deals</title>", "Cooktops Deals"},
        {"<title>Amazon Best Sellers: Toys Sales Rank</title>", " Toys "},
        {"<title>Top Rated in Books Based on customer reviews</title>", "Books "},
        {"  <span class=\"ZG_SELECTED\"> Any Category</span><title>x</title>", ""},
        {"no title element", "no title element"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(GetCategoryFromTitle(S(c.input)), S(c.expected));
    }
}

TEST(HostileInput, HelpersFinishOnDegenerateTexts)
{
    // Each text is about a million characters (100000 "<div" repeats make 400000). The size bounds
    // show that the helpers do not grow the text. The category caption may exceed the input by one
    // character.
    const QString lts(1 << 20, u'<');
    const QString opens = QStringLiteral("<div").repeated(100000);
    const QString gts(1 << 20, u'>');
    for (const QString &s : {lts, opens, gts}) {
        EXPECT_EQ(ParseITags(s, QStringLiteral("div")).size() <= s.size(), true);
        EXPECT_LE(StripHTML(s).size(), s.size());
        EXPECT_LE(ParseOutData(s).size(), s.size());
        EXPECT_LE(deletesub(QStringLiteral("<d"), s).size(), s.size());
        EXPECT_DOUBLE_EQ(StripNumber(s), -1);
        EXPECT_LE(GetCategoryFromTitle(s).size(), s.size() + 1);
    }
}

namespace {

// A grid of a header and `rows` data rows whose column 0 reads r1, r2, …
StringGrid numberedGrid(int rows)
{
    // The grid is built as (columns, rows) and addressed as (column, row). Row 0 is the header.
    StringGrid g(3, rows + 1);
    g.setCell(0, 0, QStringLiteral("head"));
    for (int r = 1; r <= rows; ++r)
        g.setCell(0, r, QStringLiteral("r%1").arg(r));
    return g;
}

QStringList column0(const StringGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(0, r);
    return out;
}

} // namespace

TEST(DeleteGridRows, RemovesSelectedRowsAndKeepsOneDataRow)
{
    struct Case
    {
        const char *name;
        int rows;
        QList<int> selected;
        const char *remaining; // column 0 of the data rows, joined by ","
        int removed;
    };
    const Case cases[] = {
        {"rows 2 and 4", 5, {2, 4}, "r1,r3,r5", 2},
        {"every row", 3, {1, 2, 3}, "", 3},
        {"nothing selected", 2, {}, "r1,r2", 0},
    };
    // Deletion reports its warnings through the current host. Installing the recorder here lets
    // the test check that a normal deletion raises none.
    testing_support::RecordingHost host;
    setCurrentHost(&host);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StringGrid g = numberedGrid(c.rows);
        EXPECT_EQ(DeleteGridRows(g, [&](int row) { return c.selected.contains(row); }), c.removed);
        EXPECT_EQ(column0(g).join(u','), QLatin1String(c.remaining));
        // A table keeps its header and at least one data row. Deleting all 3 of 3 rows leaves
        // qMax(2, 4-3) = 2 rows, with column 0 of the kept row empty.
        EXPECT_EQ(g.rowCount(), qMax(2, c.rows + 1 - c.removed));
    }
    EXPECT_TRUE(host.warnings.isEmpty());

    // An empty table is told, and nothing is asked of the selection.
    StringGrid empty(3, 2);
    // A grid whose only data row is blank counts as empty. Deletion then warns, asks nothing of
    // the selection callback and leaves the grid's two rows in place.
    EXPECT_TRUE(isEmptyTable(empty));
    EXPECT_EQ(DeleteGridRows(empty, [](int) { return true; }), 0);
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("Table is empty.")});
    EXPECT_EQ(empty.rowCount(), 2);
    setCurrentHost(nullptr);
}

TEST(DeleteGridRows, LeavesHiddenRowsAlone)
{
    StringGrid g = numberedGrid(4);
    // The test function hides rows whose column 0 reads r2 or r3. The condition value "x" plays no
    // part in that.
    g.setFilterTest([](const QString &cell, const QString &) { return cell != u"r2" && cell != u"r3"; });
    g.addFilter({0, QStringLiteral("x")});
    g.setFilterActive(true);
    ASSERT_EQ(column0(g).join(u','), u"r1,r4");
    EXPECT_EQ(DeleteGridRows(g, [](int) { return true; }), 2);
    // The row count here covers only shown rows. The minimum of two rows seen above is therefore
    // not applied to rows that the filters hide.
    EXPECT_EQ(g.rowCount(), 1); // only the header shows; the hidden rows are still data
    // Nothing shown: the next deletion says so and leaves the hidden rows alone.
    testing_support::RecordingHost host;
    setCurrentHost(&host);
    EXPECT_EQ(DeleteGridRows(g, [](int) { return true; }), 0);
    setCurrentHost(nullptr);
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("No row is shown: the filters hide every row.")});
    g.setFilterActive(false);
    // Switching the filter off shows that both hidden rows survived the two deletions.
    EXPECT_EQ(column0(g).join(u','), u"r2,r3");
}

TEST(decodeCharacterReferences, ReadsNamedAndNumericReferencesOnly)
{
    // References are decoded in a single pass, so the result is not read again. Unknown or
    // over-long names, a bare "&", and code points that cannot form a character (zero, a lone
    // surrogate) are left as written.
    const TextCase cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"a&nbsp;b", "a\xC2\xA0" "b"},
        {"&#233;t&#xE9; &#x1F600;", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
        {"&amp;amp;", "&amp;"},             // one pass: the result is not read again
        {"AT&T & &bogus; &#0; &#xD800;", "AT&T & &bogus; &#0; &#xD800;"},
        {"&averyveryverylongname;", "&averyveryverylongname;"},
        {"trailing &", "trailing &"},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(decodeCharacterReferences(S(c.input)), S(c.expected));
    }
}
