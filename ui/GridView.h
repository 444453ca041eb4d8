#pragma once

// The results grid on screen: a table view over a GridModel with the grid's header, cells drawn
// by GridCellDelegate, cell-range and Ctrl selection, right click selecting the cell under the
// mouse, link cells that report a click, and column widths kept in step with the core grid.

#include "RowCommands.h"

#include <QTableView>
#include <QUrl>

namespace tallyglass {

class GridModel;
class GridHeader;
class GridCellDelegate;

class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void setGridModel(GridModel *model);
    GridModel *gridModel() const { return m_model; }
    GridHeader *gridHeader() const { return m_header; }

    // The screen area of a cell's link text (viewport coordinates), empty when it has none.
    QRect linkRectAt(const QModelIndex &index) const;

    // The selected cells in grid coordinates, for the row commands.
    GridSelection gridSelection() const;
    // Makes the cell at grid position `pos` the only selected and current one, and shows it.
    void selectGridCell(const CellPos &pos);
    // Cells whose shown text contains `text` get the find bar's highlight; empty for none.
    void setHighlight(const QString &text, bool matchCase);

Q_SIGNALS:
    // A link in a cell was clicked; the address is given as the cell holds it.
    void linkClicked(const QString &address);
    // The grid control changed width (before: old width, after: new width).
    void widthChanged(int oldWidth, int newWidth);
    // Ctrl+C (or the platform's copy key) in the grid.
    void copyRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncColumnWidth(int col);
    void syncAllColumnWidths();

    GridModel *m_model = nullptr;
    GridHeader *m_header = nullptr;
    GridCellDelegate *m_delegate = nullptr;
    bool m_syncingWidths = false;
    QPersistentModelIndex m_pressedLink;
};

} // namespace tallyglass
