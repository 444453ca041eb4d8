// The maker's services: the version check, the about box and the links to the maker's pages.
// Without a maker host the check requests nothing and the link commands are not shown.

#include "MainFrm.h"

#include "AboutFrm.h"
#include "ProgramValues.h"
#include "VersionCheck.h"
#include "VersionFrm.h"
#include "fetch.h"

#include <QLocale>
#include <QTime>

namespace tallyglass {

void TMainForm::setAboutForm(TAboutForm *form)
{
    AboutForm = form;
}

void TMainForm::setVersionForm(TVersionForm *form)
{
    VersionForm = form;
}

void TMainForm::CheckVersion()
{
    if (VersionURL.isEmpty())
        return;
    // Whatever goes wrong here, the user meets at most the fetcher's own message.
    try {
        const double dayFraction = QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
        const QString address =
            versionRequestAddress(VersionURL, dayFraction, QLocale::system().decimalPoint().front());
        SOFTCHECKEDVERSION = checkedVersionText(MyDownload(DownloadMode::Normal, address));
        if (!isNewerVersion(SOFTCHECKEDVERSION, SOFTVERSION) || !VersionForm)
            return;
        if (m_host.execDialog(*VersionForm) == TVersionForm::LeaveForDownload)
            close(); // the normal close: the question about unsaved rows, the settings file
    } catch (...) {
    }
}

void TMainForm::AboutBtnClick()
{
    if (AboutForm)
        m_host.execDialog(*AboutForm);
}

void TMainForm::HelpVideos1Click()
{
    m_host.openUrl(HelpURL);
}

void TMainForm::MembersLogin1Click()
{
    m_host.openUrl(LoginURL);
}

void TMainForm::FacebookBtnClick()
{
    m_host.openUrl(FacebookURL);
}

void TMainForm::FacebookImageClick()
{
    m_host.openUrl(FacebookShareURL);
}

void TMainForm::TwitterImageClick()
{
    m_host.openUrl(TwitterShareURL);
}

void TMainForm::AdvOfficeImage1Click()
{
    m_host.openUrl(ResourcesURL);
}

} // namespace tallyglass
