#pragma once

// Prices, ratings and review counts as today's list pages write them, in every storefront's
// language and number format. The results keep one form whatever the storefront: digits with a
// point before the decimals ("1299.00", "4.4", "54460"), the form the rest of the program reads.

#include "Storefronts.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tallyglass {

// How one storefront's cards write their prices.
struct PriceFormat
{
    NumberFormat numbers;
    // Currency names its prices use instead of a sign ("AED", "kr"); matched as whole words.
    QStringList currencyWords;
};

// The price format of the storefront on host `host`; the US one for an unknown host.
PriceFormat priceFormatOf(QStringView host);

// The first price of a price text: the first number that belongs to a currency, that is a
// number right after a currency sign or word ("$59.99", "AED 897.65", "R$ 49,90", "¥1,980") or
// one followed, up to the currency, by nothing but blanks, dashes and other numbers ("24,99 €",
// "10,99 - 19,99 €"). Read with the storefront's separators: "1.299,00 €" → "1299.00". Empty
// when the text names no currency or no such number ("1 offer from $5.99" → "5.99").
QString priceIn(QStringView text, const PriceFormat &format);

// The rating of a rating text in any storefront's language: "4.6 out of 5 stars", "4,4 von 5
// Sternen", "5つ星のうち4.4" → "4.4". The text must hold two numbers, the rating and the scale;
// when the first one is the bare scale "5" the rating is the second. Empty for anything else,
// a lone number (a review count) included, and for a rating outside 0 to 5.
QString ratingIn(QStringView text);

// The digits of a review count as a card writes it: "132,223", "54.460", "1 234", perhaps
// between parentheses. Empty for a text with anything else in it.
QString reviewCountIn(QStringView text);

} // namespace tallyglass
