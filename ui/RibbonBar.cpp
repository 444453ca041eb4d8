/*
 * Builds the command bar from nested box layouts: the bar's horizontal layout holds the groups,
 * and each group stacks a row of buttons above a centred caption. Groups and buttons are parented
 * to the bar or group, so Qt deletes them with it; the returned pointers serve for connecting and
 * adjusting them.
 */
#include "RibbonBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallyglass {

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 1);
    outer->setSpacing(0);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(2);
    // Stretch factor 1 gives the button row all spare height, so the caption keeps its own height
    // at the bottom.
    outer->addLayout(m_buttons, 1);
    auto *caption = new QLabel(title, this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(caption);
}

QToolButton *RibbonGroup::addLargeButton(const QString &objectName, const QString &text,
                                         const QIcon &icon, QMenu *menu)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(44);
    // Expanding height lets a large button fill the row down to the caption.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (menu) {
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
    }
    m_buttons->addWidget(b);
    return b;
}

RibbonBar::RibbonBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MainRibbon"));
    setFixedHeight(barHeight);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(233, 236, 240));
    setPalette(p);
    m_groups = new QHBoxLayout(this);
    m_groups->setContentsMargins(4, 4, 4, 4);
    m_groups->setSpacing(4);
    m_groups->addStretch(1);
}

RibbonGroup *RibbonBar::addGroup(const QString &objectName, const QString &title)
{
    auto *g = new RibbonGroup(title, this);
    g->setObjectName(objectName);
    // The stretch added in the constructor stays last, because each group is inserted before it at
    // count() - 1; groups therefore pack to the left in the order added. With two groups present,
    // count() is 3 and the new group goes to index 2.
    m_groups->insertWidget(m_groups->count() - 1, g);
    return g;
}

} // namespace tallyglass
