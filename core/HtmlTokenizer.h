#pragma once

// Splits HTML into tokens the way a browser's tokenizer does, so that markup written another
// way reads the same: tag and attribute names in any letter case, values quoted with " or ',
// unquoted, blanks around "=", character references in values, comments and doctypes, and the
// contents of script and style that are never markup. It builds no tree: nesting is the reader's
// business. Work is linear in the input, and the tokenizer copies nothing but decoded values.

#include <QString>
#include <QStringView>

#include <vector>

namespace tallyglass {

class HtmlTokenizer
{
public:
    enum class Kind {
        StartTag,
        EndTag,
        Text,    // text between tags as written, references not decoded
        Comment, // comments, doctypes, "<?…>" and other bogus comments
        End
    };

    struct Attribute
    {
        QStringView name;     // as written; compare with equalsLower()
        QStringView rawValue; // between the quotes, references not decoded; empty for a bare name
    };

    explicit HtmlTokenizer(QStringView html);

    // Moves to the next token; false once the input is used up (kind() is then End). A tag cut
    // off by the end of the input is not a tag: it ends the tokens, as in a browser.
    bool next();

    Kind kind() const { return m_kind; }

    // The current tag's name as written.
    QStringView tagName() const { return m_name; }
    // Whether the current token is a start or end tag (as kind() says) named `lowerName`.
    bool isTag(QStringView lowerName) const;
    bool isStartTag(QStringView lowerName) const { return m_kind == Kind::StartTag && isTag(lowerName); }
    bool isEndTag(QStringView lowerName) const { return m_kind == Kind::EndTag && isTag(lowerName); }
    // A start tag written as "<br/>"; HTML ignores the slash except on foreign elements.
    bool selfClosing() const { return m_selfClosing; }
    // A start tag that never has contents or an end tag ("img", "br", "input", …).
    bool isVoidElement() const;

    // Text and comment contents as written. The contents of script, style and the other raw
    // text elements come as one Text token for which isRawText() is true.
    QStringView text() const { return m_text; }
    bool isRawText() const { return m_rawText; }

    // The current start tag's attributes in the order written; a repeated name keeps its first.
    const std::vector<Attribute> &attributes() const { return m_attributes; }
    // The value of attribute `lowerName` with character references decoded; a null QString when
    // the tag has none, an empty one for a bare attribute.
    QString attribute(QStringView lowerName) const;
    bool hasAttribute(QStringView lowerName) const;
    // The value as written, without decoding; a null view when the tag has no such attribute.
    QStringView rawAttribute(QStringView lowerName) const;

    // Where the current token lies in the input: [begin, end).
    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_pos; }

    // ASCII case-insensitive equality of `s` with a lower-case name, as HTML compares names.
    static bool equalsLower(QStringView s, QStringView lowerName);

private:
    bool readTag(qsizetype at, bool endTag);
    void readComment(qsizetype at);
    void readBogusComment(qsizetype at, qsizetype contentStart);
    bool readRawText();

    QStringView m_html;
    qsizetype m_pos = 0;
    qsizetype m_begin = 0;
    Kind m_kind = Kind::End;
    QStringView m_name;
    QStringView m_text;
    bool m_selfClosing = false;
    bool m_rawText = false;
    std::vector<Attribute> m_attributes;
    // After a start tag of a raw text element, the name whose end tag closes its contents.
    QStringView m_rawTextEnd;
    bool m_rawTextIsCode = false;
};

} // namespace tallyglass
