// Response bodies into text. The input is a Content-Type header value up to the first line feed
// and then the body (the whole input is the body without a line feed). A body never grows by
// more than twice in decoding: most charsets give at most one UTF-16 unit per byte, and the
// compressing ones (SCSU, BOCU-1) at most one character, a surrogate pair, per byte.

#include "FuzzCheck.h"
#include "fetch.h"

#include <QByteArray>

#include <cstdint>

using namespace tallyglass;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QByteArray contentType = eol >= 0 ? input.first(eol) : QByteArray();
    const QByteArray body = eol >= 0 ? input.sliced(eol + 1) : input;
    const QString text = decodeBody(body, contentType);
    FUZZ_CHECK(text.size() <= 2 * body.size());
    return 0;
}
