/*
 * Builds selector entries from static tables: list rows become whole category items on the
 * storefront's address, addAndCompose puts "<Z>" and a base link in front of every entry, old and
 * new, and subCategoryTail assembles the text of one sub-category.
 */
#include "CategoryFill.h"

#include "CategoryItem.h"
#include "CategorySelector.h"

namespace tallyglass {

namespace detail {

void fillListItems(CategorySelector &items, int siteIndex, std::span<const ListRow> rows)
{
    items.clear();
    const QString address = StorefrontAddress(siteIndex);
    for (const ListRow &row : rows)
        items.add(MakeCategoryItem(address + QString::fromUtf16(row.path),
                                   QString::fromUtf16(row.caption)));
}

void addAndCompose(CategorySelector &items, const QString &base, const QStringList &tails)
{
    for (const QString &tail : tails)
        items.add(tail);
    // The walk covers every entry, not just the new ones: callers clear the selector first.
    const QString front = QStringLiteral("<Z>") + base;
    for (int i = 0; i < items.count(); ++i)
        items.setItem(i, front + items.item(i));
}

// With front "F", node "123", code "ab" and caption "Toys", the result is
// "F123/ref=zg_bs_nav_ab_1_ab</Z>Toys".
QString subCategoryTail(QStringView front, const SubRow &row, QStringView code)
{
    QString tail;
    tail.append(front).append(QStringView(row.node)).append(u"/ref=zg_bs_nav_");
    tail.append(code).append(u"_1_").append(code).append(u"</Z>").append(QStringView(row.caption));
    return tail;
}

} // namespace detail

} // namespace tallyglass
