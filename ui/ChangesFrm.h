#pragma once

// The "Changes" window: for each category of the last recorded run, what changed since the run
// before it (new products, products that moved, unchanged ones, products that dropped out) as
// sortable tables, and for the selected product a chart of its rank over every run that holds
// it. Everything it shows is asked of the history service and arrives later; the window never
// waits for the database.

#include "HistoryTypes.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QTabWidget;
class QTableWidget;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace tallyglass {

class HistoryService;

class TChangesForm : public QWidget
{
    Q_OBJECT
public:
    enum Group { NewGroup, MovedGroup, SameGroup, GoneGroup, GroupCount };

    // The service is not owned and must outlive the window.
    explicit TChangesForm(HistoryService &history, QWidget *parent = nullptr);

    // Reads the last run again and shows its first category, or the category captioned
    // `category` and, once its changes are in, the product `productId` when they hold it.
    void FormShow(const QString &category = QString(), const QString &productId = QString());

    QComboBox *categoryBox() const { return CategoryCB; }
    QTableWidget *groupTable(Group group) const { return m_tables[group]; }
    QTabWidget *groups() const { return GroupsPageControl; }
    QChart *rankChart() const { return m_chart; }
    QLabel *statusLabel() const { return StatusLabel; }

Q_SIGNALS:
    // The tables were filled for the category shown (tests wait for these).
    void changesShown();
    // The chart was drawn for the product selected.
    void rankShown();

private:
    void CategoryCBChange();
    void productSelected(QTableWidget *table);
    void showLastRun(const LastRun &last);
    void showChanges(const CategoryChanges &changes);
    void showRanks(const QString &title, const std::vector<RankPoint> &points);
    void clearChart();
    void setStatus(const QString &text);
    CategoryKey currentKey() const;

    HistoryService &m_history;
    QLabel *RunsLabel = nullptr;
    QComboBox *CategoryCB = nullptr;
    QTabWidget *GroupsPageControl = nullptr;
    QTableWidget *m_tables[GroupCount] = {};
    QChartView *RankChartView = nullptr;
    QChart *m_chart = nullptr;
    QLabel *StatusLabel = nullptr;

    std::optional<RunSummary> m_run;
    std::vector<RunCategory> m_categories;
    QString m_wantedProduct;
    // Answers to an older question are dropped: only the newest one counts.
    quint64 m_changesAsked = 0;
    quint64 m_ranksAsked = 0;
};

} // namespace tallyglass
