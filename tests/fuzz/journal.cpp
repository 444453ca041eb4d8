// The recovery journal's reader on arbitrary bytes, as a crash, a full disk or another program
// may leave them. The first two bytes choose a cut; the rest is the file. Whatever the bytes, the
// cut file reads as a prefix of the rows the whole file reads as: a torn last write costs at
// most the rows after the tear.

#include "FuzzCheck.h"
#include "RecoveryJournal.h"

#include <QByteArrayView>

#include <cstdint>

using namespace tallyglass;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView file(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype cut = qsizetype((data[0] | data[1] << 8) % (file.size() + 1));

    const RecoveryJournal::Contents whole = RecoveryJournal::parse(file);
    const RecoveryJournal::Contents part = RecoveryJournal::parse(file.first(cut));
    FUZZ_CHECK(part.rows.rowCount() <= whole.rows.rowCount());
    for (int r = 0; r < part.rows.rowCount(); ++r) {
        for (int c = 0; c < part.rows.colCount(); ++c)
            FUZZ_CHECK(part.rows.cell(c, r) == whole.rows.cell(c, r));
    }
    return 0;
}
