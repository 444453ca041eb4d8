/*
 * Presents a StringGrid as a flat Qt table: model rows are the grid's rows below its fixed rows,
 * and grid row 0 supplies the horizontal header text and colour. As the grid's observer it turns
 * each grid notification into Qt's paired begin/end calls, and the two Pending fields carry
 * whether a begin was a reset or a row change over to the end callback, which gets no arguments.
 */
#include "GridModel.h"

#include "header.h"

namespace tallyglass {

QString GridModel::displayText(const QString &cellText)
{
    // Cells hold simple HTML: tags are not shown and character references read as characters.
    QString text = cellText.contains(u'<') ? StripHTML(cellText) : cellText;
    return decodeCharacterReferences(text);
}

GridModel::GridModel(StringGrid &grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid)
{
    // The destructor calls back into the grid, so the grid must still exist when the model is
    // destroyed.
    m_grid.addObserver(this);
}

GridModel::~GridModel()
{
    m_grid.removeObserver(this);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // qMax keeps a grid with fewer rows than fixed rows from giving a negative count: 1 row and 2
    // fixed rows gives 0, not -1.
    return parent.isValid() ? 0 : qMax(0, m_grid.rowCount() - m_grid.fixedRows());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.colCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // With one fixed row, model row 0 reads grid row 1.
    const QString text = m_grid.cell(index.column(), gridRow(index.row()));
    switch (role) {
    case RawTextRole:
        return text;
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(text);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only grid row 0 feeds the header, even when there are more fixed rows; there is no vertical
    // header.
    if (orientation != Qt::Horizontal || m_grid.fixedRows() < 1)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_grid.cell(section, 0);
    case OwnColourRole:
        return m_grid.cellColour(section, 0);
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // cells are read-only
}

void GridModel::gridAboutToReset()
{
    beginResetModel();
}

void GridModel::gridReset()
{
    endResetModel();
}

// A range that starts inside the fixed rows may change the header, so the whole model is reset.
// Otherwise, with 1 fixed row, grid rows 3..4 become model rows 2..3.
void GridModel::rowsAboutToBeInserted(int first, int last)
{
    // Changes among the fixed rows change the header: a reset is simplest and rare.
    if (first < m_grid.fixedRows()) {
        m_pendingInsert = Pending::Reset;
        beginResetModel();
        return;
    }
    m_pendingInsert = Pending::Rows;
    beginInsertRows({}, modelRow(first), modelRow(last));
}

void GridModel::rowsInserted()
{
    // If no begin call was made (None), nothing is ended.
    if (m_pendingInsert == Pending::Reset)
        endResetModel();
    else if (m_pendingInsert == Pending::Rows)
        endInsertRows();
    m_pendingInsert = Pending::None;
}

void GridModel::rowsAboutToBeRemoved(int first, int last)
{
    if (first < m_grid.fixedRows()) {
        m_pendingRemove = Pending::Reset;
        beginResetModel();
        return;
    }
    m_pendingRemove = Pending::Rows;
    beginRemoveRows({}, modelRow(first), modelRow(last));
}

void GridModel::rowsRemoved()
{
    if (m_pendingRemove == Pending::Reset)
        endResetModel();
    else if (m_pendingRemove == Pending::Rows)
        endRemoveRows();
    m_pendingRemove = Pending::None;
}

void GridModel::cellChanged(int col, int row)
{
    // A fixed-row cell only changes header text, so the views learn of it through the header
    // signal.
    if (row < m_grid.fixedRows()) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(modelRow(row), col);
    Q_EMIT dataChanged(i, i);
}

void GridModel::columnWidthChanged(int col)
{
    Q_EMIT gridColumnWidthChanged(col);
}

} // namespace tallyglass
