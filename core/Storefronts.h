#pragma once

// The storefronts the program knows, in one table: the two whose lists and categories come from
// the built-in catalogue (US and UK, always at selector indexes 0 and 1) and today's other
// marketplaces, whose categories are read from the pages themselves. Everything that depends on
// the storefront (its host, the language its pages are asked in, how it writes numbers, its
// lists) is looked up here; the window, the command line and the exports never repeat it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace tallyglass {

// How a storefront writes a number: "1,299.00" (decimal '.', thousands ',') or "1.299,00".
// A blank as thousands separator stands for every kind of space the pages use (the ordinary
// one, the non-breaking one and the narrow non-breaking one).
struct NumberFormat
{
    char16_t decimal = u'.';
    char16_t thousands = u',';
};

struct Storefront
{
    const char16_t *host;    // without "www.": "amazon.de"
    const char16_t *country; // "Germany"
    const char *language;    // sent as Accept-Language: "de-DE,de;q=0.9"
    NumberFormat numbers;
    // How its prices name the currency where that is not a currency sign ("AED", "kr"),
    // separated by '|'; empty when every price carries a sign ($, €, £, ¥, ₹ …).
    const char16_t *currencyWords;
    // The lists and categories come from the built-in catalogue, not from the pages.
    bool catalogue;
};

// One of the lists every storefront of today has, under the same path.
struct StorefrontList
{
    const char16_t *path;    // below the storefront's address: "/gp/bestsellers/"
    const char16_t *caption; // "Best Sellers"
};

// Every storefront, in selector order: 0 the US storefront, 1 the UK one, then today's others.
std::span<const Storefront> storefronts();

// The storefront at selector index `siteIndex`; null outside the table.
const Storefront *storefrontAt(int siteIndex);

// Selector index of the storefront whose host is `host` ("amazon.de" or "www.amazon.de", any
// letter case); -1 for none.
int storefrontIndex(QStringView host);

// The storefront whose host is `host` as above; null for none.
const Storefront *storefrontFor(QStringView host);

// Selector index of the storefront on whose host the address `url` lies ("http://www.amazon.de/…"
// → the German one); -1 when its host is none of them.
int storefrontOfUrl(const QString &url);

// The number format of the storefront on host `host`; the US format for an unknown host.
NumberFormat numberFormatOf(QStringView host);

// True when the storefront's lists and categories come from the built-in catalogue.
bool hasBuiltInCatalogue(int siteIndex);

// The five lists of today's storefronts, in selector order.
std::span<const StorefrontList> todaysLists();

} // namespace tallyglass
