#pragma once

// The two readers behind readListPage and what they share. Each takes the page together with
// its lower-cased copy (made once per page), hands every product to a sink as soon as it is
// read, tests the stop flag before every product and lets window events run between them.

#include "Extractor.h"
#include "PageNumbers.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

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

// "http://www.amazon.com/dp/B0…": a product's link on the storefront `domain`.
QString productLink(const QString &domain, const QString &id);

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

// A rank of today's list with what the page gives of it.
struct ListedProduct
{
    int rank = 0;
    QString id;
    // The rank's object in the JSON list as the page writes it (character references decoded);
    // empty for a card ranked by its badge.
    QString entry;
    bool hasCard = false;
    ProductFields fields; // the card's, "NA" for what it does not give; all "NA" without a card
};

// The products of a page of today's markup, in the order readCardsList gives them.
std::vector<ListedProduct> readCardsListing(const ListText &page, const PriceFormat &numbers);

// The cards of a text that holds product cards in the page's markup (the storefront's answer to
// a request for more of them), by product ID. Only the IDs in `asked` are read; a repeated card
// is ignored. The fields' rank is empty.
QHash<QString, ProductFields> readAnswerCards(const ListText &answer, const QSet<QString> &asked,
                                              const PriceFormat &numbers);

// The markers that choose a reader; `lower` is a lower-cased page.
bool hasClassicMarkers(QStringView lower);
bool hasCardsMarkers(QStringView lower);

// A page that is the storefront's robot check (a captcha form) rather than a list.
bool isRobotCheck(QStringView lower);
// The storefront's notice that it blocks automated access ("To discuss automated access to
// Amazon data please contact …"), served with 503 or 429 and sometimes with 200.
bool isBlockNotice(QStringView lower);

// The highest page number that the page links with a "pg=N" query parameter; 0 for none.
int highestLinkedPage(QStringView lower);

// Lets the window's events run, through the current host.
void handleWindowEvents();

} // namespace tallyglass
