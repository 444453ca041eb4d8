#pragma once

// What a read or a write of a file came to; shared by the record files, the exports and the
// other file formats, which need not know the record format for it.

#include <QString>

namespace tallyglass {

// An empty error means success.
struct RecordResult
{
    QString error;       // one sentence naming the problem; empty on success
    qint64 offset = -1;  // the byte where the bytes stopped making sense, -1 when not about a byte
    bool ok() const { return error.isEmpty(); }
};

} // namespace tallyglass
