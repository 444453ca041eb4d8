#pragma once

// Files for the tests: whatever a file holds, and the files of tests/data.

#include <QByteArray>
#include <QString>

namespace testing_support {

// The bytes of the file at `path`; empty when it cannot be read.
QByteArray readFile(const QString &path);
// The bytes of tests/data/<name>; empty when it cannot be read.
QByteArray dataBytes(const char *name);
// The same, as UTF-8 text.
QString dataFile(const char *name);

} // namespace testing_support
