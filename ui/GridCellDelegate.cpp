/*
 * Paints each grid cell by hand: background, one elided line of text and a focus frame. It
 * recognises cells whose raw text (RawTextRole) is an anchor tag with an href. linkTarget reads
 * the href value from the raw text, while painting and linkRect measure the shown text. A
 * non-empty target makes the cell's text underlined in linkColour and gives it a hit rectangle.
 * The highlight text set through setHighlight colours any unselected cell whose shown text
 * contains it.
 */
#include "GridCellDelegate.h"

#include "GridModel.h"
#include "UiColours.h"
#include "header.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace tallyglass {

namespace {
constexpr int textMargin = 3;
}

QString GridCellDelegate::linkTarget(const QString &cellText)
{
    const QStringView t = trimBlanks(cellText);
    // Only the first three characters are lowered for this test, so "<A " matches as well as "<a
    // ". The whole text is lowered next only to find positions, and the value is sliced from t,
    // which keeps its case.
    if (!asciiLower(t.left(3)).startsWith(u"<a "))
        return {};
    const QString lower = asciiLower(t);
    const qsizetype href = lower.indexOf(u"href=");
    const qsizetype tagEnd = lower.indexOf(u'>');
    // href= must lie inside the opening tag, before the first '>'. For `<a>x</a> href=x` href is
    // past tagEnd, so the cell has no link.
    if (href < 0 || tagEnd < 0 || href > tagEnd)
        return {};
    // The slice skips the five characters of "href=" and stops at the '>'. For `<a
    // href="x.html">x</a>`: href is 3 and tagEnd is 16, so 8 characters from 8 give `"x.html"`.
    QStringView value = t.sliced(href + 5, tagEnd - href - 5);
    value = trimBlanks(value);
    if (value.startsWith(u'"') || value.startsWith(u'\'')) {
        const QChar quote = value.front();
        const qsizetype close = value.indexOf(quote, 1);
        // The text runs up to the matching quote, or to the slice's end when the quote is never
        // closed. The example gives x.html.
        value = close < 0 ? value.sliced(1) : value.sliced(1, close - 1);
    } else {
        // An unquoted value ends at its first space.
        const qsizetype blank = value.indexOf(u' ');
        if (blank >= 0)
            value = value.first(blank);
    }
    // An empty value such as href="" gives an empty target, which every caller treats as no link.
    return value.toString();
}

QRect GridCellDelegate::textRect(const QStyleOptionViewItem &option) const
{
    return option.rect.adjusted(textMargin, 0, -textMargin, 0);
}

QRect GridCellDelegate::linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString raw = index.data(GridModel::RawTextRole).toString();
    if (linkTarget(raw).isEmpty())
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect area = textRect(option);
    // The hit width is the shown text's width, capped at the text area's width. For an elided link
    // it covers the cell's text area and no more.
    const int width = qMin(option.fontMetrics.horizontalAdvance(text), area.width());
    const int height = option.fontMetrics.height();
    // The box is one text line high and centred, like the AlignVCenter text: an area 20 high with
    // a font 14 high starts 3 below the top.
    return QRect(area.left(), area.top() + (area.height() - height) / 2, width, height);
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();

    // Background: banding comes from the view's alternate base; the selection is a gradient.
    if (opt.state & QStyle::State_Selected) {
        QLinearGradient g(opt.rect.topLeft(), opt.rect.bottomLeft());
        g.setColorAt(0, selectionFrom);
        g.setColorAt(1, selectionTo);
        painter->fillRect(opt.rect, g);
    } else if (!m_highlight.isEmpty() && opt.text.contains(m_highlight, m_highlightCase)) {
        painter->fillRect(opt.rect, findHighlight);
    } else if (opt.features & QStyleOptionViewItem::Alternate) {
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::AlternateBase));
    } else {
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::Base));
    }

    const QString raw = index.data(GridModel::RawTextRole).toString();
    const bool link = !linkTarget(raw).isEmpty();
    QFont font = opt.font;
    font.setUnderline(link);
    painter->setFont(font);
    painter->setPen(link ? linkColour : opt.palette.color(QPalette::Text));
    const QRect area = textRect(opt);
    // Elision is measured with the font actually drawn, underline included.
    const QString text =
        QFontMetrics(font).elidedText(opt.text, Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

    if (opt.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        // The rectangle is shrunk by one pixel on the right and bottom, so the dotted frame stays
        // inside the cell.
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    // Restoring drops this cell's font and pen before the next cell is painted.
    painter->restore();
}

} // namespace tallyglass
