// Both readers of list pages on arbitrary bytes: the reader the page chooses, then each reader on
// its own, so that every input reaches both. Besides not crashing, not hanging and not leaking,
// a row must keep its shape: thirteen cells, a whole-number rank, and a product ID of letters and
// digits wherever today's reader wrote one (the ID goes into links and HTML cells).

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
    return 0;
}
