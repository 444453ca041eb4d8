/*
 * A find bar that searches the results grid's cell texts and marks the matches. The buttons and
 * Return in the search box call find. find starts at the view's current cell and asks findInGrid
 * for the next or previous match, reading cells through GridModel::displayText. It selects the
 * match, or tints the search box when there is none. A change to the text or to either check box
 * hands the text and case setting to the view's highlight, and hiding the bar clears it. An event
 * filter on the children turns a bare Esc into closing the bar and giving focus back to the view.
 */
#include "FindBar.h"

#include "GridModel.h"
#include "GridView.h"
#include "UiColours.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace tallyglass {

namespace {
// The search box's colour when the text occurs nowhere.
const QColor notFoundColour{255, 214, 214};
} // namespace

FindBar::FindBar(GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_edit(new QLineEdit(this))
    , m_next(new QPushButton(QStringLiteral("Find &next"), this))
    , m_previous(new QPushButton(QStringLiteral("Find &previous"), this))
    , m_highlight(new QCheckBox(QStringLiteral("Highlight"), this))
    , m_matchCase(new QCheckBox(QStringLiteral("Match case"), this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("FindBar"));
    m_edit->setObjectName(QStringLiteral("FindEdit"));
    m_edit->setMinimumWidth(160);
    m_next->setObjectName(QStringLiteral("FindNextBtn"));
    m_next->setToolTip(QStringLiteral("Find next occurence"));
    m_previous->setObjectName(QStringLiteral("FindPreviousBtn"));
    m_previous->setToolTip(QStringLiteral("Find previous occurence"));
    m_highlight->setObjectName(QStringLiteral("FindHighlightCB"));
    m_highlight->setToolTip(QStringLiteral("Highlight occurences"));
    m_matchCase->setObjectName(QStringLiteral("FindMatchCaseCB"));
    m_close->setObjectName(QStringLiteral("FindCloseBtn"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAutoRaise(true);
    // The edit's own palette is kept, so showFound always starts from it and a found result
    // restores the plain base colour.
    m_editPalette = m_edit->palette();
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);
    row->addWidget(m_close);
    row->addWidget(m_edit);
    row->addWidget(m_next);
    row->addWidget(m_previous);
    row->addWidget(m_highlight);
    row->addWidget(m_matchCase);
    row->addStretch(1);

    connect(m_next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(m_edit, &QLineEdit::returnPressed, this, &FindBar::findNext);
    // New text drops the not-found tint until the next search and refreshes the highlight at once.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        showFound(true);
        updateHighlight();
    });
    connect(m_highlight, &QCheckBox::toggled, this, &FindBar::updateHighlight);
    connect(m_matchCase, &QCheckBox::toggled, this, &FindBar::updateHighlight);
    connect(m_close, &QToolButton::clicked, this, [this] { setShown(false); });
    // Esc closes the bar wherever its focus is; it comes before the window's own use of Esc.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    hide();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting the override keeps the window's shortcuts from taking the key; the key
            // press that follows closes the bar.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                setShown(false);
            // Both events are swallowed, so the focused child never acts on the Esc itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::setShown(bool shown)
{
    setVisible(shown);
    if (shown) {
        m_edit->setFocus();
        m_edit->selectAll();
        updateHighlight();
    } else {
        // Hiding hands the keyboard back to the grid; hideEvent then clears the highlight.
        m_view->setFocus();
    }
}

bool FindBar::findNext()
{
    return find(true);
}

bool FindBar::findPrevious()
{
    return find(false);
}

bool FindBar::find(bool forward)
{
    const QString text = m_edit->text();
    // An empty search text finds nothing and leaves the search box's colour as it is.
    if (text.isEmpty())
        return false;
    const StringGrid &grid = m_view->gridModel()->grid();
    // With no current cell, `from` stays a default CellPos.
    CellPos from;
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (current.isValid())
        from = {current.column(), m_view->gridModel()->gridRow(current.row())};
    const CellPos found = findInGrid(grid, text, from, forward, m_matchCase->isChecked(),
                                     &GridModel::displayText);
    // A miss paints the search box with notFoundColour and leaves the selection where it was.
    showFound(found.isValid());
    if (found.isValid())
        m_view->selectGridCell(found);
    return found.isValid();
}

void FindBar::showFound(bool found)
{
    QPalette p = m_editPalette;
    if (!found)
        p.setColor(QPalette::Base, notFoundColour);
    m_edit->setPalette(p);
}

void FindBar::updateHighlight()
{
    // The text is passed only while the bar is not hidden and Highlight is checked; otherwise an
    // empty text turns the highlight off.
    const bool on = !isHidden() && m_highlight->isChecked();
    m_view->setHighlight(on ? m_edit->text() : QString(), m_matchCase->isChecked());
}

void FindBar::showEvent(QShowEvent *event)
{
    // The clear button's picture comes through the image-format plugins, which would otherwise
    // all be loaded while the program starts; the bar starts hidden.
    m_edit->setClearButtonEnabled(true);
    QWidget::showEvent(event);
}

void FindBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The highlight is cleared even if Highlight stays checked; setShown(true) restores it through
    // updateHighlight after the bar is visible again.
    m_view->setHighlight(QString(), false);
}

void FindBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A vertical gradient from findBarFrom at the top to findBarTo at the bottom fills the whole
    // bar; the children paint over it.
    QLinearGradient g(rect().topLeft(), rect().bottomLeft());
    g.setColorAt(0, findBarFrom);
    g.setColorAt(1, findBarTo);
    painter.fillRect(rect(), g);
}

} // namespace tallyglass
