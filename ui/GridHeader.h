#pragma once

// The grid's column header: a section can carry a small drop-down button at its right edge
// (the quick filter menus hang off it; which sections have one the owner says), a section with a
// colour of its own is painted in it, and the sorted section shows the sort highlight. The text,
// the sort arrow and the drop-down button each have a place of their own: the drop-down button
// takes a narrow column at the right, the sort arrow that column where there is no button and
// a column just left of the button where there is one, and the text the rest. The last few
// pixels before each border belong to the border, which the mouse drags to resize.

#include <QHeaderView>

#include <array>
#include <functional>

namespace tallyglass {

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    // The column at a section's right edge that holds the drop-down button, or the sort arrow of
    // a section without one.
    static constexpr int dropDownWidth = 11;
    // The column left of the drop-down button that holds the sort arrow of a section with one.
    static constexpr int sortArrowWidth = 9;
    static constexpr int textMargin = 2;

    explicit GridHeader(QWidget *parent = nullptr);

    // The four gradient colours of the sort highlight (core colour integers, clNone = none).
    void setSortHighlight(const std::array<int, 4> &colours);
    // Which sections have a drop-down button; all of them until this is set.
    void setDropDownTest(std::function<bool(int logicalIndex)> test);
    bool hasDropDown(int logicalIndex) const;
    // The rectangle of a section's drop-down button that answers clicks, in viewport
    // coordinates; empty for a section without one. It stops short of the grip at the border.
    QRect dropDownRect(int logicalIndex) const;
    // Where a section's text, its sort arrow (while sorted by it) and its drop-down triangle are
    // drawn, within the section's rectangle `section`; `dropDown` says whether the section has
    // a button, `sorted` whether its arrow is shown.
    QRect labelRect(const QRect &section, bool dropDown = true, bool sorted = false) const;
    QRect sortArrowRect(const QRect &section, bool dropDown = true) const;
    QRect dropDownArrowRect(const QRect &section) const;
    // Pixels on either side of a border that grab it.
    int gripMargin() const;

Q_SIGNALS:
    // The drop-down button of a header cell was clicked (column, header row).
    void dropDownClicked(int col, int row);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::array<int, 4> m_sortHighlight;
    std::function<bool(int)> m_dropDownTest;
    int m_pressedDropDown = -1;
};

} // namespace tallyglass
