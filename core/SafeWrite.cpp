#include "SafeWrite.h"

#include <QSaveFile>

namespace tallyglass {

QString replaceFileContents(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only when commit() flushes it goes unnoticed by
    // commit(), which then renames a cut-off file over the good one. Unbuffered, a full disk or
    // a size limit shows as a short write here, and writing on gives the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written < bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace tallyglass
