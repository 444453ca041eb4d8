#include "PageNumbers.h"

#include "header.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tallyglass {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The spaces pages put between digit groups and between a number and its currency.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009';
}

bool isThousands(QChar c, const NumberFormat &f)
{
    return f.thousands == u' ' ? isSpace(c) : c == f.thousands;
}

// A number in a text: where it is, and its digits with a point before the decimals.
struct Number
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString value;
};

// The number whose first digit is at `i`: digit groups joined by the thousands separator, then
// at most one decimal separator followed by digits.
Number numberAt(QStringView text, qsizetype i, const NumberFormat &f)
{
    Number n;
    n.start = i;
    bool decimals = false;
    const qsizetype size = text.size();
    while (i < size) {
        const QChar c = text[i];
        const bool digitNext = i + 1 < size && isDigit(text[i + 1]);
        if (isDigit(c)) {
            n.value += c;
        } else if (!decimals && digitNext && c == f.decimal) {
            n.value += u'.';
            decimals = true;
        } else if (!decimals && digitNext && isThousands(c, f)) {
            // a digit group follows
        } else {
            break;
        }
        ++i;
    }
    n.end = i;
    return n;
}

std::vector<Number> numbersIn(QStringView text, const NumberFormat &f)
{
    std::vector<Number> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        numbers.push_back(numberAt(text, i, f));
        i = numbers.back().end;
    }
    return numbers;
}

bool isWordChar(QChar c)
{
    return c.isLetter();
}

// The currency marks of a text: currency signs and the format's currency words, as spans.
std::vector<TextSpan> currencyMarks(QStringView text, const PriceFormat &format)
{
    std::vector<TextSpan> marks;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].category() == QChar::Symbol_Currency)
            marks.push_back({i, 1});
    }
    for (const QString &word : format.currencyWords) {
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            const qsizetype end = at + word.size();
            if ((at > 0 && isWordChar(text[at - 1])) || (end < text.size() && isWordChar(text[end])))
                continue;
            marks.push_back({at, word.size()});
        }
    }
    std::sort(marks.begin(), marks.end(),
              [](const TextSpan &a, const TextSpan &b) { return a.start < b.start; });
    return marks;
}

// What may stand between the first price of a range and its currency: "10,99 - 19,99 €".
bool isRangeChar(QChar c, const NumberFormat &f)
{
    return isDigit(c) || isSpace(c) || c == f.decimal || isThousands(c, f) || c == u'-'
           || c == u'\u2013' || c == u'~' || c == u'\u301C';
}

} // namespace

PriceFormat priceFormatOf(QStringView host)
{
    PriceFormat format;
    const Storefront *site = storefrontFor(host);
    if (!site)
        return format;
    format.numbers = site->numbers;
    const QString words = QString::fromUtf16(site->currencyWords);
    if (!words.isEmpty())
        format.currencyWords = words.split(u'|');
    return format;
}

QString priceIn(QStringView text, const PriceFormat &format)
{
    const std::vector<TextSpan> marks = currencyMarks(text, format);
    if (marks.empty())
        return {};
    for (const Number &n : numbersIn(text, format.numbers)) {
        // Right after a currency: only blanks between the mark's end and the number.
        for (const TextSpan &m : marks) {
            const qsizetype markEnd = m.start + m.length;
            if (markEnd > n.start)
                break;
            const QStringView between = text.sliced(markEnd, n.start - markEnd);
            if (std::all_of(between.begin(), between.end(), isSpace))
                return n.value;
        }
        // Before its currency, perhaps as the first of a range.
        const auto next = std::find_if(marks.begin(), marks.end(),
                                       [&](const TextSpan &m) { return m.start >= n.end; });
        if (next == marks.end())
            continue;
        const QStringView between = text.sliced(n.end, next->start - n.end);
        if (std::all_of(between.begin(), between.end(),
                        [&](QChar c) { return isRangeChar(c, format.numbers); }))
            return n.value;
    }
    return {};
}

QString ratingIn(QStringView text)
{
    // Ratings never have digit groups, and some pages write the point where their prices have
    // a comma: either separator is read as the decimal one.
    std::vector<Number> numbers = numbersIn(text, NumberFormat{u'.', u'\0'});
    if (numbers.size() < 2) {
        numbers = numbersIn(text, NumberFormat{u',', u'\0'});
        if (numbers.size() < 2)
            return {};
    } else if (numbers.size() > 2) {
        const std::vector<Number> comma = numbersIn(text, NumberFormat{u',', u'\0'});
        if (comma.size() == 2)
            numbers = comma;
    }
    const QString &rating = numbers[0].value == u"5" ? numbers[1].value : numbers[0].value;
    double value = -1;
    if (!readDecimal(rating, value) || value < 0 || value > 5)
        return {};
    return rating;
}

QString reviewCountIn(QStringView text)
{
    text = trimBlanks(text);
    if (text.startsWith(u'(') && text.endsWith(u')'))
        text = trimBlanks(text.sliced(1, text.size() - 2));
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.sliced(1);
    if (text.isEmpty() || !isDigit(text.front()) || !isDigit(text.back()))
        return {};
    QString digits;
    for (const QChar c : text) {
        if (isDigit(c))
            digits += c;
        else if (c != u',' && c != u'.' && c != u'\'' && !isSpace(c))
            return {};
    }
    return digits;
}

} // namespace tallyglass
