#pragma once

// What the run history stores and answers: plain values, no database types.

#include "CategoryItem.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tallyglass {

// How a recorded run ended. A run whose end was never written (the program stopped in the
// middle) has none.
enum class RunEnd { Done, Aborted, WithErrors };

// "done", "aborted", "errors": the words the database and the command line use.
QString runEndWord(RunEnd end);
std::optional<RunEnd> runEndFromWord(const QString &word);

// Why the history could not be used. The message is a whole sentence naming the file.
struct HistoryError
{
    enum Kind {
        None,
        CannotOpen,   // missing folder that cannot be made, permissions, read-only place
        NotADatabase, // not SQLite, or another program's SQLite database
        Truncated,    // an SQLite file cut short
        Corrupt,      // SQLite reports the file damaged
        NewerVersion, // written by a newer version of this program
        Locked,       // another program kept it locked beyond the busy time-out
        DiskFull,
        Failed,       // any other SQLite failure
    };
    Kind kind = None;
    QString message;

    explicit operator bool() const { return kind != None; }
};

// One product row as the results grid shows it: the link texts of "Product ID" and "Reviews",
// every other cell as it is.
struct StoredRow
{
    int rank = 0;
    QString productId;
    QString title;
    QString days;
    QString listPrice;
    QString salePrice;
    QString savings;
    QString savingsPercent;
    QString comm;
    QString rating;
    QString reviews;

    friend bool operator==(const StoredRow &, const StoredRow &) = default;
};

struct RunStart
{
    QDateTime started;
    QString site; // the storefront's domain name, "amazon.com"
    QString list; // the list's caption, "Best Sellers"
};

// One page of one category as the run read it.
struct PageRecord
{
    QString categoryLink;    // the link the page numbers are added to
    QString categoryCaption; // may be empty (a pasted link whose page had no title)
    int page = 0;            // 1 to 5
    std::vector<StoredRow> rows;
};

// A category as the history finds it again: by storefront, list and the category's node in its
// link, so that a category chosen from the selectors and the same category pasted as a link are
// one category, whatever each was called.
struct CategoryKey
{
    QString site;
    QString list;
    QString link;
};

struct RunSummary
{
    qint64 id = 0;
    QDateTime started;
    std::optional<QDateTime> ended;
    QString site;
    QString list;
    std::optional<RunEnd> end; // none: the run never ended
    int categories = 0;
    int rows = 0;
};

struct LastRun
{
    std::optional<RunSummary> run; // none: nothing recorded yet
    std::vector<RunCategory> categories;
};

// A product's best rank in one category of one run, with the title of that row.
struct RankedProduct
{
    QString productId;
    int rank = 0;
    QString title;
};

struct ProductChange
{
    enum Kind { New, Up, Down, Same, Gone };
    Kind kind = New;
    std::optional<int> rankNow;
    std::optional<int> rankBefore;
    QString productId;
    QString title; // from the newer run; from the older one for a product that is gone

    // Places climbed: positive when the rank number got smaller. Zero unless both ranks exist.
    int climbed() const { return rankNow && rankBefore ? *rankBefore - *rankNow : 0; }
};

// The part of a category link that names the category within its list: the path after the
// list's own part ("zgbs", "bestsellers", "new-releases", …), up to any "ref=" segment, in lower
// case. "http://www.amazon.com/best-sellers/zgbs/hi/ref=zg_bs_nav_0" and
// "https://www.amazon.com/Best-Sellers-Tools-Home-Improvement/zgbs/hi" both give "hi"; a
// sub-category keeps its number ("baby/63026031"). A link without a list part gives its path.
QString categoryNode(const QString &link);

QString changeWord(ProductChange::Kind kind); // "new", "up", "down", "same", "gone"

struct CategoryChanges
{
    // When the two runs compared started; `before` is none when the category was recorded once
    // (every product is then new), and both are none when it was never recorded.
    std::optional<QDateTime> now;
    std::optional<QDateTime> before;
    std::vector<ProductChange> changes;
};

struct RankPoint
{
    qint64 runId = 0;
    QDateTime started;
    int rank = 0;
};

struct ProductAppearance
{
    qint64 runId = 0;
    QDateTime started;
    QString site;
    QString list;
    QString category; // the caption
    int rank = 0;
};

} // namespace tallyglass
