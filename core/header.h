#pragma once

// The program's small text functions: cutting elements out of HTML, visible text of a scrap,
// number reading and the grid comparisons. Positions are 1-based with 0 meaning "not found";
// lower-casing touches only A-Z so that positions in a lower-cased copy match the original.

#include "fetch.h" // the fetching half of the module

#include <QString>
#include <QStringView>

#include <functional>

namespace tallyglass {

class StringGrid;

// Position of the last occurrence of `SubStr` in `S`, or 0.
int LastPos(QStringView SubStr, QStringView S);

// Inner HTML of the first element named `tag` (a lower-case name, matched by prefix and in any
// letter case); `s` unchanged when no such element starts.
QString ParseITags(const QString &s, const QString &tag);

// `s` without leading spaces and Latin-1 supplement characters and without trailing blanks.
QString MyTrim(QStringView s);

// The texts found between the tags of an HTML scrap, each trimmed, joined without separator.
QString ParseOutData(const QString &data);

// `s` with every occurrence of `sub` removed, ignoring ASCII letter case; occurrences formed
// anew by a removal are removed as well.
QString deletesub(const QString &sub, const QString &s);

// `text` with its character references read as the characters they stand for: "&amp;", "&lt;",
// "&gt;", "&quot;", "&apos;", "&nbsp;" and numeric ones ("&#233;", "&#xE9;"). Anything else,
// a lone "&" included, stays as it is.
QString decodeCharacterReferences(QStringView text);

// `s` without carriage returns and line feeds.
QString RemoveNewLines(const QString &s);

// `S` with its tags removed; stops at the first ">" that comes before a "<".
QString StripHTML(const QString &S);

// The number that the whole of `s` (tags removed) spells, or -1.
double StripNumber(const QString &s);

// Numeric order with a text fallback: -1, 0 or 1.
int MyCompare(const QString &str1, const QString &str2);

// Text order by character codes after removing tags: -1, 0 or 1.
int MyHTMLCompare(const QString &str1, const QString &str2);

// `fullname` with the extension `ftype`: an extension of the program's own kinds (tgp, tgpf, csv,
// txt, any letter case) at the end of the file name is replaced, any other point is part of the
// name and the extension is appended ("top.2024-05-01" → "top.2024-05-01.txt").
QString ForceExtension(const QString &fullname, const QString &ftype);

// The digits of `s` (Integer), or its digits and points (Decimal).
enum class CleanMode { Integer, Decimal };
QString CleanText(QStringView s, CleanMode mode);
// The same by the mode's name, "integer" or "decimal"; empty for any other name.
QString CleanText(QStringView s, QStringView ttype);

// Column of the first header (row 0) that contains `ColTitle`, ignoring case and blanks at the
// ends; -1 when none does or `ColTitle` is empty.
int GetColIndex(const StringGrid &TheGrid, const QString &ColTitle);

// Category name shown in a list page's title; empty for a list's all-categories page.
QString GetCategoryFromTitle(const QString &str);

// The check of the commands that need a product to act on: exactly two rows present and cell
// (0, 1) empty.
bool isEmptyTable(const StringGrid &TheGrid);
// The check of the commands that would replace or clear the table: the header cell of column 1
// and cell (1, 1) both not empty.
bool holdsUserData(const StringGrid &grid);
// "Table is empty."
QString emptyTableMessage();
// What the commands that act on the rows shown say when there is no product to act on: "Table is
// empty." for an empty table, another sentence when filters hide every row (the grid shows its
// header row alone, and the hidden rows are data); empty when a product is shown.
QString noProductShownMessage(const StringGrid &grid);

// Removes, from the last row present up to row 1, every row for which `rowSelected` (given the
// row number at the start) is true; hidden rows are not touched. On an empty table it shows
// "Table is empty." and removes nothing. A grid never loses its last data row: when every row
// went, it is left with its header and one empty data row. Returns the number of rows removed.
int DeleteGridRows(StringGrid &TheGrid, const std::function<bool(int row)> &rowSelected);

// ---- Building blocks shared with the extractor and the sort keys ----

// Lower-cases A-Z only.
QString asciiLower(QStringView s);

// A piece of a text: 0-based start and length.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Where in `s` the text that ParseITags(s, tag) returns lies. `lower` is asciiLower(s), passed in
// so that a caller working through one long page lower-cases it only once. The whole of `s`
// when no element starts.
TextSpan ParseITagsSpan(QStringView s, QStringView lower, QStringView tag);

// A blank: code 32 and below.
bool isBlank(QChar c);
// Removes blanks from both ends.
QStringView trimBlanks(QStringView s);

// Reads the whole of `s` as a decimal number: leading spaces, an optional sign, digits with at
// most one point, an optional exponent, nothing after. Returns false when it does not read.
bool readDecimal(QStringView s, double &value);

// Compares by UTF-16 code units: -1, 0 or 1.
int compareCodes(QStringView a, QStringView b);

} // namespace tallyglass
