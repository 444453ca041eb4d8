/*
 * Compares a category's latest recorded run with its run before, taking every answer from
 * HistoryService through callbacks. FormShow asks for the last run, fills the category selector
 * and picks the asked-for category; each category change asks for that category's changes, which
 * are sorted into four tabs: new, moved, unchanged and dropped out. Selecting a row asks for the
 * product's rank history and draws it as a line chart. m_changesAsked and m_ranksAsked are bumped
 * for each request and checked in its callback, so only the latest answer is drawn; changesShown
 * and rankShown are emitted when an answer has been drawn.
 */
#include "ChangesFrm.h"

#include "HistoryService.h"
#include "header.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <utility>

namespace tallyglass {

namespace {

// productIdRole is set on every cell of a row, so a selection finds its product whichever column
// was clicked; sortRole holds a cell's numeric sort key.
constexpr int productIdRole = Qt::UserRole + 1;
constexpr int sortRole = Qt::UserRole + 2;

// Cells that sort by a number of their own: ranks and the signed change.
class SortItem : public QTableWidgetItem
{
public:
    SortItem(const QString &text, double key) : QTableWidgetItem(text)
    {
        setData(sortRole, key);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(sortRole);
        const QVariant theirs = other.data(sortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toDouble() < theirs.toDouble();
        return QTableWidgetItem::operator<(other);
    }
};

struct Column
{
    const char *caption;
    int width;
};

// The four column sets follow the order of the captions and the grid names; Title is last in each,
// and productSelected finds it as the last column.
const std::vector<Column> &columnsOf(TChangesForm::Group group)
{
    static const std::vector<Column> columns[TChangesForm::GroupCount] = {
        {{"Rank", 50}, {"Product ID", 100}, {"Title", 400}},
        {{"Rank now", 70}, {"Rank before", 80}, {"Change", 60}, {"Product ID", 100}, {"Title", 340}},
        {{"Rank", 50}, {"Product ID", 100}, {"Title", 400}},
        {{"Rank before", 80}, {"Product ID", 100}, {"Title", 370}},
    };
    return columns[group];
}

// For example "Moved (12)"; every tab starts as "(0)" until changes are shown.
QString groupCaption(TChangesForm::Group group, int count)
{
    static const char *const captions[] = {"New", "Moved", "Unchanged", "Dropped out"};
    return QStringLiteral("%1 (%2)").arg(QLatin1String(captions[group])).arg(count);
}

// Up and Down share the moved tab; the line after the switch is reached only for a value outside
// these cases.
TChangesForm::Group groupOf(ProductChange::Kind kind)
{
    switch (kind) {
    case ProductChange::New: return TChangesForm::NewGroup;
    case ProductChange::Up:
    case ProductChange::Down: return TChangesForm::MovedGroup;
    case ProductChange::Same: return TChangesForm::SameGroup;
    case ProductChange::Gone: return TChangesForm::GoneGroup;
    }
    return TChangesForm::NewGroup;
}

// A missing rank gives an empty cell without a sort key, which then sorts by text.
QTableWidgetItem *rankItem(const std::optional<int> &rank)
{
    return rank ? new SortItem(QString::number(*rank), *rank) : new QTableWidgetItem;
}

// The recorded times are UTC and are shown in local time.
QString localTime(const QDateTime &utc)
{
    // To the second: two runs in one minute are two runs.
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Qt::Window makes the widget a top-level window; the four tables and the chart are built once and
// refilled for each category.
TChangesForm::TChangesForm(HistoryService &history, QWidget *parent)
    : QWidget(parent, Qt::Window), m_history(history)
{
    setObjectName(QStringLiteral("ChangesForm"));
    setWindowTitle(QStringLiteral("Changes"));
    resize(720, 600);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    CategoryCB = new QComboBox(this);
    CategoryCB->setObjectName(QStringLiteral("CategoryCB"));
    CategoryCB->setMinimumWidth(260);
    auto *categoryLabel = new QLabel(QStringLiteral("&Category:"), this);
    categoryLabel->setBuddy(CategoryCB);
    RunsLabel = new QLabel(this);
    RunsLabel->setObjectName(QStringLiteral("RunsLabel"));
    top->addWidget(categoryLabel);
    top->addWidget(CategoryCB);
    top->addWidget(RunsLabel, 1);
    column->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    GroupsPageControl = new QTabWidget(split);
    GroupsPageControl->setObjectName(QStringLiteral("GroupsPageControl"));
    static const char *const names[] = {"NewGrid", "MovedGrid", "SameGrid", "GoneGrid"};
    // Each table is read-only, selects whole rows one at a time, and is sortable by clicking a
    // header.
    for (int g = 0; g < GroupCount; ++g) {
        const auto &columns = columnsOf(Group(g));
        auto *table = new QTableWidget(0, int(columns.size()), GroupsPageControl);
        table->setObjectName(QString::fromLatin1(names[g]));
        for (int c = 0; c < int(columns.size()); ++c) {
            table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(columns[size_t(c)].caption)));
            table->setColumnWidth(c, columns[size_t(c)].width);
        }
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setSortingEnabled(true);
        table->setAlternatingRowColors(true);
        connect(table, &QTableWidget::itemSelectionChanged, this,
                [this, table] { productSelected(table); });
        m_tables[g] = table;
        GroupsPageControl->addTab(table, groupCaption(Group(g), 0));
    }

    m_chart = new QChart;
    m_chart->legend()->hide();
    RankChartView = new QChartView(m_chart, split);
    RankChartView->setObjectName(QStringLiteral("RankChart"));
    RankChartView->setRenderHint(QPainter::Antialiasing);
    RankChartView->setMinimumHeight(200);
    split->addWidget(GroupsPageControl);
    split->addWidget(RankChartView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    column->addWidget(StatusLabel);

    connect(CategoryCB, &QComboBox::currentIndexChanged, this, &TChangesForm::CategoryCBChange);
    // The chart shows the product selected in the tab in front.
    connect(GroupsPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || index >= GroupCount)
            return;
        // Switching to a tab that has a selection asks for that product's ranks again.
        if (m_tables[index]->selectedItems().isEmpty()) {
            ++m_ranksAsked; // an answer still on its way is for another tab
            clearChart();
        } else {
            productSelected(m_tables[index]);
        }
    });
    // Esc closes the window.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    clearChart();
}

void TChangesForm::setStatus(const QString &text)
{
    StatusLabel->setText(text);
}

// The product ID waits in m_wantedProduct until showChanges has placed it. showLastRun already
// picks the first category and asks for its changes; choosing another here asks again and the
// counter drops the first answer, while the first category fires no change and keeps its request.
void TChangesForm::FormShow(const QString &category, const QString &productId)
{
    m_wantedProduct = productId;
    setStatus(QStringLiteral("Reading the run history…"));
    m_history.lastRun(this, [this, category](const std::optional<LastRun> &last, const QString &error) {
        if (!last) {
            setStatus(error);
            return;
        }
        showLastRun(*last);
        const auto it = std::find_if(m_categories.begin(), m_categories.end(),
                                     [&](const RunCategory &c) { return c.caption == category; });
        if (!category.isEmpty() && it != m_categories.end())
            CategoryCB->setCurrentIndex(int(it - m_categories.begin()));
    });
}

// The signal blocker keeps clear, addItem and setCurrentIndex from asking for changes at every
// step, so CategoryCBChange is called once at the end; a category without a caption is listed by
// its link.
void TChangesForm::showLastRun(const LastRun &last)
{
    m_run = last.run;
    m_categories = last.categories;
    const QSignalBlocker block(CategoryCB);
    CategoryCB->clear();
    for (const RunCategory &c : m_categories)
        CategoryCB->addItem(c.caption.isEmpty() ? c.link : c.caption);
    CategoryCB->setCurrentIndex(m_categories.empty() ? -1 : 0);
    if (!m_run) {
        setStatus(QStringLiteral("No run has been recorded yet."));
        showChanges({});
        return;
    }
    CategoryCBChange();
}

// An empty key when there is no run or no category is selected; callers test its link.
CategoryKey TChangesForm::currentKey() const
{
    const int i = CategoryCB->currentIndex();
    if (!m_run || i < 0 || i >= int(m_categories.size()))
        return {};
    return {m_run->site, m_run->list, m_categories[size_t(i)].link};
}

void TChangesForm::CategoryCBChange()
{
    const CategoryKey key = currentKey();
    if (key.link.isEmpty())
        return;
    setStatus(QStringLiteral("Reading the run history…"));
    // Bumped before the request, so any earlier answer still on its way fails the comparison in
    // the callback.
    const quint64 asked = ++m_changesAsked;
    m_history.changes(this, key, [this, asked](const std::optional<CategoryChanges> &changes,
                                              const QString &error) {
        if (asked != m_changesAsked)
            return;
        if (!changes) {
            setStatus(error);
            return;
        }
        showChanges(*changes);
    });
}

// Sorting is off while filling, since a sorted table moves rows as cells are set and the row
// numbers below would no longer match. A first pass counts each group so the row counts are set at
// once; for New, Up, Down and Gone that gives 1, 2, 0 and 1.
void TChangesForm::showChanges(const CategoryChanges &changes)
{
    int counts[GroupCount] = {};
    for (QTableWidget *table : m_tables) {
        table->setSortingEnabled(false);
        table->clearContents();
        table->setRowCount(0);
    }
    for (const ProductChange &c : changes.changes)
        ++counts[groupOf(c.kind)];
    for (int g = 0; g < GroupCount; ++g)
        m_tables[g]->setRowCount(counts[g]);

    int next[GroupCount] = {};
    for (const ProductChange &c : changes.changes) {
        const Group group = groupOf(c.kind);
        QTableWidget *table = m_tables[group];
        const int row = next[group]++;
        int col = 0;
        switch (group) {
        case NewGroup:
        case SameGroup:
            table->setItem(row, col++, rankItem(c.rankNow));
            break;
        case MovedGroup: {
            table->setItem(row, col++, rankItem(c.rankNow));
            table->setItem(row, col++, rankItem(c.rankBefore));
            // A climb of 3 shows "+3", a fall of 2 shows "-2", and no change shows "0"; the number
            // stays the sort key.
            const int climbed = c.climbed();
            table->setItem(row, col++,
                           new SortItem((climbed > 0 ? QStringLiteral("+") : QString())
                                            + QString::number(climbed),
                                        climbed));
            break;
        }
        case GoneGroup:
            table->setItem(row, col++, rankItem(c.rankBefore));
            break;
        case GroupCount:
            break;
        }
        table->setItem(row, col++, new QTableWidgetItem(c.productId));
        // Shown as the results grid shows it: the page's character references decoded.
        table->setItem(row, col++, new QTableWidgetItem(decodeCharacterReferences(c.title)));
        // Every cell of the row carries the product ID.
        for (int k = 0; k < table->columnCount(); ++k) {
            if (QTableWidgetItem *item = table->item(row, k))
                item->setData(productIdRole, c.productId);
        }
    }
    // Each tab is sorted by its first column, rank ascending, and its caption shows the new count.
    for (int g = 0; g < GroupCount; ++g) {
        m_tables[g]->setSortingEnabled(true);
        m_tables[g]->sortByColumn(0, Qt::AscendingOrder);
        GroupsPageControl->setTabText(g, groupCaption(Group(g), counts[g]));
    }

    if (changes.now && changes.before)
        RunsLabel->setText(QStringLiteral("Run of %1 against the run of %2")
                               .arg(localTime(*changes.now), localTime(*changes.before)));
    else if (changes.now)
        RunsLabel->setText(QStringLiteral("Run of %1; no earlier run of this category")
                               .arg(localTime(*changes.now)));
    else
        RunsLabel->clear();
    if (m_run)
        setStatus(changes.now ? QString() : QStringLiteral("No rows of this category were recorded."));
    clearChart();

    // The product asked for (from the results grid), wherever it landed.
    if (!m_wantedProduct.isEmpty()) {
        const QString wanted = std::exchange(m_wantedProduct, QString());
        for (int g = 0; g < GroupCount; ++g) {
            for (int row = 0; row < m_tables[g]->rowCount(); ++row) {
                QTableWidgetItem *item = m_tables[g]->item(row, 0);
                if (item && item->data(productIdRole).toString() == wanted) {
                    GroupsPageControl->setCurrentIndex(g);
                    m_tables[g]->selectRow(row);
                    Q_EMIT changesShown();
                    return;
                }
            }
        }
    }
    Q_EMIT changesShown();
}

// The title comes from the last column; an empty title or "NA" is replaced by the product ID.
// Without a product ID or a category key nothing is asked.
void TChangesForm::productSelected(QTableWidget *table)
{
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    if (selected.isEmpty())
        return;
    const QString productId = selected.first()->data(productIdRole).toString();
    const int titleColumn = table->columnCount() - 1;
    const QTableWidgetItem *titleItem = table->item(selected.first()->row(), titleColumn);
    // A product without a title of its own is named by its ID.
    QString title = titleItem ? titleItem->text().trimmed() : QString();
    if (title.isEmpty() || title == u"NA")
        title = productId;
    const CategoryKey key = currentKey();
    if (productId.isEmpty() || key.link.isEmpty())
        return;
    const quint64 asked = ++m_ranksAsked;
    m_history.rankHistory(this, key, productId,
                          [this, asked, title](const std::optional<std::vector<RankPoint>> &points,
                                               const QString &error) {
                              if (asked != m_ranksAsked)
                                  return;
                              if (!points) {
                                  setStatus(error);
                                  return;
                              }
                              showRanks(title, *points);
                          });
}

// removeAxis hands each axis back to the caller, so it is deleted here.
void TChangesForm::clearChart()
{
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_chart->setTitle(QStringLiteral("Select a product to see its rank over the runs"));
}

// Times are milliseconds since the epoch, and first uses 0 to mean not yet set. With no points,
// first and last stay 0 and worst stays 1.
void TChangesForm::showRanks(const QString &title, const std::vector<RankPoint> &points)
{
    clearChart();
    m_chart->setTitle(title);
    auto *series = new QLineSeries;
    series->setPointsVisible(true);
    int worst = 1;
    qint64 first = 0;
    qint64 last = 0;
    for (const RankPoint &p : points) {
        const qint64 at = p.started.toMSecsSinceEpoch();
        series->append(double(at), p.rank);
        worst = std::max(worst, p.rank);
        first = first ? std::min(first, at) : at;
        last = std::max(last, at);
    }
    m_chart->addSeries(series);

    // Dates along the bottom; a single run still needs a span to sit in.
    constexpr qint64 day = 24 * 3600 * 1000;
    auto *dates = new QDateTimeAxis;
    dates->setFormat(last - first >= 2 * day ? QStringLiteral("yyyy-MM-dd")
                                             : QStringLiteral("yyyy-MM-dd HH:mm"));
    const qint64 pad = std::max<qint64>((last - first) / 20, 3600 * 1000);
    dates->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                    QDateTime::fromMSecsSinceEpoch(last + pad));
    dates->setTickCount(std::clamp(int(points.size()), 2, 6));
    m_chart->addAxis(dates, Qt::AlignBottom);
    series->attachAxis(dates);

    // Rank 1 at the top, the lowest rank held at the bottom; a margin at both ends keeps the
    // points there whole. Whole ranks on round ticks.
    const int top = std::max(worst, 2);
    const double margin = std::max(0.5, (top - 1) * 0.05);
    auto *ranks = new QValueAxis;
    ranks->setReverse(true);
    ranks->setLabelFormat(QStringLiteral("%d"));
    ranks->setRange(1 - margin, top + margin);
    ranks->setTickType(QValueAxis::TicksDynamic);
    ranks->setTickAnchor(0);
    // About five labels, on round numbers, so that they stay legible in a short chart.
    int step = 1;
    // The first step that gives at most five intervals wins: for top 37, 37/1, 37/2 and 37/5 are
    // over 5, and 37/10 = 3, so step 10.
    for (int nice : {1, 2, 5, 10, 20, 25, 50, 100, 200, 500}) {
        step = nice;
        if (top / nice <= 5)
            break;
    }
    ranks->setTickInterval(step);
    ranks->setTitleText(QStringLiteral("Rank"));
    m_chart->addAxis(ranks, Qt::AlignLeft);
    series->attachAxis(ranks);
    Q_EMIT rankShown();
}

} // namespace tallyglass
