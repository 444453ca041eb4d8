/*
 * Builds storefront addresses from a fixed domain list, packs a category's link and caption into
 * one tagged text, and splits such texts back into link and caption.
 */
#include "CategoryItem.h"

namespace tallyglass {

QStringList StorefrontDomains()
{
    return {QStringLiteral("amazon.com"), QStringLiteral("amazon.co.uk")};
}

QString StorefrontAddress(int siteIndex)
{
    const QStringList domains = StorefrontDomains();
    if (siteIndex < 0 || siteIndex >= domains.size())
        return {};
    return QStringLiteral("http://www.") + domains.at(siteIndex);
}

QString MakeCategoryItem(const QString &link, const QString &caption)
{
    return QStringLiteral("<Z>") + link + QStringLiteral("</Z>") + caption;
}

QString CategoryItemLink(const QString &item)
{
    const qsizetype start = item.indexOf(u'>') + 1; // 0 when there is no ">"
    const qsizetype end = item.indexOf(u'<', start);
    return end < 0 ? item.mid(start) : item.mid(start, end - start);
}

QString CategoryItemCaption(const QString &item)
{
    static constexpr QStringView marker = u"</Z>";
    const qsizetype at = item.indexOf(marker);
    // For the same item, the caption is "Books".
    return at < 0 ? item : item.mid(at + marker.size());
}

RunCategory runCategory(const QString &item)
{
    return {CategoryItemCaption(item), CategoryItemLink(item)};
}

} // namespace tallyglass
