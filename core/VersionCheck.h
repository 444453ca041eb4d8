#pragma once

// The pieces of the version check that need no window: the request address, the answer as it
// is kept, and the comparison. The main window fetches, compares and shows the new-version
// window; only while the build names a maker host.

#include <QString>

#include <optional>

namespace tallyglass {

// The version text the service answered at the last check (trimmed, at most 7 characters);
// empty until the first check.
extern QString SOFTCHECKEDVERSION;

// `versionUrl`, "&", then the time of day as the fraction of a day in general notation with
// every "." removed: a bare query item that keeps proxies and caches from answering an old copy.
// The user's decimal separator stays when it is not a point (0,5 at noon).
QString versionRequestAddress(const QString &versionUrl, double fractionOfDay,
                              QChar decimalSeparator);

// The service's answer as it is kept: blanks and control characters trimmed from both ends,
// then cut to its first 7 characters.
QString checkedVersionText(const QString &answer);

// A dotted version read as one whole number with the dots dropped ("2.0.1.0" gives 2010):
// leading blanks allowed, then digits only. Nothing when that does not read (empty, a letter,
// a sign, too large).
std::optional<qint64> versionNumber(const QString &version);

// True when both read as numbers and the checked one is the greater. The numbers are compared
// whole, not part by part, so "2.1" (21) counts as older than "2.0.1.0" (2010).
bool isNewerVersion(const QString &checked, const QString &installed);

} // namespace tallyglass
