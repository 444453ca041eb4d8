#pragma once

// The results table's columns, each described once: its header text, its field name in the
// CSV/text export, what kind of values the row filter sees in it, its quick filter menu, its
// width rule and how a header click compares its cells. The table, the filters, the exports and
// the history read this; a column is added here and in the readers that fill it.

#include <array>
#include <span>

namespace tallyglass {

namespace product {
enum Column : int {
    LinkMark = 0, // "<Z>" product link "</Z>", never shown
    Rank,
    Category,
    ProductId,
    Title,
    Top100,
    ListPrice,
    SalePrice,
    Savings,
    SavingsPercent,
    Comm,
    Rating,
    Reviews,
    ColumnCount
};
} // namespace product

// The values a condition of the row filter compares: texts ("Contains") or numbers ("Less
// than"); None for a column no condition can name.
enum class FilterKind { None, Text, Number };

// How a header click orders a column: by the text without its tags, or by number (cells that
// are no number go before or after all numbers).
enum class CompareMode { Text, Number };

// What the export writes for a column.
enum class ExportRule {
    ProductLink, // the storefront's product address and the product ID
    Trimmed,     // the cell without blanks at its ends
    ProductId,   // the text of the cell's link without line breaks, trimmed
    LinkText,    // the text of the cell's link, trimmed (the review count)
    Title,       // the cell without double quotes and line breaks, trimmed
};

// A quick filter menu on a column's header: one item per threshold, each adding the condition
// "<compare type> <threshold>".
struct QuickFilterSpec
{
    const char16_t *menuName = nullptr; // none for a column without a menu
    const char16_t *compareType = nullptr;
    const char16_t *captionPrefix = nullptr;
    std::span<const int> thresholds;
};

struct ProductColumn
{
    const char16_t *header;
    const char16_t *exportName;
    FilterKind filter;
    CompareMode compare;
    int width; // pixels; sharedWidth: an equal share of what the fixed columns leave
    ExportRule exportRule;
    QuickFilterSpec quick;
};

inline constexpr int sharedWidth = -1;

namespace columns_detail {
inline constexpr char16_t lessThan[] = u"Less than";
inline constexpr char16_t greaterThan[] = u"Greater than";
inline constexpr char16_t lessPrefix[] = u"Less < ";
inline constexpr char16_t greaterPrefix[] = u"Greater > ";
inline constexpr int ranks[] = {10, 25, 50, 75, 90};
inline constexpr int days[] = {10, 50, 100, 250, 500};
inline constexpr int prices[] = {5, 10, 25, 50, 100, 200, 500, 1000};
inline constexpr int percents[] = {10, 25, 50, 75, 80, 90};
inline constexpr int comms[] = {1, 5, 10, 15, 25, 50, 75, 100};
inline constexpr int ratings[] = {1, 2, 3, 4};
inline constexpr int reviews[] = {10, 50, 75, 100, 200, 500, 1000};
} // namespace columns_detail

// In column order. The export writes one more field after these, "Reviews Link", which is no
// column of its own.
inline constexpr std::array<ProductColumn, product::ColumnCount> productColumns{{
    {u"", u"Product Link", FilterKind::None, CompareMode::Number, 0, ExportRule::ProductLink, {}},
    {u"Rank", u"Rank", FilterKind::Number, CompareMode::Number, 40, ExportRule::Trimmed,
     {u"RankPM", columns_detail::lessThan, columns_detail::lessPrefix, columns_detail::ranks}},
    {u"Category", u"Category", FilterKind::Text, CompareMode::Text, 70, ExportRule::Trimmed, {}},
    {u"Product ID", u"Product ID", FilterKind::Text, CompareMode::Number, 70, ExportRule::ProductId, {}},
    {u"Title", u"Title", FilterKind::Text, CompareMode::Text, 100, ExportRule::Title, {}},
    {u"Top 100", u"Top 100", FilterKind::Number, CompareMode::Number, sharedWidth, ExportRule::Trimmed,
     {u"daysInListPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::days}},
    {u"List Price", u"List Price", FilterKind::Number, CompareMode::Number, sharedWidth,
     ExportRule::Trimmed,
     {u"listPricePM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::prices}},
    {u"Sale Price", u"Sale Price", FilterKind::Number, CompareMode::Number, sharedWidth,
     ExportRule::Trimmed,
     {u"salePricePM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::prices}},
    {u"Savings", u"Savings", FilterKind::Number, CompareMode::Number, sharedWidth, ExportRule::Trimmed,
     {u"savingsPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::prices}},
    {u"Savings %", u"Savings %", FilterKind::Number, CompareMode::Number, sharedWidth,
     ExportRule::Trimmed,
     {u"SavePercentPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::percents}},
    {u"Comm", u"Commissions", FilterKind::Number, CompareMode::Number, sharedWidth, ExportRule::Trimmed,
     {u"CommPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::comms}},
    {u"Rating", u"Rating", FilterKind::Number, CompareMode::Number, sharedWidth, ExportRule::Trimmed,
     {u"RatingsPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::ratings}},
    {u"Reviews", u"Reviews", FilterKind::Number, CompareMode::Number, sharedWidth, ExportRule::LinkText,
     {u"ReviewsPM", columns_detail::greaterThan, columns_detail::greaterPrefix, columns_detail::reviews}},
}};

// Derived from the table.
consteval int fixedColumnsWidthOf()
{
    int sum = 0;
    for (const ProductColumn &c : productColumns)
        sum += c.width == sharedWidth ? 0 : c.width;
    return sum;
}
consteval int sharedColumnCountOf()
{
    int n = 0;
    for (const ProductColumn &c : productColumns)
        n += c.width == sharedWidth ? 1 : 0;
    return n;
}
consteval int quickFilterMenuCountOf()
{
    int n = 0;
    for (const ProductColumn &c : productColumns)
        n += c.quick.menuName ? 1 : 0;
    return n;
}

inline constexpr int fixedColumnsWidth = fixedColumnsWidthOf();     // 280: 40 + 70 + 70 + 100
inline constexpr int sharedColumnCount = sharedColumnCountOf();     // 8
inline constexpr int quickFilterMenuCount = quickFilterMenuCountOf(); // 9

} // namespace tallyglass
