#pragma once

// Storefronts and category items. Every entry of the list, main-category and sub-category
// selectors is one text, "<Z>" link "</Z>" caption: the selector shows only the caption, and
// the run, the category browser and the change chain read the link back out of the same text.

#include <QString>
#include <QStringList>

namespace tallyglass {

// The storefronts' domain names in selector order: "amazon.com" (index 0, the US storefront)
// and "amazon.co.uk" (index 1, the UK storefront). The storefront selector shows these texts.
QStringList StorefrontDomains();

// "http://www." and the domain name of storefront `siteIndex`; empty for any other index.
// Every catalogue link of a storefront begins with it.
QString StorefrontAddress(int siteIndex);

// "<Z>" + `link` + "</Z>" + `caption`.
QString MakeCategoryItem(const QString &link, const QString &caption);

// The link of a category item: the text after the first ">" (from the start when there is
// none), cut before the next "<".
QString CategoryItemLink(const QString &item);

// The caption of a category item: the text after the first "</Z>"; the whole text when there
// is none (a plain entry such as a storefront's domain name).
QString CategoryItemCaption(const QString &item);

// One category of a run, as the run reads it and the history keeps it: its caption as the
// selectors show it, and the address of its list's first page. A pasted link has no caption of
// its own; its pages give one.
struct RunCategory
{
    QString caption;
    QString link;
};

// The caption and link of a category item.
RunCategory runCategory(const QString &item);

} // namespace tallyglass
