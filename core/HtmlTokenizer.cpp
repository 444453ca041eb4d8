/*
 * Splits an HTML text into tokens one at a time: each call to next() yields text, a start tag with
 * its attributes, an end tag or a comment, and returns false once the input is used up or cut off
 * inside a tag. Names, texts and raw attribute values are views into the input, so the input must
 * outlive the tokens read from it. m_pos carries the position between calls. A start tag of a
 * raw-text element sets m_rawTextEnd, and the next call then reads that element's contents as one
 * text token up to its own end tag. attribute() decodes character references only when a value is
 * asked for.
 */
#include "HtmlTokenizer.h"

#include "header.h"

#include <algorithm>
#include <iterator>

namespace tallyglass {

namespace {

// Only these five characters count as blanks; other Unicode spaces belong to names and values.
bool isSpace(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Folds only A to Z, so every name comparison here is ASCII case-insensitive and leaves other
// characters as they are.
char16_t lowerAscii(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
}

// Elements whose contents are text up to their own end tag. For the first group that text is
// code or other non-content (isRawText); title and textarea hold ordinary text.
struct RawTextElement
{
    // Compared with tag names through equalsLower, so it must stay in lower case.
    const char16_t *name;
    bool code;
};
constexpr RawTextElement rawTextElements[] = {
    {u"script", true}, {u"style", true},    {u"xmp", true},   {u"iframe", true},
    {u"noembed", true}, {u"noframes", true}, {u"title", false}, {u"textarea", false},
};

} // namespace

// Only `s` is folded; `lowerName` must already be lower case: "SCRIPT" against "script" is true,
// "script" against "SCRIPT" is false.
bool HtmlTokenizer::equalsLower(QStringView s, QStringView lowerName)
{
    if (s.size() != lowerName.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (lowerAscii(s[i].unicode()) != lowerName[i].unicode())
            return false;
    }
    return true;
}

HtmlTokenizer::HtmlTokenizer(QStringView html)
    : m_html(html)
{
}

bool HtmlTokenizer::isTag(QStringView lowerName) const
{
    return (m_kind == Kind::StartTag || m_kind == Kind::EndTag) && equalsLower(m_name, lowerName);
}

// Only start tags can be void; an end tag "</br>" gives false.
bool HtmlTokenizer::isVoidElement() const
{
    static const char16_t *const names[] = {u"area",  u"base", u"br",   u"col",    u"embed",
                                            u"hr",    u"img",  u"input", u"link",  u"meta",
                                            u"source", u"track", u"wbr"};
    if (m_kind != Kind::StartTag)
        return false;
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char16_t *n) { return equalsLower(m_name, QStringView(n)); });
}

// The first attribute of that name wins. One written without "=" has a null raw value and comes
// back as an empty but non-null view, so a null result means absent: "<input disabled>" gives ""
// for "disabled" and null for "value".
QStringView HtmlTokenizer::rawAttribute(QStringView lowerName) const
{
    for (const Attribute &a : m_attributes) {
        if (equalsLower(a.name, lowerName))
            return a.rawValue.isNull() ? QStringView(u"") : a.rawValue;
    }
    return {};
}

bool HtmlTokenizer::hasAttribute(QStringView lowerName) const
{
    return std::any_of(m_attributes.begin(), m_attributes.end(),
                       [&](const Attribute &a) { return equalsLower(a.name, lowerName); });
}

// Null for an absent attribute, empty for one without a value or with an empty value; otherwise
// the value with its character references decoded.
QString HtmlTokenizer::attribute(QStringView lowerName) const
{
    const QStringView raw = rawAttribute(lowerName);
    if (raw.isNull())
        return {};
    if (raw.isEmpty())
        return QStringLiteral("");
    return decodeCharacterReferences(raw);
}

bool HtmlTokenizer::next()
{
    // The per-token fields are reset first so that nothing of the previous token shows through on
    // this one.
    m_name = {};
    m_text = {};
    m_selfClosing = false;
    m_rawText = false;
    m_attributes.clear();
    m_begin = m_pos;

    // The start tag of a raw-text element was read last: its contents come next, before any markup
    // search.
    if (!m_rawTextEnd.isNull())
        return readRawText();

    const qsizetype size = m_html.size();
    qsizetype i = m_pos;
    while (i < size) {
        const qsizetype lt = m_html.indexOf(u'<', i);
        // A "<" as the last character cannot start markup, so the rest of the input is text.
        if (lt < 0 || lt + 1 >= size) {
            i = size;
            break;
        }
        const QChar c = m_html[lt + 1];
        // Markup needs a letter, "/", "!" or "?" after "<": in "a < b" the "<" stays part of the
        // text.
        const bool markup = isAsciiLetter(c) || c == u'/' || c == u'!' || c == u'?';
        if (!markup) {
            i = lt + 1; // a "<" that starts nothing is text
            continue;
        }
        // The text is returned alone with m_pos on the "<", so the next call reads the markup from
        // there.
        if (lt > m_pos) {
            // The text before the markup comes first.
            m_kind = Kind::Text;
            m_text = m_html.sliced(m_pos, lt - m_pos);
            m_pos = lt;
            return true;
        }
        if (isAsciiLetter(c))
            return readTag(lt + 1, false);
        if (c == u'/') {
            if (lt + 2 >= size) {
                m_pos = size; // "</" at the end of the input
                m_kind = Kind::End;
                return false;
            }
            const QChar d = m_html[lt + 2];
            if (isAsciiLetter(d))
                return readTag(lt + 2, true);
            if (d == u'>') {
                // "</>" means nothing; it comes as an empty comment so that the tokens still
                // cover the input.
                m_kind = Kind::Comment;
                m_text = QStringView(u"");
                m_pos = lt + 3;
                return true;
            }
            // "</" followed by something else than a letter or ">" is a comment up to the next
            // ">": "</3>" gives the comment text "3".
            readBogusComment(lt, lt + 2);
            return true;
        }
        if (c == u'!' && m_html.sliced(lt + 2).startsWith(u"--")) {
            readComment(lt);
            return true;
        }
        readBogusComment(lt, lt + (c == u'!' ? 2 : 1)); // "<!doctype …>", "<?xml …?>"
        return true;
    }
    if (size > m_pos) {
        m_kind = Kind::Text;
        m_text = m_html.sliced(m_pos, size - m_pos);
        m_pos = size;
        return true;
    }
    m_kind = Kind::End;
    return false;
}

// `at` is the position of "<"; the comment text starts after "<!--".
void HtmlTokenizer::readComment(qsizetype at)
{
    // "<!--" … "-->"; "<!-->" and "<!--->" end at once, and "--!>" also closes.
    m_kind = Kind::Comment;
    const qsizetype start = at + 4;
    const QStringView rest = m_html.sliced(start);
    // "<!-->" leaves rest starting with ">" and ends one past it; "<!--->" leaves "->" and ends
    // two past.
    if (rest.startsWith(u'>') || rest.startsWith(u"->")) {
        m_text = QStringView(u"");
        m_pos = start + (rest.startsWith(u'>') ? 1 : 2);
        return;
    }
    // For "<!--a-->" at 0: start is 4, the "--" is found at 5, the text is "a" and m_pos becomes
    // 8.
    for (qsizetype i = start; i < m_html.size(); ++i) {
        if (m_html[i] != u'-' || i + 2 >= m_html.size() || m_html[i + 1] != u'-')
            continue;
        if (m_html[i + 2] == u'>') {
            m_text = m_html.sliced(start, i - start);
            m_pos = i + 3;
            return;
        }
        if (m_html[i + 2] == u'!' && i + 3 < m_html.size() && m_html[i + 3] == u'>') {
            m_text = m_html.sliced(start, i - start);
            m_pos = i + 4;
            return;
        }
    }
    m_text = m_html.sliced(start); // a comment open to the end of the input
    m_pos = m_html.size();
}

void HtmlTokenizer::readBogusComment(qsizetype at, qsizetype contentStart)
{
    Q_UNUSED(at);
    m_kind = Kind::Comment;
    const qsizetype close = m_html.indexOf(u'>', contentStart);
    // Without a ">" the comment runs to the end of the input.
    const qsizetype end = close < 0 ? m_html.size() : close;
    m_text = m_html.sliced(contentStart, end - contentStart);
    m_pos = close < 0 ? m_html.size() : close + 1;
}

bool HtmlTokenizer::readTag(qsizetype nameStart, bool endTag)
{
    const qsizetype size = m_html.size();
    qsizetype i = nameStart;
    while (i < size && !isSpace(m_html[i]) && m_html[i] != u'/' && m_html[i] != u'>')
        ++i;
    m_name = m_html.sliced(nameStart, i - nameStart);

    for (;;) {
        // The self-closing mark is set only by a "/" directly before ">", and 629 clears it again
        // when an attribute follows, so "<br/ x>" is not self-closing.
        while (i < size && (isSpace(m_html[i]) || m_html[i] == u'/')) {
            if (m_html[i] == u'/' && i + 1 < size && m_html[i + 1] == u'>')
                m_selfClosing = true;
            ++i;
        }
        if (i >= size)
            break;
        if (m_html[i] == u'>') {
            m_pos = i + 1;
            m_kind = endTag ? Kind::EndTag : Kind::StartTag;
            if (endTag) {
                m_attributes.clear(); // an end tag's attributes mean nothing
                m_selfClosing = false;
            } else {
                // A self-closing "<script/>" also opens raw text: the mark is not consulted here.
                for (const RawTextElement &e : rawTextElements) {
                    if (equalsLower(m_name, QStringView(e.name))) {
                        m_rawTextEnd = QStringView(e.name);
                        m_rawTextIsCode = e.code;
                        break;
                    }
                }
            }
            return true;
        }
        m_selfClosing = false;
        // An attribute name runs to a blank, "/", ">" or "="; a leading "=" belongs to it.
        const qsizetype attrStart = i;
        ++i;
        while (i < size && !isSpace(m_html[i]) && m_html[i] != u'/' && m_html[i] != u'>'
               && m_html[i] != u'=')
            ++i;
        // The raw value stays null when no "=" follows, which rawAttribute turns into an empty
        // value.
        Attribute attr{m_html.sliced(attrStart, i - attrStart), {}};
        qsizetype j = i;
        while (j < size && isSpace(m_html[j]))
            ++j;
        if (j < size && m_html[j] == u'=') {
            ++j;
            while (j < size && isSpace(m_html[j]))
                ++j;
            if (j >= size)
                break;
            const QChar q = m_html[j];
            if (q == u'"' || q == u'\'') {
                const qsizetype close = m_html.indexOf(q, j + 1);
                if (close < 0)
                    break; // the value runs off the end: the tag is cut off
                attr.rawValue = m_html.sliced(j + 1, close - j - 1);
                i = close + 1;
            } else {
                // An unquoted value ends only at a blank or ">": in "<a href=x/>" the value is
                // "x/" and the tag is not self-closing.
                qsizetype k = j;
                while (k < size && !isSpace(m_html[k]) && m_html[k] != u'>')
                    ++k;
                attr.rawValue = m_html.sliced(j, k - j);
                i = k;
            }
        }
        // Names compare ASCII case-insensitively; only the first of repeated attributes is kept,
        // as rawAttribute expects.
        const bool repeated =
            std::any_of(m_attributes.begin(), m_attributes.end(), [&](const Attribute &a) {
                if (a.name.size() != attr.name.size())
                    return false;
                for (qsizetype k = 0; k < a.name.size(); ++k) {
                    if (lowerAscii(a.name[k].unicode()) != lowerAscii(attr.name[k].unicode()))
                        return false;
                }
                return true;
            });
        if (!repeated)
            m_attributes.push_back(attr);
    }
    // The input ends inside the tag: a browser drops it, and so nothing more comes.
    m_pos = size;
    m_kind = Kind::End;
    m_name = {};
    m_attributes.clear();
    return false;
}

// The raw-text mark is cleared before the search, so whatever follows is read as ordinary markup
// again.
bool HtmlTokenizer::readRawText()
{
    const QStringView endName = m_rawTextEnd;
    m_rawTextEnd = {};
    const qsizetype size = m_html.size();
    const qsizetype start = m_pos;
    qsizetype i = start;
    for (;;) {
        // A search for the single character is far quicker than one for "</".
        const qsizetype lt = m_html.indexOf(u'<', i);
        // Without a matching end tag the contents run to the end of the input.
        if (lt < 0 || lt + 1 >= size) {
            i = size;
            break;
        }
        if (m_html[lt + 1] != u'/') {
            i = lt + 1;
            continue;
        }
        // The end tag must name the element and then be followed by a blank, "/", ">" or the
        // input's end: in "<script>a</scripts></script>" the "</scripts" is skipped and the text
        // is "a</scripts>".
        const qsizetype after = lt + 2 + endName.size();
        if (after <= size && equalsLower(m_html.sliced(lt + 2, endName.size()), endName)
            && (after == size || isSpace(m_html[after]) || m_html[after] == u'/'
                || m_html[after] == u'>')) {
            i = lt;
            break;
        }
        i = lt + 2;
    }
    // No text token is returned for empty contents; next() now reads the end tag because the mark
    // is already cleared.
    if (i == start)
        return next(); // empty contents: go straight on to the end tag
    m_kind = Kind::Text;
    // The raw-text flag is set only for code elements; title and textarea contents come as
    // ordinary text.
    m_rawText = m_rawTextIsCode;
    m_text = m_html.sliced(start, i - start);
    m_pos = i;
    return true;
}

} // namespace tallyglass
