#pragma once

// Building blocks shared by the US and UK fillers; not part of the catalogue's interface.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace tallyglass {

class CategorySelector;

namespace detail {

// One list of a storefront: its path below the storefront's address, and its caption.
struct ListRow
{
    const char16_t *path;
    const char16_t *caption;
};

// One sub-category: its node on the storefront (a number, or a word for the MP3 tables) and
// its caption, stored exactly as the selector shows it.
struct SubRow
{
    const char16_t *node;
    const char16_t *caption;
};

// One main category. `segment` is the path part below the list link; on the UK storefront it
// ends with "/" and doubles as the text that picks the sub-category table. `code` is the
// reference code written twice into every sub-category link.
struct MainCategory
{
    const char16_t *caption;
    const char16_t *segment;
    const char16_t *code;
    std::span<const SubRow> rows;
};

// Clears `items`, then adds one whole category item per list of storefront `siteIndex`.
void fillListItems(CategorySelector &items, int siteIndex, std::span<const ListRow> rows);

// Adds `tails` at the end of `items`, then puts "<Z>" and `base` in front of every entry.
void addAndCompose(CategorySelector &items, const QString &base, const QStringList &tails);

// `front`, node, "/ref=zg_bs_nav_", code, "_1_", code, "</Z>", caption.
QString subCategoryTail(QStringView front, const SubRow &row, QStringView code);

} // namespace detail

} // namespace tallyglass
