#pragma once

#include <QWidget>

namespace tallyglass {

// What a running instance does when a refused start asks for it: restore the window if it is
// minimised (back to maximised if it was), show it, raise it and ask for the focus. True when
// the window is shown and not minimised afterwards; the window manager may still keep the
// focus elsewhere.
inline bool BringToFront(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    return window.isVisible() && !window.isMinimized();
}

} // namespace tallyglass
