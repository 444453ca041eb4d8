/*
 * Tests HtmlTokenizer by turning each token stream into a short text, such as S(div id=a) T(x)
 * E(div), and comparing it with the expected split. Attribute names are lower-cased and values are
 * looked up through attribute(), so decoding and case-insensitive lookup are checked together. Two
 * more tests cover null versus empty attribute values and whether token positions tile the input
 * with no gaps.
 */
#include "HtmlTokenizer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using tallyglass::HtmlTokenizer;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tokens of `html` in a compact form: "<div id=a>" is S(div id=a), "</div>" E(div), text
// T(…), comments C(…), raw text R(…). Names are lower-cased, values decoded.
QString tokens(const QString &html)
{
    HtmlTokenizer t(html);
    QStringList out;
    // The loop stops once next() returns false, which is why none of the expected strings contain
    // END.
    while (t.next()) {
        switch (t.kind()) {
        case HtmlTokenizer::Kind::StartTag: {
            QString s = u"S("_s + t.tagName().toString().toLower();
            for (const auto &a : t.attributes()) {
                const QString name = a.name.toString().toLower();
                // The lookup uses the lower-cased name; the "letter case" case shows it finds an
                // attribute written in upper case.
                s += u' ' + name + u'=' + t.attribute(name);
            }
            if (t.selfClosing())
                s += u" /"_s;
            out << s + u')';
            break;
        }
        case HtmlTokenizer::Kind::EndTag:
            out << u"E("_s + t.tagName().toString().toLower() + u')';
            break;
        case HtmlTokenizer::Kind::Text:
            // Content of script and style is marked R, while title content comes back as plain T
            // text.
            out << (t.isRawText() ? u"R("_s : u"T("_s) + t.text().toString() + u')';
            break;
        case HtmlTokenizer::Kind::Comment:
            out << u"C("_s + t.text().toString() + u')';
            break;
        case HtmlTokenizer::Kind::End:
            out << u"END"_s;
            break;
        }
    }
    return out.join(u' ');
}

// UTF-16 literals let the inputs be written directly as QString data.
struct Case
{
    const char *what;
    const char16_t *html;
    const char16_t *expected;
};

TEST(HtmlTokenizer, ReadsMarkupAsABrowserSplitsIt)
{
    // Several cases show error recovery: "</>" gives an empty comment, "</ x>" gives a comment
    // holding " x", a tag cut off by the end is dropped, and a lone '<' stays part of the text.
    const Case cases[] = {
        {"double quotes", u"<div id=\"gridItemRoot\">x</div>", u"S(div id=gridItemRoot) T(x) E(div)"},
        {"single quotes", u"<div id='gridItemRoot'>", u"S(div id=gridItemRoot)"},
        {"unquoted", u"<div id=gridItemRoot class=a>", u"S(div id=gridItemRoot class=a)"},
        {"blanks around =", u"<div id = \"B08N5NQ869\" >", u"S(div id=B08N5NQ869)"},
        {"letter case", u"<DIV ID=\"X\" Class='c'></Div>", u"S(div id=X class=c) E(div)"},
        {"line breaks in a tag", u"<a\n href=\"/dp/X\"\n\ttitle=t>", u"S(a href=/dp/X title=t)"},
        {"references in values", u"<a title=\"A &amp; B &quot;q&quot; &#39;s\">",
         u"S(a title=A & B \"q\" 's)"},
        {"bare attribute", u"<input checked disabled=\"\">", u"S(input checked= disabled=)"},
        {"repeated attribute keeps the first", u"<p id=a ID=b>", u"S(p id=a)"},
        {"self-closing", u"<br/><img src=x />", u"S(br /) S(img src=x /)"},
        {"slash in an unquoted value", u"<a href=/dp/X/>", u"S(a href=/dp/X/)"},
        {"comment", u"a<!-- <div id=x> -->b", u"T(a) C( <div id=x> ) T(b)"},
        {"short comments", u"<!-->a<!--->b", u"C() T(a) C() T(b)"},
        {"comment closed by --!>", u"<!--x--!>y", u"C(x) T(y)"},
        {"doctype and processing instruction", u"<!DOCTYPE html><?xml v?>", u"C(DOCTYPE html) C(?xml v?)"},
        {"stray less-than", u"a < b <3 c", u"T(a < b <3 c)"},
        {"empty end tag means nothing", u"a</>b", u"T(a) C() T(b)"},
        {"bogus end tag", u"</ x>y", u"C( x) T(y)"},
        {"script is raw text", u"<script>if (a<b) x='<div id=\"y\">';</script><p>",
         u"S(script) R(if (a<b) x='<div id=\"y\">';) E(script) S(p)"},
        {"style end tag in any case", u"<style>a{}</STYLE >b", u"S(style) R(a{}) E(style) T(b)"},
        {"script end needs a delimiter", u"<script>a</scripts>b</script>",
         u"S(script) R(a</scripts>b) E(script)"},
        {"empty script", u"<script></script>x", u"S(script) E(script) T(x)"},
        {"title holds plain text", u"<title>a <b> c</title>", u"S(title) T(a <b> c) E(title)"},
        {"tag cut off by the end", u"<p>a<div id=\"x", u"S(p) T(a)"},
        {"open comment runs to the end", u"a<!-- b", u"T(a) C( b)"},
        {"script open to the end", u"<script>a<b", u"S(script) R(a<b)"},
        {"less-than at the very end", u"a<", u"T(a<)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing std::string gives readable gtest output when a case fails.
        EXPECT_EQ(tokens(QString::fromUtf16(c.html)).toStdString(),
                  QString::fromUtf16(c.expected).toStdString());
    }
}

TEST(HtmlTokenizer, AttributeLookupIgnoresCaseAndTellsAbsentFromEmpty)
{
    HtmlTokenizer t(u"<A HREF='/dp/X?a=1&amp;b=2' data-x>");
    ASSERT_TRUE(t.next());
    EXPECT_TRUE(t.isStartTag(u"a"));
    EXPECT_EQ(t.attribute(u"href"), u"/dp/X?a=1&b=2"_s);
    // rawAttribute gives the value as written, with "&amp;" still in it, while attribute() decodes
    // it.
    EXPECT_EQ(t.rawAttribute(u"href").toString(), u"/dp/X?a=1&amp;b=2"_s);
    EXPECT_TRUE(t.hasAttribute(u"data-x"));
    EXPECT_FALSE(t.attribute(u"data-x").isNull());
    EXPECT_TRUE(t.attribute(u"data-x").isEmpty());
    // An attribute that is absent gives a null string; a bare one (data-x) gives an empty but
    // non-null string.
    EXPECT_TRUE(t.attribute(u"title").isNull());
    EXPECT_FALSE(t.next());
    EXPECT_EQ(t.kind(), HtmlTokenizer::Kind::End);
}

TEST(HtmlTokenizer, PositionsCoverTheInputWithoutGaps)
{
    // Includes a comment, a script and "</>", so every kind of token must report positions that
    // join end to end.
    const QString html = u"<div a=1>x<!--c-->y<script>z</script></div></>tail"_s;
    HtmlTokenizer t(html);
    qsizetype expected = 0;
    while (t.next()) {
        EXPECT_EQ(t.begin(), expected);
        // A token that is never empty guarantees that each call to next() moves forward.
        EXPECT_GT(t.end(), t.begin());
        expected = t.end();
    }
    // The last end equals the input size, so no trailing bytes are skipped.
    EXPECT_EQ(expected, html.size());
}

} // namespace
