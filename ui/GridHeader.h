#pragma once

// The grid's column header: every section carries a small drop-down button at its right edge
// (the quick filter menus hang off it), a section with a colour of its own is painted in it,
// and the sorted section shows the sort highlight.

#include <QHeaderView>

#include <array>
#include <functional>

namespace tallyglass {

class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int dropDownWidth = 14;

    explicit GridHeader(QWidget *parent = nullptr);

    // The four gradient colours of the sort highlight (core colour integers, clNone = none).
    void setSortHighlight(const std::array<int, 4> &colours);
    // The rectangle of a section's drop-down button, in viewport coordinates.
    QRect dropDownRect(int logicalIndex) const;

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
