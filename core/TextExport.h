#pragma once

// The CSV and text exports of the results table: one line of fourteen quoted fields per row
// present, with the product's full product and review links, for use in other programs. Both
// kinds hold the same text; only the file's extension differs.
//
// Line 1 names the fields: "Product Link","Rank","Category","Product ID","Title","Top 100",
// "List Price","Sale Price","Savings","Savings %","Commissions","Rating","Reviews",
// "Reviews Link". Then one line for each row present from row 1 (rows a filter hides are not
// written; the empty row 1 of an empty table is written like any row). The category and the
// title are written with their character references decoded, as the grid shows them. Every field is wrapped in
// double quotes and a double quote inside it is doubled; the title loses its double quotes and
// line breaks instead. A field that begins with "=", "+", "-", "@", a tab or a carriage return
// and does not read as a number gets a leading "'", so that no spreadsheet takes a text from the
// storefront for a formula. Lines end with CR LF, the last one too; the text is UTF-8 without a byte
// order mark.

#include "RecordResult.h"
#include "StringGrid.h"

#include <QByteArray>
#include <QString>

namespace tallyglass {

// The storefront host a row's links use: the storefront on whose host the address in its
// "Product ID" link (between the cell's first and second double quote) lies ("amazon.de");
// for an address on no storefront's host, "amazon.com" when the address, in lower case,
// contains it, otherwise "amazon.co.uk".
QString exportHost(const QString &productIdCell);

// The whole export of the rows present of `grid`.
QByteArray exportText(const StringGrid &grid);

// The same rows and fields as one JSON array of objects, keyed by the field names, for scripts:
// the number fields as numbers (thousands separators dropped; "NA" and empty ones null, any
// other text as a string), the links and texts as strings, no field rules beyond the export's.
// A table without products gives "[]". UTF-8, "\n" line ends.
QByteArray exportJson(const StringGrid &grid);

// Writes the export to `path` through a temporary file; a failure leaves any file there
// untouched and names the file and the system's reason.
RecordResult saveTextExport(const StringGrid &grid, const QString &path);

} // namespace tallyglass
