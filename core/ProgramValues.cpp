#include "ProgramValues.h"

#include "Host.h"

namespace tallyglass {

std::int32_t abort = 0;
QString nothingText = QStringLiteral("NA");
QString AmazonItemURL = QStringLiteral("/dp/");
QString AmazonReviewsURL = QStringLiteral("/product-reviews/");
QString tuid;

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
Host *g_host = nullptr;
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
