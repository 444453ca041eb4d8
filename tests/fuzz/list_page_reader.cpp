// Both readers of list pages on arbitrary bytes: the reader the page chooses, then each reader on
// its own, so that every input reaches both. Besides not crashing, not hanging and not leaking,
// a row must keep its shape: thirteen cells, a whole-number rank, and a product ID of letters and
// digits wherever today's reader wrote one (the ID goes into links and HTML cells).
// The same bytes are also the storefront's answer to a page's request for its missing cards:
// only cards of the IDs asked come out, and a page read with the answer filling its gaps keeps
// its ranks in order, each with its own product. The request a page makes for them never
// carries a line break into a header nor leaves the page's host.

#include "CardsContinuation.h"
#include "Extractor.h"
#include "FuzzCheck.h"
#include "ListReaders.h"
#include "ProgramValues.h"
#include "header.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace tallyglass;

namespace {

bool isIdText(QStringView s)
{
    if (s.isEmpty() || s.size() > 20)
        return false;
    for (const QChar c : s) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

void checkCardsRow(const ProductRow &row)
{
    const QString &mark = row[product::LinkMark];
    const QString prefix = QStringLiteral("<Z>http://www.amazon.com/dp/");
    FUZZ_CHECK(mark.startsWith(prefix) && mark.endsWith(QStringLiteral("</Z>")));
    FUZZ_CHECK(isIdText(QStringView(mark).sliced(prefix.size(), mark.size() - prefix.size() - 4)));
    bool ok = false;
    FUZZ_CHECK(row[product::Rank].toInt(&ok) >= 1 && ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    tallyglass::abort = 0;

    const ListPage chosen = readListPage(code, QString(), QStringLiteral("amazon.com"), QStringLiteral("."));
    FUZZ_CHECK(chosen.productCount == int(chosen.rows.size()));
    if (chosen.layout == PageLayout::Cards) {
        for (const ProductRow &row : chosen.rows)
            checkCardsRow(row);
    }

    const QString lower = asciiLower(code);
    const ListText text{code, lower};
    int classic = 0;
    readClassicList(text, QStringLiteral("Books"), QStringLiteral("amazon.co.uk"), QStringLiteral(","),
                    [&](ProductRow &&) { ++classic; });
    readCardsList(text, QStringLiteral("Books"), QStringLiteral("amazon.com"), QStringLiteral("."),
                  [](ProductRow &&row) { checkCardsRow(row); });
    (void)isRobotCheck(lower);
    (void)highestLinkedPage(lower);

    // The bytes as the answer to a request for the cards of the page's own ranks and a few more.
    const std::vector<ListedProduct> listing = readCardsListing(text, PriceFormat{});
    QSet<QString> asked{QStringLiteral("B000000031"), QStringLiteral("B08N5NQ869")};
    for (const ListedProduct &p : listing)
        asked.insert(p.id);
    const QHash<QString, ProductFields> answered = readAnswerCards(text, asked, PriceFormat{});
    for (auto it = answered.begin(); it != answered.end(); ++it) {
        FUZZ_CHECK(asked.contains(it.key()));
        FUZZ_CHECK(it.value().itemNumber == it.key());
    }

    // The page read with the same bytes filling its gaps: ranks in order, each its own product.
    CardsCompletion completion;
    completion.fill = [&](const ContinuationSource &, const std::vector<const ListedProduct *> &pending) {
        QSet<QString> ids;
        for (const ListedProduct *p : pending)
            ids.insert(p->id);
        return readAnswerCards(text, ids, PriceFormat{});
    };
    size_t next = 0;
    const ListPage completed = readListPage(
        code, QString(), QStringLiteral("amazon.com"), QStringLiteral("."),
        [&](ProductRow &&row) {
            if (chosen.layout != PageLayout::Cards)
                return;
            checkCardsRow(row);
            FUZZ_CHECK(next < listing.size());
            FUZZ_CHECK(row[product::Rank] == QString::number(listing[next].rank));
            FUZZ_CHECK(row[product::LinkMark].contains(listing[next].id + QStringLiteral("</Z>")));
            ++next;
        },
        &completion);
    FUZZ_CHECK(completed.withoutDetails >= 0 && completed.withoutDetails <= completed.productCount);

    // The request the page would make for its first ranks without a card.
    const ContinuationSource source = findContinuation(code);
    std::vector<const ListedProduct *> batch;
    for (const ListedProduct &p : listing) {
        if (!p.hasCard && batch.size() < size_t(kCardsPerRequest))
            batch.push_back(&p);
    }
    if (const auto request = continuationRequest(QStringLiteral("https://www.amazon.com/gp/bestsellers/x"),
                                                 source, batch, 1)) {
        FUZZ_CHECK(request->url.startsWith(QStringLiteral("https://www.amazon.com/")));
        for (const QByteArray &header : request->headers)
            FUZZ_CHECK(!header.contains('\r') && !header.contains('\n'));
    }
    return 0;
}
