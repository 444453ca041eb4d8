#include "header.h"

#include "StringGrid.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>

namespace tallyglass {

namespace {

constexpr char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Index (0-based) of `needle` in `hay` from `from`, comparing ASCII letters without case when
// `hay` is already lower-cased and `needle` lower-case. Plain wrapper for readability.
qsizetype find(QStringView hay, QStringView needle, qsizetype from = 0)
{
    return hay.indexOf(needle, from, Qt::CaseSensitive);
}

// The power of ten of the first non-zero digit of a number already checked by readDecimal
// (sign, digits with at most one point, an optional exponent): 2 for "0123.4", -3 for "0.0012",
// 0 for "1e0". Exponents are capped far beyond any double, so that they cannot overflow.
qint64 decimalMagnitude(QStringView s)
{
    constexpr qint64 cap = qint64(1) << 40;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qint64 integerDigits = 0; // digits before the point, from the first non-zero one
    qint64 leadingZeros = 0;  // zeros after the point before the first non-zero digit
    bool point = false;
    bool nonZero = false;
    for (; i < s.size() && s[i] != u'e' && s[i] != u'E'; ++i) {
        if (s[i] == u'.') {
            point = true;
        } else if (!nonZero && s[i] == u'0') {
            if (point)
                ++leadingZeros;
        } else {
            nonZero = true;
            if (!point)
                ++integerDigits;
        }
        integerDigits = qMin(integerDigits, cap);
        leadingZeros = qMin(leadingZeros, cap);
    }
    qint64 exponent = 0;
    if (i < s.size()) {
        ++i;
        const bool negative = i < s.size() && s[i] == u'-';
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        for (; i < s.size(); ++i)
            exponent = qMin(exponent * 10 + (s[i].unicode() - u'0'), cap);
        if (negative)
            exponent = -exponent;
    }
    const qint64 lead = integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1);
    return lead + exponent;
}

} // namespace

QString asciiLower(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < s.size(); ++i)
        dst[i] = QChar(lowerAscii(s[i].unicode()));
    return out;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

int compareCodes(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseSensitive);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

bool readDecimal(QStringView s, double &value)
{
    // Check the form first, then hand the ASCII characters to from_chars. Short plain numbers,
    // which is what cells hold, are converted on the way: a whole number of at most 15 digits
    // divided by an exact power of ten is correctly rounded, the same double from_chars gives.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    const qsizetype start = i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    std::uint64_t mantissa = 0;
    bool exact = true;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (point)
                ++fractionDigits;
            if (digits > 15)
                exact = false; // beyond what a double holds exactly
            else
                mantissa = mantissa * 10 + (c - u'0');
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    bool exponent = false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        exponent = true;
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        int expDigits = 0;
        for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i)
            ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;

    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exact && !exponent && fractionDigits <= 22) {
        const double v = double(mantissa) / powersOfTen[fractionDigits];
        value = negative ? -v : v;
        return true;
    }

    // from_chars takes no leading "+".
    const qsizetype from = s[start] == u'+' ? start + 1 : start;
    const qsizetype len = n - from;
    char small[64] = {};
    std::string large;
    char *buf = small;
    if (len > qsizetype(sizeof small)) {
        large.resize(size_t(len));
        buf = large.data();
    }
    for (qsizetype k = 0; k < len; ++k)
        buf[k] = char(s[from + k].unicode());

    double v = 0;
    const auto res = std::from_chars(buf, buf + len, v);
    if (res.ec == std::errc::result_out_of_range) {
        // The nearest double, as strtod gives it: an infinite value on overflow, a zero of the
        // number's sign on underflow. Which of the two it is follows from the power of ten of
        // the first non-zero digit; the digits are not all zeros, or the number would be in range.
        v = decimalMagnitude(QStringView(s).sliced(from)) >= 0 ? HUGE_VAL : 0.0;
        if (negative)
            v = -v;
    } else if (res.ec != std::errc() || res.ptr != buf + len) {
        return false;
    }
    value = v;
    return true;
}

int LastPos(QStringView SubStr, QStringView S)
{
    if (SubStr.isEmpty())
        return int(S.size());
    // Qt 6.4 reports a one-character needle U+0000 at the end of any text; the character
    // search has no such flaw.
    if (SubStr.size() == 1)
        return int(S.lastIndexOf(SubStr.front())) + 1;
    return int(S.lastIndexOf(SubStr)) + 1;
}

TextSpan ParseITagsSpan(QStringView s, QStringView lower, QStringView tag)
{
    const QString open = u'<' + tag.toString();
    const QString close = QStringLiteral("</") + tag.toString();

    const qsizetype first = find(lower, open);
    if (first < 0)
        return {0, s.size()};

    // Everything through the "<" of the opening marker is gone; `base` is where the rest starts.
    const qsizetype base = first + 1;
    const QStringView rest = lower.sliced(base);
    qsizetype cur = 0;        // characters of the rest consumed so far
    qsizetype nextOpen = -2;  // cached marker positions in the rest; -2 = not searched yet
    qsizetype nextClose = -2;
    qsizetype depth = 1;
    while (depth > 0) {
        if (nextOpen != -1 && nextOpen < cur)
            nextOpen = find(rest, open, cur);
        if (nextClose != -1 && nextClose < cur)
            nextClose = find(rest, close, cur);
        if (nextOpen >= 0 && (nextClose < 0 ? false : nextOpen < nextClose)) {
            ++depth;
            cur = nextOpen + 1;
        } else {
            // Without a closing marker nothing is consumed and the depth just runs down.
            --depth;
            if (nextClose >= 0)
                cur = nextClose + 1;
            else
                depth = 0;
        }
    }

    const qsizetype elementLength = qMin<qsizetype>(cur + tag.size() + 2, rest.size());
    const QStringView element = s.sliced(base, elementLength); // without the "<"
    const qsizetype gt = element.indexOf(u'>');
    // An opening tag that never ends keeps the whole element, its "<" (at base - 1) included.
    const TextSpan inner = gt < 0 ? TextSpan{base - 1, elementLength + 1}
                                  : TextSpan{base + gt + 1, elementLength - gt - 1};
    const qsizetype lastClose = s.sliced(inner.start, inner.length).lastIndexOf(u"</");
    return {inner.start, qMax<qsizetype>(lastClose, 0)};
}

QString ParseITags(const QString &s, const QString &tag)
{
    const TextSpan span = ParseITagsSpan(s, asciiLower(s), tag);
    if (span.start == 0 && span.length == s.size())
        return s; // shares the data
    return s.sliced(span.start, span.length);
}

QString MyTrim(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e) {
        const char16_t c = s[b].unicode();
        if (c == 32 || (c >= 160 && c <= 255))
            ++b;
        else
            break;
    }
    while (e > b && s[e - 1] == u' ')
        --e;
    return trimBlanks(s.sliced(b, e - b)).toString();
}

QString ParseOutData(const QString &data)
{
    const QString d = MyTrim(data);
    qsizetype gt = d.indexOf(u'>');
    if (gt < 0)
        return d;

    // A scrap like ">a>a>a…<" makes every piece run to the same "<", so the joined text grows
    // with the square of the input. Past this size the rest is dropped rather than exhausting
    // memory; no real page comes anywhere near it.
    constexpr qsizetype maxResult = qsizetype(1) << 24;

    QString result;
    qsizetype nextLt = -2; // cached position of the next "<"; -1 = none left
    while (gt >= 0) {
        const qsizetype from = gt + 1;
        if (nextLt != -1 && nextLt < from)
            nextLt = d.indexOf(u'<', from);
        if (nextLt >= 0) {
            result += MyTrim(QStringView(d).sliced(from, nextLt - from));
            if (result.size() > maxResult) {
                result.truncate(maxResult);
                break;
            }
        }
        gt = d.indexOf(u'>', from);
    }
    return result;
}

QString deletesub(const QString &sub, const QString &s)
{
    if (sub.isEmpty())
        return s;
    const QString needle = asciiLower(sub);
    const qsizetype m = needle.size();
    const char16_t last = needle.back().unicode();

    // One pass with the output as a stack: whenever the output ends in the needle it is popped.
    // The output never holds a whole occurrence, so the popped one is always the first
    // occurrence of the text as it stands, exactly as deleting first occurrences one at a time.
    QString out;
    out.reserve(s.size());
    QString outLower;
    outLower.reserve(s.size());
    for (const QChar c : s) {
        out.append(c);
        const char16_t lc = lowerAscii(c.unicode());
        outLower.append(QChar(lc));
        if (lc == last && outLower.size() >= m && QStringView(outLower).last(m) == needle) {
            out.chop(m);
            outLower.chop(m);
        }
    }
    return out;
}

QString decodeCharacterReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.append(text[i]);
            continue;
        }
        // A reference is short; looking further would make a text of bare "&" quadratic.
        const qsizetype semi =
            text.sliced(i + 1, std::min<qsizetype>(10, text.size() - i - 1)).indexOf(u';');
        if (semi < 0) {
            out.append(text[i]);
            continue;
        }
        const QStringView name = text.sliced(i + 1, semi);
        char32_t code = 0;
        if (name == u"amp")
            code = u'&';
        else if (name == u"lt")
            code = u'<';
        else if (name == u"gt")
            code = u'>';
        else if (name == u"quot")
            code = u'"';
        else if (name == u"apos")
            code = u'\'';
        else if (name == u"nbsp")
            code = 0xA0;
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint n = (name.size() > 1 && (name[1] == u'x' || name[1] == u'X'))
                               ? name.sliced(2).toUInt(&ok, 16)
                               : name.sliced(1).toUInt(&ok, 10);
            if (ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF))
                code = n;
        }
        if (code == 0) {
            out.append(text[i]);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        i += semi + 1;
    }
    return out;
}

QString RemoveNewLines(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c != u'\r' && c != u'\n')
            out.append(c);
    }
    return out;
}

namespace {

// The tag removal of StripHTML, handing each kept piece to `keep`. One pass: the first ">" of
// the remaining text must follow the next "<", else the removal stops there.
template <typename Keep>
void stripTags(QStringView S, Keep keep)
{
    const char16_t *d = S.utf16();
    const qsizetype n = S.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype lt = i;
        while (lt < n && d[lt] != u'<' && d[lt] != u'>')
            ++lt;
        if (lt == n || d[lt] == u'>')
            break; // no "<" left, or a ">" before it
        qsizetype gt = lt + 1;
        while (gt < n && d[gt] != u'>')
            ++gt;
        if (gt == n)
            break;
        keep(S.sliced(i, lt - i));
        i = gt + 1;
    }
    keep(S.sliced(i));
}

} // namespace

QString StripHTML(const QString &S)
{
    if (!S.contains(u'<'))
        return S;
    QString out;
    out.reserve(S.size());
    stripTags(S, [&out](QStringView piece) { out.append(piece); });
    return out;
}

double StripNumber(const QString &s)
{
    // Sorting reads every cell of a column through this, so nothing is allocated on the way:
    // a cell's text without tags is nearly always one piece (a link's text), read in place.
    double v = 0;
    QStringView only;
    int pieces = 0;
    stripTags(s, [&](QStringView piece) {
        if (piece.isEmpty())
            return;
        if (pieces++ == 0)
            only = piece;
    });
    if (pieces <= 1)
        return readDecimal(only, v) ? v : -1.0;
    QVarLengthArray<char16_t, 128> stripped;
    stripTags(s, [&stripped](QStringView piece) {
        stripped.append(piece.utf16(), piece.size());
    });
    return readDecimal(QStringView(stripped.constData(), stripped.size()), v) ? v : -1.0;
}

int MyCompare(const QString &str1, const QString &str2)
{
    const double a = StripNumber(str1);
    const double b = StripNumber(str2);
    if (a >= 0 && b >= 0)
        return a > b ? 1 : (a < b ? -1 : 0);
    if (a < 0 && b >= 0)
        return -1;
    if (a >= 0 && b < 0)
        return 1;
    return compareCodes(str1, str2);
}

int MyHTMLCompare(const QString &str1, const QString &str2)
{
    return compareCodes(StripHTML(str1), StripHTML(str2));
}

QString ForceExtension(const QString &fullname, const QString &ftype)
{
    qsizetype sep = fullname.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    sep = qMax(sep, fullname.lastIndexOf(u'\\'));
    sep = qMax(sep, fullname.lastIndexOf(u':'));
#endif
    const QStringView name = QStringView(fullname).sliced(sep + 1);
    // Only an extension of the program's own kinds is replaced: any other point belongs to the
    // name the user typed ("top.2024-05-01"), which must survive the save whole.
    static const QStringView ownTypes[] = {u"tgp", u"tgpf", u"csv", u"txt"};
    QString result = fullname;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        const QStringView tail = name.sliced(dot + 1);
        bool own = tail.isEmpty(); // a name ending in a point only needs the type
        for (const QStringView t : ownTypes)
            own = own || tail.compare(t, Qt::CaseInsensitive) == 0;
        if (own)
            result.truncate(sep + 1 + dot);
    }
    return result.append(u'.').append(ftype);
}

QString CleanText(QStringView s, QStringView ttype)
{
    if (ttype == u"decimal")
        return CleanText(s, CleanMode::Decimal);
    if (ttype == u"integer")
        return CleanText(s, CleanMode::Integer);
    return QString();
}

QString CleanText(QStringView s, CleanMode mode)
{
    const bool decimal = mode == CleanMode::Decimal;
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if ((c >= u'0' && c <= u'9') || (decimal && c == u'.'))
            out.append(c);
    }
    return out;
}

int GetColIndex(const StringGrid &TheGrid, const QString &ColTitle)
{
    const QString title = asciiLower(trimBlanks(ColTitle));
    if (title.isEmpty() || TheGrid.rowCount() < 1)
        return -1;
    for (int c = 0; c < TheGrid.colCount(); ++c) {
        if (asciiLower(trimBlanks(TheGrid.cell(c, 0))).contains(title))
            return c;
    }
    return -1;
}

QString GetCategoryFromTitle(const QString &str)
{
    QString s = trimBlanks(str).toString();
    static const QString allCategories =
        QStringLiteral("<span class=\"zg_selected\"> any category</span>");
    if (asciiLower(s).contains(allCategories))
        return QString();

    s = ParseITags(s, QStringLiteral("title"));

    auto lastIn = [&](const QString &marker) { return asciiLower(s).lastIndexOf(marker); };
    auto firstIn = [&](const QString &marker) { return asciiLower(s).indexOf(marker); };

    if (const qsizetype p = lastIn(QStringLiteral(":")); p >= 0)
        s.remove(0, p + 1);
    if (const qsizetype p = lastIn(QStringLiteral(" in ")); p >= 0)
        s.remove(0, p + 4);
    if (const qsizetype p = firstIn(QStringLiteral("best")); p >= 0) {
        s.remove(0, p + 1);
        const auto blank = std::find_if(s.cbegin(), s.cend(), isBlank);
        if (blank != s.cend())
            s.remove(0, blank - s.cbegin() + 1);
    }
    if (const qsizetype p = firstIn(QStringLiteral("sales rank")); p >= 0)
        s.truncate(p);
    if (const qsizetype p = firstIn(QStringLiteral("based on")); p >= 0)
        s.truncate(p);
    s.replace(u'&', QStringLiteral("and"));
    return deletesub(QStringLiteral("amp;"), s);
}

bool isEmptyTable(const StringGrid &TheGrid)
{
    return TheGrid.rowCount() == 2 && TheGrid.cell(0, 1).isEmpty();
}

bool holdsUserData(const StringGrid &grid)
{
    return !grid.cell(1, 0).isEmpty() && !grid.cell(1, 1).isEmpty();
}

QString emptyTableMessage()
{
    return QStringLiteral("Table is empty.");
}

QString noProductShownMessage(const StringGrid &grid)
{
    if (isEmptyTable(grid))
        return emptyTableMessage();
    if (grid.rowCount() <= grid.fixedRows())
        return QStringLiteral("No row is shown: the filters hide every row.");
    return {};
}

int DeleteGridRows(StringGrid &TheGrid, const std::function<bool(int row)> &rowSelected)
{
    if (const QString message = noProductShownMessage(TheGrid); !message.isEmpty()) {
        ShowWarningMessage(message);
        return 0;
    }
    int removed = 0;
    for (int row = TheGrid.rowCount() - 1; row >= 1; --row) {
        if (rowSelected(row)) {
            TheGrid.removeRow(row);
            ++removed;
        }
    }
    // Rows that a filter hides still count as data: only a grid that has really lost all of
    // them gets its empty data row back.
    if (TheGrid.rowCount() == 1 && TheGrid.hiddenRowCount() == 0)
        TheGrid.addRow();
    return removed;
}

} // namespace tallyglass
