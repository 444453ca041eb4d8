#pragma once

// Program-wide values shared by the window, the run, the extractor and the fetchers. The main
// window sets them once at creation; the defaults below are what every front starts with.

#include <QString>

#include <atomic>
#include <cstdint>

namespace tallyglass {

// The stop flag: 0 go on, 1 stop. Set to 1 by Abort and by a failed fallback download.
// (Inside the namespace so that it never meets the C library's abort().) Each thread has its
// own: the window's thread holds the one that Abort raises; a run that reads pages on several
// threads gives each its own, so that a page that stops its own reading stops no other page,
// and raises them all itself when the run is cancelled (hence atomic).
extern thread_local std::atomic<std::int32_t> abort;

extern QString nothingText;      // "NA", the missing-value text
extern QString AmazonItemURL;    // "/dp/"
extern QString AmazonReviewsURL; // "/product-reviews/"
extern QString tuid;             // instance tag used by the fallback download's agent name

extern QString CurDir;      // the executable's folder, with a trailing separator
extern QString SoftIniFile; // the settings file beside the executable
extern QString SOFTVERSION; // the version the executable carries, e.g. 2.0.1.0
extern QString WorkingDir;  // the folder last used for files, with a trailing separator

// The maker's addresses; all empty when the build names no maker host, which turns the
// version check and the maker's links off.
extern QString HelpURL;
extern QString VersionURL;
extern QString DownloadURL;
extern QString ResourcesURL;
extern QString LoginURL;
extern QString FacebookURL;
extern QString FacebookShareURL;
extern QString TwitterShareURL;

// Sets the maker's addresses from a host name ("" leaves them all empty). A host given with
// "https://" keeps that scheme; any other gets "http://".
void setMakerAddresses(const QString &host);

// The time of day as a fraction of a day, in general notation with at most 15 significant
// digits and the given decimal separator (0.5 at noon).
QString makeTuid(double fractionOfDay, QChar decimalSeparator);

} // namespace tallyglass
