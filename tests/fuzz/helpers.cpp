// The text and HTML helpers on arbitrary texts. The input is two UTF-8 texts separated by the
// first zero byte (the second is empty without one): the text worked on and a second argument
// (a tag name, a piece to delete, another cell, an extension). Besides never failing, the
// helpers must keep the promises callers build on: orders that are orders, removals that leave
// nothing to remove, and a number reader that agrees with the C library's.

#include "FuzzCheck.h"
#include "StringGrid.h"
#include "header.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tallyglass;

namespace {

int sign(int v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// readDecimal accepts a subset of what strtod accepts (leading spaces, a sign, digits with one
// point, an exponent); where it accepts a text it must give strtod's value, the nearest double.
void checkDecimal(const QString &s)
{
    double value = 0;
    if (!readDecimal(s, value))
        return;
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    for (const QChar c : s) {
        FUZZ_CHECK(c.unicode() < 128); // only ASCII digits, signs, points and exponents read
        ascii.push_back(char(c.unicode()));
    }
    char *end = nullptr;
    const double expected = std::strtod(ascii.c_str(), &end);
    FUZZ_CHECK(end == ascii.c_str() + ascii.size());
    FUZZ_CHECK(std::memcmp(&value, &expected, sizeof value) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *zero = size ? std::memchr(bytes, 0, size) : nullptr;
    const size_t firstSize = zero ? size_t(static_cast<const char *>(zero) - bytes) : size;
    const QString s = QString::fromUtf8(bytes, qsizetype(firstSize));
    const QString t = zero ? QString::fromUtf8(bytes + firstSize + 1, qsizetype(size - firstSize - 1))
                           : QString();

    const int last = LastPos(t, s);
    FUZZ_CHECK(last >= 0 && last <= s.size());
    if (last > 0 && !t.isEmpty())
        FUZZ_CHECK(QStringView(s).sliced(last - 1).startsWith(t));

    const QString tag = asciiLower(t.left(16));
    FUZZ_CHECK(ParseITags(s, tag).size() <= s.size());
    FUZZ_CHECK(MyTrim(s).size() <= s.size());
    // Pieces that all run to the same "<" repeat text, so the result may outgrow the input,
    // but only up to its cap.
    FUZZ_CHECK(ParseOutData(s).size() <= (qsizetype(1) << 24));
    FUZZ_CHECK(StripHTML(s).size() <= s.size());
    (void)GetCategoryFromTitle(s);

    const QString deleted = deletesub(t, s);
    if (!t.isEmpty())
        FUZZ_CHECK(!asciiLower(deleted).contains(asciiLower(t)));
    QString noBreaks = s;
    noBreaks.remove(u'\r').remove(u'\n');
    FUZZ_CHECK(RemoveNewLines(s) == noBreaks);

    checkDecimal(s);
    checkDecimal(StripHTML(s));
    const double n = StripNumber(s);
    FUZZ_CHECK(!std::isnan(n));

    // Sorting relies on both comparisons being orders.
    FUZZ_CHECK(MyCompare(s, s) == 0);
    FUZZ_CHECK(MyCompare(s, t) == -sign(MyCompare(t, s)));
    FUZZ_CHECK(MyHTMLCompare(s, t) == -sign(MyHTMLCompare(t, s)));

    const QString ext = t.left(8);
    const QString forced = ForceExtension(s, ext);
    FUZZ_CHECK(forced.endsWith(ext));
    for (const QChar c : CleanText(s, u"integer"))
        FUZZ_CHECK(c >= u'0' && c <= u'9');
    for (const QChar c : CleanText(s, u"decimal"))
        FUZZ_CHECK((c >= u'0' && c <= u'9') || c == u'.');

    StringGrid grid(3, 2);
    const QStringList headers = s.left(200).split(u'\t');
    for (int c = 0; c < 3 && c < headers.size(); ++c)
        grid.setCell(c, 0, headers[c]);
    const int col = GetColIndex(grid, t);
    FUZZ_CHECK(col >= -1 && col < 3);
    return 0;
}
