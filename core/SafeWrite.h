#pragma once

// Replacing a file's contents so that a reader sees either the old file or the whole new one.

#include <QByteArrayView>
#include <QString>

namespace tallyglass {

// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`. On
// any failure (a full disk, a size limit, no rights) the temporary file is removed, a file
// already at `path` keeps its bytes, and the system's reason is returned; an empty text on
// success.
QString replaceFileContents(const QString &path, QByteArrayView bytes);

} // namespace tallyglass
