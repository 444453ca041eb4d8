/*
 * Keeps the menu open when a checkable item is toggled by a left-button release or by Space,
 * Return or Enter. togglesInPlace decides which actions qualify, and every other event goes to
 * QMenu's usual handling.
 */
#include "CheckMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tallyglass {

namespace {

// Submenu entries, separators and disabled actions are left to QMenu.
bool togglesInPlace(const QAction *action)
{
    return action && action->isCheckable() && action->isEnabled() && !action->isSeparator()
           && !action->menu();
}

} // namespace

void CheckMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QAction *action = actionAt(event->position().toPoint());
        if (togglesInPlace(action)) {
            event->accept();
            action->trigger(); // flips the check mark and reports it; the menu stays open
            return;
        }
    }
    QMenu::mouseReleaseEvent(event);
}

void CheckMenu::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && togglesInPlace(activeAction())) {
        // Accepted and returned before QMenu sees the key, so the menu does not close.
        event->accept();
        activeAction()->trigger();
        return;
    }
    QMenu::keyPressEvent(event);
}

} // namespace tallyglass
