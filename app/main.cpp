#include "BringToFront.h"
#include "CheckPrevious.h"
#include "MainFrm.h"
#include "RecoveryJournal.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <cstdio>

int main(int argc, char *argv[])
{
    // One running copy per executable file, decided before any window exists: a second start
    // brings the running window to the front and ends without showing anything.
    bool refused = false;
    try {
        refused = tallyglass::RestoreIfRunning(tallyglass::ApplicationHandle(), 1);
    } catch (const tallyglass::InstanceGuardError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        QApplication app(argc, argv);
        QMessageBox::critical(nullptr, QStringLiteral("Tallyglass"), e.message());
        return 1;
    }
    if (refused) {
        tallyglass::CheckPreviousExit();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyglass"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(TALLYGLASS_VERSION_MAJOR)
                                            .arg(TALLYGLASS_VERSION_MINOR)
                                            .arg(TALLYGLASS_VERSION_PATCH)
                                            .arg(TALLYGLASS_VERSION_TWEAK));

    // Tahoma 8 pt where installed, else the system's sans-serif at 8 pt.
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Tahoma"))
                     ? QFont(QStringLiteral("Tahoma"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    QApplication::setFont(font);

    tallyglass::TMainForm MainForm;
    tallyglass::setCurrentHost(&MainForm.host());
    MainForm.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, MainForm.size(),
                                             MainForm.screen()->availableGeometry()));
    // Later starts of this executable reach the main window through this listener.
    std::unique_ptr<QObject> raiseListener =
        tallyglass::StartRaiseListener([&MainForm] { return tallyglass::BringToFront(MainForm); });
    MainForm.show();
    // The system's requests to end close the window the normal way, without the close question.
    std::unique_ptr<QObject> signalWatch =
        tallyglass::WatchTerminationSignals([&MainForm] { MainForm.closeForSignal(); });
    // Rows of a session that did not end normally are offered back; from here on the grid's
    // rows survive a crash. One journal per executable, keyed as the guard keys it.
    MainForm.openRecoveryJournal(tallyglass::RecoveryJournal::pathFor(tallyglass::MappingName()));
    const int rc = QApplication::exec();
    signalWatch.reset();
    raiseListener.reset();
    tallyglass::setCurrentHost(nullptr);
    tallyglass::CheckPreviousExit();
    return rc;
}
