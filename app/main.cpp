#include "AboutFrm.h"
#include "BringToFront.h"
#include "CatFrm.h"
#include "CheckPrevious.h"
#include "MainFrm.h"
#include "ProgramFont.h"
#include "VersionFrm.h"
#ifdef TALLYGLASS_STARTUP_PROBE
#include "StartupProbe.h"
#endif

#include <QApplication>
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

    // The category browser's engine shares the windows' graphics contexts; this must be said
    // before the application object exists, although the engine itself starts much later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyglass"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3.%4")
                                            .arg(TALLYGLASS_VERSION_MAJOR)
                                            .arg(TALLYGLASS_VERSION_MINOR)
                                            .arg(TALLYGLASS_VERSION_PATCH)
                                            .arg(TALLYGLASS_VERSION_TWEAK));

    QApplication::setDesktopFileName(QStringLiteral("org.tallyglass.Tallyglass"));
    QApplication::setFont(tallyglass::programFont());

    tallyglass::TMainForm MainForm;
    tallyglass::setCurrentHost(&MainForm.host());
    tallyglass::TAboutForm AboutForm(&MainForm);
    MainForm.setAboutForm(&AboutForm);
    tallyglass::TVersionForm VersionForm(&MainForm);
    MainForm.setVersionForm(&VersionForm);

    tallyglass::TCatForm CatForm(&MainForm);
    MainForm.setCatForm(&CatForm);
    MainForm.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, MainForm.size(),
                                             MainForm.screen()->availableGeometry()));
    // Later starts of this executable reach the main window through this listener.
    std::unique_ptr<QObject> raiseListener =
        tallyglass::StartRaiseListener([&MainForm] { return tallyglass::BringToFront(MainForm); });
    MainForm.show();
#ifdef TALLYGLASS_STARTUP_PROBE
    tallyglass::startupProbe(MainForm, CatForm);
#endif
    const int rc = QApplication::exec();
    raiseListener.reset();
    tallyglass::setCurrentHost(nullptr);
    tallyglass::CheckPreviousExit();
    return rc;
}
