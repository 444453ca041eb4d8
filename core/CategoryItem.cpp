#include "CategoryItem.h"

#include "Storefronts.h"

namespace tallyglass {

QStringList StorefrontDomains()
{
    QStringList hosts;
    for (const Storefront &site : storefronts())
        hosts << QString::fromUtf16(site.host);
    return hosts;
}

QString StorefrontAddress(int siteIndex)
{
    const Storefront *site = storefrontAt(siteIndex);
    if (!site)
        return {};
    return QStringLiteral("http://www.") + QString::fromUtf16(site->host);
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
    return at < 0 ? item : item.mid(at + marker.size());
}

RunCategory runCategory(const QString &item)
{
    return {CategoryItemCaption(item), CategoryItemLink(item)};
}

} // namespace tallyglass
