// The one option parser of every command: what a command line gave, and the sentence naming
// what is wrong with one that is not valid.

#include "CliOptions.h"

#include <gtest/gtest.h>

using namespace tallyglass;

namespace {

#define S QStringLiteral

// An option's value names, split at spaces, give its value count: none for --all, three for
// --condition. The true flag lets --condition repeat, while a second --site is refused. FileName
// refuses an empty value, and Number takes 1 to 5 here.
const CliOption kOptions[] = {
    {u"--site", u"SITE", u"the storefront"},
    {u"--all", u"", u"every category"},
    {u"--condition", u"COLUMN COMPARE VALUE", u"a condition", true},
    {u"--db", u"PATH", u"the history", false, CliOption::Kind::FileName},
    {u"--pages", u"N", u"pages a category", false, CliOption::Kind::Number, 1, 5},
};

} // namespace

// The last argument allows one positional. Values are taken by count, so "-3" after --condition is
// a value, not an option.
TEST(CliOptions, GivesOptionsInOrderWithTheirValues)
{
    CliArguments got;
    const QStringList args = {S("file.tgp"), S("--condition"), S("Price"), S(">"), S("5"), S("--site"),
                              S("amazon.com"), S("--all"), S("--condition"), S("Rank"), S("<"), S("-3"),
                              S("--pages"), S("2")};
    // An empty string means the command line was accepted.
    ASSERT_EQ(parseCliOptions(args, kOptions, got, 1), QString());
    EXPECT_EQ(got.positionals, QStringList{S("file.tgp")});
    QStringList names;
    for (const CliArguments::Given &g : got.given)
        names << g.name;
    // given keeps each occurrence in command-line order, repeats included.
    EXPECT_EQ(names, (QStringList{S("--condition"), S("--site"), S("--all"), S("--condition"), S("--pages")}));
    EXPECT_EQ(got.value(u"--site"), S("amazon.com"));
    EXPECT_TRUE(got.has(u"--all"));
    EXPECT_FALSE(got.has(u"--db"));
    // An option not given has a null value, not an empty one.
    EXPECT_TRUE(got.value(u"--db").isNull());
    EXPECT_EQ(got.values(u"--condition"),
              (QList<QStringList>{{S("Price"), S(">"), S("5")}, {S("Rank"), S("<"), S("-3")}}));
    EXPECT_EQ(got.number(u"--pages"), 2);
}

TEST(CliOptions, NamesWhatIsWrong)
{
    const struct Case
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{S("--pages"), S("2"), S("--sites")}, S("unknown option \"--sites\"")},
        {{S("a.tgp"), S("b.tgp")}, S("unexpected argument \"b.tgp\"")},
        {{S("--site")}, S("--site needs a value (SITE)")},
        {{S("--condition"), S("Price"), S(">")}, S("--condition needs 3 values (COLUMN COMPARE VALUE)")},
        {{S("--site"), S("a"), S("--site"), S("b")}, S("--site is given twice")},
        {{S("--all"), S("--all")}, S("--all is given twice")},
        {{S("--db"), S("")}, S("--db needs a file name")},
        {{S("--pages"), S("two")}, S("--pages needs a number (N), not \"two\"")},
        {{S("--pages"), S("")}, S("--pages needs a number (N), not \"\"")},
        {{S("--pages"), S("6")}, S("--pages must be from 1 to 5, not 6")},
        {{S("--pages"), S("0")}, S("--pages must be from 1 to 5, not 0")},
        // The shape is checked before the values.
        {{S("--db"), S(""), S("--nope")}, S("unknown option \"--nope\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        CliArguments got;
        EXPECT_EQ(parseCliOptions(c.args, kOptions, got, 1), c.message);
    }
}

// The name and value names are padded to column 22 before the help text. When they are too long to
// fit, the text goes on the next line at the same column.
TEST(CliOptions, HelpLinesLineUp)
{
    EXPECT_EQ(cliOptionsHelp(std::span(kOptions).first(3)),
              S("  --site SITE         the storefront\n"
                "  --all               every category\n"
                "  --condition COLUMN COMPARE VALUE\n"
                "                      a condition\n"));
}
