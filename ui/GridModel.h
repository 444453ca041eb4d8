#pragma once

// A thin Qt model over a core StringGrid: the grid's fixed rows become the horizontal header,
// its data rows the model's rows. The grid stays the one store of the cells; the model only
// follows the grid's change notifications.

#include "StringGrid.h"

#include <QAbstractTableModel>

namespace tallyglass {

class GridModel : public QAbstractTableModel, private GridObserver
{
    Q_OBJECT
public:
    // The cell text as the grid holds it (markup included), for delegates and tests.
    static constexpr int RawTextRole = Qt::UserRole + 1;
    // A header cell's own colour (a core colour integer), or clNone.
    static constexpr int OwnColourRole = Qt::UserRole + 2;

    explicit GridModel(StringGrid &grid, QObject *parent = nullptr);

    // What a cell shows: its text without tags, character references resolved.
    static QString displayText(const QString &cellText);
    ~GridModel() override;

    StringGrid &grid() { return m_grid; }
    const StringGrid &grid() const { return m_grid; }
    // Grid row of a model row and back.
    int gridRow(int modelRow) const { return modelRow + m_grid.fixedRows(); }
    int modelRow(int gridRow) const { return gridRow - m_grid.fixedRows(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void gridColumnWidthChanged(int col);

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void cellChanged(int col, int row) override;
    void columnWidthChanged(int col) override;

    enum class Pending { None, Rows, Reset };

    StringGrid &m_grid;
    Pending m_pendingInsert = Pending::None;
    Pending m_pendingRemove = Pending::None;
};

} // namespace tallyglass
