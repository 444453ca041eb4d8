#pragma once

// A popup menu whose check items toggle without closing it, so that the user can click several
// items in a row (the quick filter menus). Other items behave as in any menu.

#include <QMenu>

namespace tallyglass {

class CheckMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tallyglass
