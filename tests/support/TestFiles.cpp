/*
 * Reads test files whole into memory; empty bytes when opening fails, with data names resolved
 * under the build's test data folder.
 */
#include "TestFiles.h"

#include <QFile>

namespace testing_support {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray dataBytes(const char *name)
{
    return readFile(QStringLiteral(TALLYGLASS_TEST_DATA_DIR "/") + QString::fromLatin1(name));
}

QString dataFile(const char *name)
{
    return QString::fromUtf8(dataBytes(name));
}

} // namespace testing_support
