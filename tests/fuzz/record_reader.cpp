// The record file reader on arbitrary bytes: a whole-file read, an append and a prefix read must
// never crash, hang or allocate beyond a small multiple of the input; a failed read leaves its
// grid untouched; a file read whole writes back to bytes that read as the same grid.

#include "FuzzCheck.h"
#include "RecordFile.h"

#include <QByteArray>

#include <cstdint>

using namespace tallyglass;

namespace {

QByteArray image(const StringGrid &g)
{
    QByteArray out;
    RecordWriter w(out);
    w.writeGridRecord(gridRecordOf(g));
    for (int r = 0; r < g.rowCount(); ++r)
        w.writeRow(g, r, r);
    return out;
}

StringGrid target()
{
    StringGrid g(13, 4);
    g.setCell(0, 1, QStringLiteral("<Z>http://www.amazon.com/dp/B000000001</Z>"));
    g.setCell(4, 2, QStringLiteral("title"));
    g.setCellColour(6, 0, rgb(255, 128, 64));
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray before = image(target());

    StringGrid grid = target();
    const RecordResult read = readGrid(bytes, grid);
    if (!read.ok()) {
        FUZZ_CHECK(image(grid) == before);
        FUZZ_CHECK(read.offset >= 0 && read.offset <= qint64(size));
    } else {
        // What was read writes back to a file that reads as the same grid.
        const QByteArray again = image(grid);
        StringGrid reread(1, 1);
        FUZZ_CHECK(readGrid(again, reread).ok());
        FUZZ_CHECK(image(reread) == again);
    }

    StringGrid appended = target();
    StringGrid scratch;
    const RecordResult append = appendGrid(bytes, appended, scratch);
    if (!append.ok())
        FUZZ_CHECK(image(appended) == before);

    StringGrid prefix = target();
    const PrefixRead p = readGridPrefix(bytes, prefix);
    FUZZ_CHECK(p.rows >= 0);
    if (p.rows == 0)
        FUZZ_CHECK(image(prefix) == before);
    else
        FUZZ_CHECK(prefix.rowCount() == p.rows);
    return 0;
}
