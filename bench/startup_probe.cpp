#include "StartupProbe.h"

#include "CatFrm.h"
#include "MainFrm.h"
#include "ShownReport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace tallyglass {

void startupProbe(TMainForm &mainForm, TCatForm &catForm)
{
    const bool openBrowser = QCoreApplication::arguments().contains(QStringLiteral("--open-browser"));
    startup_bench::reportWhenShown(mainForm, [&catForm, openBrowser] {
        if (openBrowser) {
            // What the first press of "Categories" costs before the first page can load: the
            // engine's start and the loading page.
            QElapsedTimer t;
            t.start();
            WebLoadHTML(catForm.ensureBrowser(), loadingPageHtml());
            std::printf("browser %lld\n", static_cast<long long>(t.nsecsElapsed()));
            std::fflush(stdout);
        }
        QCoreApplication::quit();
    });
}

} // namespace tallyglass
