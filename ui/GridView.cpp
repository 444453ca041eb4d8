/*
 * Shows a GridModel in a table view with a GridHeader and a GridCellDelegate. Column widths flow
 * both ways between header sections and the grid's column widths, and m_syncingWidths stops each
 * direction from echoing back. Selection and positions are converted between model rows and grid
 * rows by the grid's fixed-row count. A link opens only when a left press and its release both
 * land on the same cell's link area.
 */
#include "GridView.h"

#include "GridCellDelegate.h"
#include "GridHeader.h"
#include "GridModel.h"
#include "UiColours.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace tallyglass {

GridView::GridView(QWidget *parent)
    : QTableView(parent), m_header(new GridHeader(this)), m_delegate(new GridCellDelegate(this))
{
    setHorizontalHeader(m_header);
    setItemDelegate(m_delegate);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(StringGrid::defaultRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setMouseTracking(true);
    setHorizontalScrollMode(ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab goes on to the next control, as everywhere else; the arrow keys move between cells.
    setTabKeyNavigation(false);

    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, bandColour);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);

    // A resizeSection inside syncColumnWidth also fires sectionResized; the flag set there makes
    // this lambda ignore it, so grid widths are not written back while they are being applied.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int col, int, int newSize) {
        if (m_syncingWidths || !m_model)
            return;
        // A width dragged by the user becomes the grid's width.
        m_syncingWidths = true;
        m_model->grid().setColWidth(col, newSize);
        m_syncingWidths = false;
    });
}

// Grid widths are applied again after a reset or when columns are added, and once here for the
// columns already present.
void GridView::setGridModel(GridModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &GridModel::gridColumnWidthChanged, this, &GridView::syncColumnWidth);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::syncAllColumnWidths);
    connect(model, &QAbstractItemModel::columnsInserted, this, &GridView::syncAllColumnWidths);
    syncAllColumnWidths();
}

void GridView::syncColumnWidth(int col)
{
    if (m_syncingWidths || !m_model)
        return;
    m_syncingWidths = true;
    const int w = m_model->grid().colWidth(col);
    // A zero width hides the column altogether (the link mark column is never shown).
    m_header->setSectionHidden(col, w == 0);
    if (w > 0)
        m_header->resizeSection(col, w);
    m_syncingWidths = false;
}

void GridView::syncAllColumnWidths()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->grid().colCount(); ++c)
        syncColumnWidth(c);
}

QRect GridView::linkRectAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // The option is set up as the view would paint the cell, so the delegate measures the link
    // against the same geometry it draws.
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    return m_delegate->linkRect(opt, index);
}

GridSelection GridView::gridSelection() const
{
    GridSelection out;
    if (!m_model || !selectionModel())
        return out;
    // Selection ranges are in model rows; with 1 fixed row, selected rows 0..2 become grid rows
    // 1..3.
    const int first = m_model->grid().fixedRows();
    const QModelIndex current = selectionModel()->currentIndex();
    for (const QItemSelectionRange &r : selectionModel()->selection()) {
        const CellRange range{r.left(), r.top() + first, r.right(), r.bottom() + first};
        out.ranges.append(range);
        if (current.isValid() && r.contains(current))
            out.current = range;
    }
    // When the current cell lies in no selected range, for example after a Ctrl click cleared it,
    // current becomes that single cell.
    if (out.current.isEmpty() && current.isValid())
        out.current = {current.column(), current.row() + first, current.column(), current.row() + first};
    return out;
}

void GridView::selectGridCell(const CellPos &pos)
{
    if (!m_model || !pos.isValid())
        return;
    // A position in the fixed rows maps to a negative model row and gives an invalid index, so
    // nothing is selected.
    const QModelIndex index = m_model->index(m_model->modelRow(pos.row), pos.col);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void GridView::setHighlight(const QString &text, bool matchCase)
{
    m_delegate->setHighlight(text, matchCase);
    viewport()->update();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // The view's own copy takes only the current cell; the program's copies the selection.
    if (event->matches(QKeySequence::Copy)
        || (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier))) {
        event->accept();
        Q_EMIT copyRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A right press never reaches QTableView, so it starts no drag selection.
    if (event->button() == Qt::RightButton) {
        // A right click selects the cell under the mouse, unless it is part of the selection
        // already (so that a range survives for the context menu's commands).
        if (index.isValid() && !selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    // A press that misses a link clears any earlier link, so a later release cannot open it.
    m_pressedLink = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton && linkRectAt(index).contains(event->position().toPoint()))
        m_pressedLink = index;
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    // The raw text is read before m_pressedLink is cleared. Releasing on another cell, or outside
    // the link area, opens nothing.
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_pressedLink.isValid())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool same = index == QModelIndex(m_pressedLink);
    const QString raw = m_pressedLink.data(GridModel::RawTextRole).toString();
    m_pressedLink = QPersistentModelIndex();
    if (same && linkRectAt(index).contains(event->position().toPoint()))
        Q_EMIT linkClicked(GridCellDelegate::linkTarget(raw));
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Mouse tracking, set in the constructor, brings moves with no button held, so the cursor
    // follows the mouse over links.
    const bool overLink = linkRectAt(index).contains(event->position().toPoint());
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // On the first resize Qt reports an old width of -1, so no widthChanged is emitted then.
    if (event->oldSize().width() >= 0 && event->oldSize().width() != event->size().width())
        Q_EMIT widthChanged(event->oldSize().width(), event->size().width());
}

} // namespace tallyglass
