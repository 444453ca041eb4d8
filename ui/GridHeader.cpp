/*
 * A horizontal header that paints its sections itself and can give each one a drop-down button at
 * its right edge. paintSection draws the style's plain section first. Over it goes either a
 * four-stop gradient on the sorted section or the column's own colour from OwnColourRole. Then
 * come the elided label, the sort arrow and the drop-down arrow, each in a rectangle from
 * labelRect, sortArrowRect and dropDownArrowRect. The test set with setDropDownTest decides which
 * sections have a button. A left press on a button bypasses the base class, and a release over the
 * same button emits dropDownClicked, so the button neither sorts nor drags a section.
 */
#include "GridHeader.h"

#include "GridModel.h"
#include "ProgramFont.h"
#include "UiColours.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace tallyglass {

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // clNone in the first entry switches the sort gradient off.
    m_sortHighlight.fill(clNone);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    setSortIndicatorClearable(true);
    // Starts with no sorted section (-1); being clearable, the indicator can return to no section
    // later.
    setSortIndicator(-1, Qt::DescendingOrder);
    setStretchLastSection(false);
    // A minimum of zero lets a column be narrowed to nothing.
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFont(gridHeaderFont());
}

void GridHeader::setSortHighlight(const std::array<int, 4> &colours)
{
    // Unchanged colours skip the repaint.
    if (colours == m_sortHighlight)
        return;
    m_sortHighlight = colours;
    viewport()->update();
}

void GridHeader::setDropDownTest(std::function<bool(int)> test)
{
    m_dropDownTest = std::move(test);
    viewport()->update();
}

bool GridHeader::hasDropDown(int logicalIndex) const
{
    // Without a test, every section has a button.
    return !m_dropDownTest || m_dropDownTest(logicalIndex);
}

int GridHeader::gripMargin() const
{
    // The same margin the header itself uses to find a border under the mouse.
    return style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
}

QRect GridHeader::dropDownRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    // No rectangle is given when the position is negative and the width is not positive, or when
    // the section has no button.
    if ((x < 0 && w <= 0) || !hasDropDown(logicalIndex))
        return {};
    // A section narrower than dropDownWidth gives its whole width to the button. The grip margin
    // is taken off the right end, so a press near the border still reaches the header's own
    // resizing. The button spans the viewport's full height.
    const int bw = qMin(dropDownWidth, w);
    return QRect(x + w - bw, 0, qMax(0, bw - gripMargin()), viewport()->height());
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
    // Ascending order is mapped to SortDown and descending to SortUp. That value later chooses
    // PE_IndicatorArrowUp only for SortUp.
    opt.sortIndicator = QStyleOptionHeader::None;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
                                ? QStyleOptionHeader::SortDown
                                : QStyleOptionHeader::SortUp;

    // The section itself: frame and plain background from the style.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // Fills are inset one pixel so the style's frame drawn above stays visible.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    const int own = model() ? model()->headerData(logicalIndex, Qt::Horizontal,
                                                  GridModel::OwnColourRole).toInt()
                            : clNone;
    // The sort gradient needs a first colour other than clNone, and it takes precedence over the
    // column's own colour.
    const bool sorted = sortIndicatorSection() == logicalIndex && m_sortHighlight[0] != clNone;
    if (sorted) {
        QLinearGradient g(inner.topLeft(), inner.bottomLeft());
        g.setColorAt(0, toQColor(m_sortHighlight[0]));
        // Stops at 0.5 and 0.51 give an almost sharp break between the upper and lower halves.
        g.setColorAt(0.5, toQColor(m_sortHighlight[1]));
        g.setColorAt(0.51, toQColor(m_sortHighlight[2]));
        g.setColorAt(1, toQColor(m_sortHighlight[3]));
        painter->fillRect(inner, g);
    } else if (own != clNone && model()) {
        painter->fillRect(inner, toQColor(own));
    }

    // Text, arrow and drop-down button, each in its own place.
    const bool sortedHere = opt.sortIndicator != QStyleOptionHeader::None;
    const bool dropDown = hasDropDown(logicalIndex);
    painter->save();
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    const QRect text = labelRect(rect, dropDown, sortedHere);
    // Clipping keeps the label out of the arrow columns even if the elided text is measured wider.
    painter->setClipRect(text);
    painter->drawText(text, int(Qt::AlignLeft | Qt::AlignVCenter),
                      fontMetrics().elidedText(opt.text, Qt::ElideRight, text.width()));
    painter->restore();

    QStyleOption arrows;
    arrows.initFrom(this);
    arrows.state |= QStyle::State_Enabled;
    if (sortedHere) {
        arrows.rect = sortArrowRect(rect, dropDown);
        // Arrows whose rectangles are too narrow (2 pixels or less here, 4 for the drop-down) are
        // not drawn, as in very thin columns.
        if (arrows.rect.width() > 2)
            style()->drawPrimitive(opt.sortIndicator == QStyleOptionHeader::SortUp
                                       ? QStyle::PE_IndicatorArrowUp
                                       : QStyle::PE_IndicatorArrowDown,
                                   &arrows, painter, this);
    }
    if (dropDown) {
        arrows.rect = dropDownArrowRect(rect);
        if (arrows.rect.width() > 4)
            style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrows, painter, this);
    }
}

QRect GridHeader::labelRect(const QRect &section, bool dropDown, bool sorted) const
{
    // The right column is kept whether or not it holds anything, so that the texts of all
    // sections end at the same distance from their borders.
    const int taken = dropDownWidth + 1 + (dropDown && sorted ? sortArrowWidth : 0);
    return QRect(section.left() + textMargin, section.top(),
                 qMax(0, section.width() - textMargin - taken), section.height());
}

QRect GridHeader::sortArrowRect(const QRect &section, bool dropDown) const
{
    // With a button, the sort arrow sits just left of it in sortArrowWidth. Without one, it uses
    // the button's column of dropDownWidth.
    const int right = section.right() - (dropDown ? dropDownWidth : 0);
    const int width = dropDown ? sortArrowWidth : dropDownWidth;
    const int half = section.height() / 2;
    // The arrow is half the section high and vertically centred: a section 20 high gives an arrow
    // 10 high starting 5 below the top.
    return QRect(right - width + 2, section.top() + half / 2, width - 3, half);
}

QRect GridHeader::dropDownArrowRect(const QRect &section) const
{
    return QRect(section.right() - dropDownWidth + 2, section.top() + 2, dropDownWidth - 3,
                 section.height() - 4);
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    // Cleared on every press, so a stale button press never turns a later release into a click.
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
        // A release off the button is still consumed, so dragging away cancels the click without
        // sorting. The signal's second argument is always 0.
        if (dropDownRect(section).contains(event->position().toPoint()))
            Q_EMIT dropDownClicked(section, 0);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace tallyglass
