#include "GridHeader.h"

#include "GridModel.h"
#include "UiColours.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace tallyglass {

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    m_sortHighlight.fill(clNone);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    setSortIndicatorClearable(true);
    setSortIndicator(-1, Qt::DescendingOrder);
    setStretchLastSection(false);
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void GridHeader::setSortHighlight(const std::array<int, 4> &colours)
{
    if (colours == m_sortHighlight)
        return;
    m_sortHighlight = colours;
    viewport()->update();
}

QRect GridHeader::dropDownRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    if (x < 0 && w <= 0)
        return {};
    const int bw = qMin(dropDownWidth, w);
    return QRect(x + w - bw, 0, bw, viewport()->height());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    opt.textAlignment = defaultAlignment();
    opt.sortIndicator = QStyleOptionHeader::None;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
                                ? QStyleOptionHeader::SortDown
                                : QStyleOptionHeader::SortUp;

    // The section itself: frame and plain background from the style.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QRect inner = rect.adjusted(1, 1, -1, -1);
    const int own = model() ? model()->headerData(logicalIndex, Qt::Horizontal,
                                                  GridModel::OwnColourRole).toInt()
                            : clNone;
    const bool sorted = sortIndicatorSection() == logicalIndex && m_sortHighlight[0] != clNone;
    if (sorted) {
        QLinearGradient g(inner.topLeft(), inner.bottomLeft());
        g.setColorAt(0, toQColor(m_sortHighlight[0]));
        g.setColorAt(0.5, toQColor(m_sortHighlight[1]));
        g.setColorAt(0.51, toQColor(m_sortHighlight[2]));
        g.setColorAt(1, toQColor(m_sortHighlight[3]));
        painter->fillRect(inner, g);
    } else if (own != clNone && model()) {
        painter->fillRect(inner, toQColor(own));
    }

    // Label and sort arrow, leaving room for the drop-down button.
    QStyleOptionHeader label = opt;
    label.rect = rect.adjusted(0, 0, -dropDownWidth, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (opt.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = opt;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &label, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }

    // The drop-down button.
    const QRect button(rect.right() - dropDownWidth + 1, rect.top() + 2, dropDownWidth - 2,
                       rect.height() - 4);
    if (button.width() > 4) {
        QStyleOption bo;
        bo.initFrom(this);
        bo.rect = button;
        bo.state |= QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &bo, painter, this);
    }
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    m_pressedDropDown = -1;
    if (event->button() == Qt::LeftButton) {
        const int section = logicalIndexAt(event->position().toPoint());
        if (section >= 0 && dropDownRect(section).contains(event->position().toPoint())) {
            // The button belongs to us: no sorting, no section drag.
            m_pressedDropDown = section;
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedDropDown >= 0) {
        const int section = m_pressedDropDown;
        m_pressedDropDown = -1;
        if (dropDownRect(section).contains(event->position().toPoint()))
            Q_EMIT dropDownClicked(section, 0);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace tallyglass
