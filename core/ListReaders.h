#pragma once

// The two readers behind readListPage and what they share. Each takes the page together with
// its lower-cased copy (made once per page), hands every product to a sink as soon as it is
// read, tests the stop flag before every product and lets window events run between them.

#include "Extractor.h"

#include <QString>
#include <QStringView>

namespace tallyglass {

struct ListText
{
    const QString &code;  // the page
    const QString &lower; // asciiLower(code): same positions
};

// A product's fields as read from the page; "NA" (nothingText) for what the page did not give.
struct ProductFields
{
    QString rank, days, itemNumber, title, rating, reviews, listprice, saleprice;
};

// The thirteen cells of a product: the links on the storefront `domain` ("amazon.com"), the
// savings and percentage from the two prices, the commission from the sale price or else the
// list price, written with `decimalSeparator`.
ProductRow makeProductRow(const ProductFields &fields, const QString &category, const QString &domain,
                          const QString &decimalSeparator);

// The older list markup: the list at id="zg_list" (or the centre column's wrapper), one piece
// per product ending at "zg_clear". A product without a title, a rank or any price is skipped.
// Returns the number of products handed to the sink.
int readClassicList(const ListText &page, const QString &category, const QString &domain,
                    const QString &decimalSeparator, const RowSink &sink);

// Today's markup: every rank of the JSON list in the attribute data-client-recs-list becomes a
// product, in rank order, with the fields of its card (the element with id "gridItemRoot", or
// the element whose id is the product ID) where the page has one, "NA" where not. Without a
// usable JSON list the cards alone are read, ranked by their "#N" badges. Returns the number
// of products handed to the sink.
int readCardsList(const ListText &page, const QString &category, const QString &domain,
                  const QString &decimalSeparator, const RowSink &sink);

// The markers that choose a reader; `lower` is a lower-cased page.
bool hasClassicMarkers(QStringView lower);
bool hasCardsMarkers(QStringView lower);

// A page that is the storefront's robot check (a captcha form) rather than a list.
bool isRobotCheck(QStringView lower);

// The highest page number that the page links with a "pg=N" query parameter; 0 for none.
int highestLinkedPage(QStringView lower);

// Lets the window's events run, through the current host.
void handleWindowEvents();

} // namespace tallyglass
