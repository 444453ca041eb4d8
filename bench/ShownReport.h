#pragma once

// Shared by the start-up probe and the minimal window: "shown" on stdout once the window's
// platform window is exposed (the window system shows it), then `next`.

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace startup_bench {

inline void reportWhenShown(QWidget &window, std::function<void()> next)
{
    auto *poll = new QTimer(&window);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, next = std::move(next)] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        next();
    });
    poll->start();
}

} // namespace startup_bench
