#include "ProgramValues.h"

#include "Host.h"

namespace tallyglass {

thread_local std::atomic<std::int32_t> abort{0};
QString nothingText = QStringLiteral("NA");
QString AmazonItemURL = QStringLiteral("/dp/");
QString AmazonReviewsURL = QStringLiteral("/product-reviews/");
QString tuid;

QString CurDir;
QString SoftIniFile;
QString SOFTVERSION;
QString WorkingDir;

QString HelpURL;
QString VersionURL;
QString DownloadURL;
QString ResourcesURL;
QString LoginURL;
QString FacebookURL;
QString FacebookShareURL;
QString TwitterShareURL;

void setMakerAddresses(const QString &host)
{
    // "https://" only when the setting names that scheme; a bare host gets "http://".
    QString base;
    if (host.startsWith(u"https://", Qt::CaseInsensitive) || host.startsWith(u"http://", Qt::CaseInsensitive))
        base = host;
    else if (!host.isEmpty())
        base = QStringLiteral("http://") + host;
    while (base.endsWith(u'/'))
        base.chop(1);
    auto at = [&base](const char *path) {
        return base.isEmpty() ? QString() : base + QString::fromLatin1(path);
    };
    HelpURL = at("/help.php");
    VersionURL = at("/software/getversion.php?s=tglass");
    DownloadURL = at("/updates.php");
    ResourcesURL = at("/resources.php");
    LoginURL = at("/members/login.php");
    FacebookURL = at("/software/facebook.php");
    FacebookShareURL = at("/software/share.php?site=facebook");
    TwitterShareURL = at("/software/share.php?site=twitter");
}

QString makeTuid(double fractionOfDay, QChar decimalSeparator)
{
    QString s = QString::number(fractionOfDay, 'g', 15);
    // 'g' turns scientific below 1e-4; the general format only below 1e-5.
    if (s.contains(u'e') && fractionOfDay >= 0.00001)
        s = QString::number(fractionOfDay, 'f', 19);
    if (!s.contains(u'e') && s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    s.replace(u'.', decimalSeparator);
    return s;
}

namespace {
// Each thread talks to its own host: the window's thread to the window, a page read on another
// thread to one that keeps its messages for the run.
thread_local Host *g_host = nullptr;
}

void setCurrentHost(Host *host)
{
    g_host = host;
}

Host *currentHost()
{
    return g_host;
}

} // namespace tallyglass
