#pragma once

// Program-wide values shared by the window, the run, the extractor and the fetchers. The main
// window sets them once at creation; the defaults below are what every front starts with.

#include <QString>

#include <cstdint>

namespace tallyglass {

// The shared stop flag: 0 go on, 1 stop. Set to 1 by Abort and by a failed fallback download.
// (Inside the namespace so that it never meets the C library's abort().)
extern std::int32_t abort;

extern QString nothingText;      // "NA", the missing-value text
extern QString AmazonItemURL;    // "/dp/"
extern QString AmazonReviewsURL; // "/product-reviews/"
extern QString tuid;             // instance tag used by the fallback download's agent name

// The time of day as a fraction of a day, in general notation with at most 15 significant
// digits and the given decimal separator (0.5 at noon).
QString makeTuid(double fractionOfDay, QChar decimalSeparator);

} // namespace tallyglass
