/*
 * Holds the fixed table of storefronts and the paths of the five lists, and answers lookups by
 * index, host or address. Lookups by host go through storefrontIndex and those by index through
 * storefrontAt. A host missing from the table therefore ends as -1, null, false or the US number
 * format.
 */
#include "Storefronts.h"

#include <QUrl>

#include <iterator>

namespace tallyglass {

namespace {

// The first field is the decimal mark and the second the thousands separator.
constexpr NumberFormat kPointComma{u'.', u','};  // 1,299.00
constexpr NumberFormat kCommaPoint{u',', u'.'};  // 1.299,00
constexpr NumberFormat kCommaBlank{u',', u' '};  // 1 299,00

// The language is the one each storefront's pages are written in when nobody asks for another.
const Storefront kStorefronts[] = {
    {u"amazon.com", u"United States", "en-US,en;q=0.9", kPointComma, u"", true},
    {u"amazon.co.uk", u"United Kingdom", "en-GB,en;q=0.9", kPointComma, u"", true},
    {u"amazon.de", u"Germany", "de-DE,de;q=0.9", kCommaPoint, u"", false},
    {u"amazon.fr", u"France", "fr-FR,fr;q=0.9", kCommaBlank, u"", false},
    {u"amazon.it", u"Italy", "it-IT,it;q=0.9", kCommaPoint, u"", false},
    {u"amazon.es", u"Spain", "es-ES,es;q=0.9", kCommaPoint, u"", false},
    {u"amazon.nl", u"Netherlands", "nl-NL,nl;q=0.9", kCommaPoint, u"", false},
    {u"amazon.se", u"Sweden", "sv-SE,sv;q=0.9", kCommaBlank, u"kr|SEK", false},
    {u"amazon.pl", u"Poland", "pl-PL,pl;q=0.9", kCommaBlank, u"zł|PLN", false},
    {u"amazon.com.be", u"Belgium", "fr-BE,fr;q=0.9", kCommaPoint, u"", false},
    {u"amazon.com.tr", u"Turkey", "tr-TR,tr;q=0.9", kCommaPoint, u"TL|TRY", false},
    {u"amazon.ca", u"Canada", "en-CA,en;q=0.9", kPointComma, u"", false},
    {u"amazon.com.mx", u"Mexico", "es-MX,es;q=0.9", kPointComma, u"", false},
    {u"amazon.com.br", u"Brazil", "pt-BR,pt;q=0.9", kCommaPoint, u"", false},
    {u"amazon.co.jp", u"Japan", "ja-JP,ja;q=0.9", kPointComma, u"円", false},
    {u"amazon.in", u"India", "en-IN,en;q=0.9", kPointComma, u"", false},
    {u"amazon.com.au", u"Australia", "en-AU,en;q=0.9", kPointComma, u"", false},
    {u"amazon.sg", u"Singapore", "en-SG,en;q=0.9", kPointComma, u"", false},
    {u"amazon.ae", u"United Arab Emirates", "en-AE,en;q=0.9", kPointComma, u"AED|د.إ", false},
    {u"amazon.sa", u"Saudi Arabia", "ar-SA,ar;q=0.9", kPointComma, u"SAR|ر.س|ريال", false},
    {u"amazon.eg", u"Egypt", "ar-EG,ar;q=0.9", kPointComma, u"EGP|ج.م|جنيه", false},
};

// todaysLists returns these in this order, which is the selector order.
const StorefrontList kTodaysLists[] = {
    {u"/gp/bestsellers/", u"Best Sellers"},
    {u"/gp/new-releases/", u"Hot New Releases"},
    {u"/gp/movers-and-shakers/", u"Movers and Shakers"},
    {u"/gp/most-wished-for/", u"Most Wished For"},
    {u"/gp/most-gifted/", u"Most Gifted"},
};

} // namespace

std::span<const Storefront> storefronts()
{
    return kStorefronts;
}

const Storefront *storefrontAt(int siteIndex)
{
    // Negative indexes are refused too, so the -1 of an unknown host becomes null here.
    if (siteIndex < 0 || siteIndex >= int(std::size(kStorefronts)))
        return nullptr;
    return &kStorefronts[siteIndex];
}

int storefrontIndex(QStringView host)
{
    if (host.startsWith(u"www.", Qt::CaseInsensitive))
        host = host.sliced(4);
    for (int i = 0; i < int(std::size(kStorefronts)); ++i) {
        if (host.compare(QStringView(kStorefronts[i].host), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const Storefront *storefrontFor(QStringView host)
{
    return storefrontAt(storefrontIndex(host));
}

int storefrontOfUrl(const QString &url)
{
    return storefrontIndex(QUrl(url.trimmed(), QUrl::TolerantMode).host());
}

NumberFormat numberFormatOf(QStringView host)
{
    const Storefront *site = storefrontFor(host);
    // An unknown host gets kPointComma, the US format.
    return site ? site->numbers : kPointComma;
}

bool hasBuiltInCatalogue(int siteIndex)
{
    const Storefront *site = storefrontAt(siteIndex);
    // An index outside the table gives null here and so false.
    return site && site->catalogue;
}

std::span<const StorefrontList> todaysLists()
{
    return kTodaysLists;
}

} // namespace tallyglass
