// Stands in for the program in the single-instance tests: runs the guard the way the main block
// does, with its own path as the key, and reports on stdout.
//
//   instance_probe [max-instances [minimized]]
//
// Lines written: "admitted", "refused", "error: <message>", and "raised minimized=<0|1>" each
// time a refused start brings its window to the front. An admitted probe shows a small window
// (minimised on request) and runs until it reads "quit" or end of input on stdin.

#include "BringToFront.h"
#include "CheckPrevious.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const int maxInstances = argc > 1 ? std::atoi(argv[1]) : 1;
    const bool minimized = argc > 2 && std::strcmp(argv[2], "minimized") == 0;

    bool refused = false;
    try {
        refused = tallyglass::RestoreIfRunning(tallyglass::ApplicationHandle(), maxInstances);
    } catch (const tallyglass::InstanceGuardError &e) {
        say(QByteArray("error: ") + e.what());
        return 2;
    }
    if (refused) {
        tallyglass::CheckPreviousExit();
        say("refused");
        return 0;
    }

    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    window.show();
    if (minimized)
        window.showMinimized();

    std::unique_ptr<QObject> listener = tallyglass::StartRaiseListener([&window] {
        const bool raised = tallyglass::BringToFront(window);
        say(QByteArray("raised minimized=") + (window.isMinimized() ? '1' : '0'));
        return raised;
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0 || QByteArray(buf, int(n)).contains("quit")) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    // Never outlive a test that lost track of us.
    QTimer::singleShot(std::chrono::minutes(2), &app, &QCoreApplication::quit);

    say(listener ? "admitted" : "admitted without listener");
    const int rc = QApplication::exec();
    listener.reset();
    tallyglass::CheckPreviousExit();
    return rc;
}
