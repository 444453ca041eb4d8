#pragma once

// The grid's column header: every section carries a small drop-down button at its right edge
// (the quick filter menus hang off it), a section with a colour of its own is painted in it,
// and the sorted section shows the sort highlight. The text, the sort arrow and the drop-down
// button each have a place of their own: the arrow sits above the drop-down button in one narrow
// column at the right, so that the header texts keep the rest of the width.

#include <QHeaderView>

#include <array>
#include <functional>

namespace tallyglass {

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    // The column at a section's right edge that holds the drop-down button and the sort arrow.
    static constexpr int dropDownWidth = 11;
    static constexpr int textMargin = 2;

    explicit GridHeader(QWidget *parent = nullptr);

    // The four gradient colours of the sort highlight (core colour integers, clNone = none).
    void setSortHighlight(const std::array<int, 4> &colours);
    // The rectangle of a section's drop-down button, in viewport coordinates (the whole column
    // answers clicks).
    QRect dropDownRect(int logicalIndex) const;
    // Where a section's text, its sort arrow (while sorted by it) and its drop-down triangle are
    // drawn, within the section's rectangle `section`.
    QRect labelRect(const QRect &section) const;
    QRect sortArrowRect(const QRect &section) const;
    QRect dropDownArrowRect(const QRect &section, bool sorted) const;

Q_SIGNALS:
    // The drop-down button of a header cell was clicked (column, header row).
    void dropDownClicked(int col, int row);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::array<int, 4> m_sortHighlight;
    int m_pressedDropDown = -1;
};

} // namespace tallyglass
