/*
 * Builds the cache-busting version request address, keeps the service's answer in its stored form,
 * and compares dotted versions by reading each as one whole number.
 */
#include "VersionCheck.h"

#include "ProgramValues.h"
#include "header.h"

#include <limits>

namespace tallyglass {

QString SOFTCHECKEDVERSION;

QString versionRequestAddress(const QString &versionUrl, double fractionOfDay,
                              QChar decimalSeparator)
{
    QString tag = makeTuid(fractionOfDay, decimalSeparator);
    tag.remove(u'.');
    return versionUrl + u'&' + tag;
}

QString checkedVersionText(const QString &answer)
{
    return trimBlanks(answer).left(7).toString();
}

std::optional<qint64> versionNumber(const QString &version)
{
    QString digits = version;
    digits.remove(u'.');
    qsizetype i = 0;
    // Only spaces are skipped here; a tab or a trailing blank later fails the digit test.
    while (i < digits.size() && digits[i] == u' ')
        ++i;
    if (i == digits.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c - u'0';
        // Stops before value * 10 + d passes the qint64 maximum: 922337203685477580 with d = 8
        // gives nothing, with d = 7 it gives the maximum.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

bool isNewerVersion(const QString &checked, const QString &installed)
{
    const std::optional<qint64> available = versionNumber(checked);
    // An unreadable answer means no newer version, whatever is installed.
    if (!available)
        return false;
    const std::optional<qint64> current = versionNumber(installed);
    return current && *available > *current;
}

} // namespace tallyglass
