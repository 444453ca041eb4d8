#pragma once

// Paints grid cells: text without its tags, link cells as links, and the selection as a
// gradient. Also tells where a cell's link text lies, for clicks and the hand cursor.

#include <QStyledItemDelegate>

namespace tallyglass {

class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The link of a cell text of the form <a href="…">text</a>, or an empty text.
    static QString linkTarget(const QString &cellText);
    // Where the link text of a cell is drawn, or an empty rectangle for a cell without a link.
    QRect linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // Cells whose shown text contains `text` are painted with the find bar's highlight.
    void setHighlight(const QString &text, bool matchCase)
    {
        m_highlight = text;
        m_highlightCase = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QRect textRect(const QStyleOptionViewItem &option) const;

    QString m_highlight;
    Qt::CaseSensitivity m_highlightCase = Qt::CaseInsensitive;
};

} // namespace tallyglass
