#include "IniFile.h"

#include "SafeWrite.h"
#include "header.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>
#include <vector>

namespace tallyglass {

namespace {

const QByteArray utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct Line
{
    QByteArray text;
    QByteArray end; // "\r\n", "\n", "\r", or empty for a last line without one
};

struct Contents
{
    bool bom = false; // the file starts with a UTF-8 byte order mark, kept on writing
    std::vector<Line> lines;
};

Contents parse(const QByteArray &bytes)
{
    Contents c;
    // Only the first mark is the file's; a second one belongs to the first line's text.
    c.bom = bytes.startsWith(utf8Bom);
    const QByteArrayView rest = QByteArrayView(bytes).sliced(c.bom ? utf8Bom.size() : 0);
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] != '\n' && rest[i] != '\r')
            continue;
        const qsizetype endSize = (rest[i] == '\r' && i + 1 < rest.size() && rest[i + 1] == '\n') ? 2 : 1;
        c.lines.push_back({rest.sliced(start, i - start).toByteArray(),
                           rest.sliced(i, endSize).toByteArray()});
        i += endSize - 1;
        start = i + 1;
    }
    if (start < rest.size())
        c.lines.push_back({rest.sliced(start).toByteArray(), QByteArray()});
    return c;
}

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

QByteArrayView trimBytes(QByteArrayView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlankByte(s[b]))
        ++b;
    while (e > b && isBlankByte(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Text the program wrote is UTF-8; anything else was written by hand in an 8-bit encoding and
// reads as Latin-1, which keeps every byte as one character.
QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The section name of a "[name]" line; nothing for any other line.
std::optional<QString> sectionOf(const QByteArray &line)
{
    const QByteArrayView t = trimBytes(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return std::nullopt;
    return decode(trimBytes(t.sliced(1, t.size() - 2)));
}

bool sameName(QStringView a, QStringView b)
{
    return asciiLower(trimBlanks(a)) == asciiLower(trimBlanks(b));
}

// The key of a "key=value" line (not a comment); nothing for any other line.
std::optional<QString> keyOf(const QByteArray &line)
{
    const QByteArrayView t = trimBytes(line);
    if (t.isEmpty() || t.front() == ';' || t.front() == '#')
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return decode(trimBytes(t.first(eq)));
}

QString valueOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    QByteArrayView v = trimBytes(QByteArrayView(line).sliced(eq + 1));
    // A value in matching quotes reads without them, as the profile functions do.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.sliced(1, v.size() - 2);
    return decode(v);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// Whether the text survives being written as UTF-8 and read back (a lone surrogate does not).
bool encodable(const QString &s)
{
    return QString::fromUtf8(s.toUtf8()) == s;
}

bool validSection(const QString &name)
{
    return !name.isEmpty() && !isBlank(name.front()) && !isBlank(name.back()) && !hasLineBreak(name)
           && encodable(name);
}

bool validKey(const QString &name)
{
    return validSection(name) && !name.contains(u'=') && !name.startsWith(u';')
           && !name.startsWith(u'#') && !name.startsWith(u'[');
}

// The value as written: in double quotes when reading would otherwise take blanks or quotes
// off its ends. Reading removes exactly one pair, so what is inside comes back as it was.
QString storedValue(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool quoted = value.size() >= 2 && first == last && (first == u'"' || first == u'\'');
    if (isBlank(first) || isBlank(last) || quoted)
        return u'"' + value + u'"';
    return value;
}

} // namespace

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    QFile f(m_path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return defaultValue;
    const Contents contents = parse(f.readAll());
    bool inSection = false;
    for (const Line &line : contents.lines) {
        if (const std::optional<QString> s = sectionOf(line.text)) {
            inSection = sameName(*s, section);
            continue;
        }
        if (!inSection)
            continue;
        const std::optional<QString> k = keyOf(line.text);
        if (k && sameName(*k, key))
            return valueOf(line.text);
    }
    return defaultValue;
}

QString IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    const auto failure = [this](const QString &why) {
        return QStringLiteral("Unable to write to %1: %2").arg(m_path, why);
    };
    if (!validSection(section))
        return failure(QStringLiteral("\"%1\" cannot be a section name (it must not be empty, "
                                      "begin or end with a blank or hold a line break).")
                           .arg(section));
    if (!validKey(key))
        return failure(QStringLiteral("\"%1\" cannot be a key name (it must not be empty, begin "
                                      "with \";\", \"#\" or \"[\", hold \"=\" or a line break, or "
                                      "begin or end with a blank).")
                           .arg(key));
    if (hasLineBreak(value) || !encodable(value))
        return failure(QStringLiteral("the value of %1 holds a line break or a character that "
                                      "a settings file cannot keep.")
                           .arg(key));

    Contents contents;
    {
        QFile f(m_path);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                return failure(f.errorString());
            contents = parse(f.readAll());
        }
    }
    std::vector<Line> &lines = contents.lines;

    // New lines take the file's own line end: its first LF or CR LF (a stray CR says little).
    QByteArray eol = QByteArrayLiteral("\n");
    for (const Line &l : lines) {
        if (l.end != "\r") {
            if (!l.end.isEmpty())
                eol = l.end;
            break;
        }
    }
    const QByteArray newText = key.toUtf8() + '=' + storedValue(value).toUtf8();

    qsizetype sectionStart = -1; // index of the section's header line
    qsizetype sectionEnd = -1;   // index after its last non-blank line
    bool replaced = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()) && !replaced; ++i) {
        const QByteArray &text = lines[size_t(i)].text;
        if (const std::optional<QString> s = sectionOf(text)) {
            if (sectionStart >= 0)
                break; // past our section
            if (sameName(*s, section)) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (!trimBytes(text).isEmpty())
            sectionEnd = i + 1;
        const std::optional<QString> k = keyOf(text);
        if (k && sameName(*k, key)) {
            if (valueOf(text) == value)
                return {}; // already so: the file stays as it is
            lines[size_t(i)].text = newText;
            replaced = true;
        }
    }
    if (!replaced) {
        std::vector<Line> added;
        qsizetype at = sectionEnd;
        if (sectionStart < 0) {
            at = qsizetype(lines.size());
            // A blank line before the new section, unless the last line ends in a lone CR:
            // the blank line's LF would join that CR into one CR LF line end.
            if (!lines.empty() && !trimBytes(lines.back().text).isEmpty() && lines.back().end != "\r")
                added.push_back({QByteArray(), eol});
            added.push_back({'[' + section.toUtf8() + ']', eol});
        }
        added.push_back({newText, eol});
        // A last line without a line end gets one, so that the new lines start lines of their own.
        if (at == qsizetype(lines.size()) && !lines.empty() && lines.back().end.isEmpty())
            lines.back().end = eol;
        lines.insert(lines.begin() + at, added.begin(), added.end());
    }

    QByteArray bytes;
    if (contents.bom)
        bytes += utf8Bom;
    for (const Line &l : lines)
        bytes += l.text + l.end;
    const QString reason = replaceFileContents(m_path, bytes);
    return reason.isEmpty() ? QString() : failure(reason);
}

} // namespace tallyglass
