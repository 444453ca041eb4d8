#pragma once

// A ribbon-like command bar: one always-visible page of groups, each group a row of large
// buttons (icon over text) with its caption underneath.

#include <QFrame>
#include <QIcon>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace tallyglass {

class RibbonGroup : public QFrame
{
    Q_OBJECT
public:
    RibbonGroup(const QString &title, QWidget *parent = nullptr);

    // A large button; with a menu it becomes a drop-down button that opens the menu.
    QToolButton *addLargeButton(const QString &objectName, const QString &text, const QIcon &icon,
                                QMenu *menu = nullptr);

private:
    QHBoxLayout *m_buttons;
};

class RibbonBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int barHeight = 101;

    explicit RibbonBar(QWidget *parent = nullptr);

    RibbonGroup *addGroup(const QString &objectName, const QString &title);

private:
    QHBoxLayout *m_groups;
};

} // namespace tallyglass
