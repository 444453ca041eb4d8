// The record file functions: saving, loading and appending project files as whole files.

#include "RecordFile.h"

#include "RecordFormat.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>

namespace tallyglass {

using namespace recordformat;

// ---------------------------------------------------------------------------------------------
// Files

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

RecordResult aboutFile(const char *verb, const QString &path, const RecordResult &result)
{
    return {QStringLiteral("Cannot %1 %2: %3").arg(QLatin1StringView(verb), shownPath(path), result.error),
            result.offset};
}

} // namespace

RecordResult writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    const QString reason = replaceFileContents(path, bytes);
    return reason.isEmpty() ? RecordResult{} : aboutFile("save", path, {reason});
}

RecordResult saveRecordFile(const StringGrid &grid, const QString &path)
{
    QByteArray bytes;
    const RecordResult built = writeGrid(grid, bytes);
    if (!built.ok())
        return aboutFile("save", path, built);
    return writeFileAtomically(path, bytes);
}

namespace {

// Reads a whole file, refusing one larger than maxRecordFileBytes before reading it.
RecordResult readRecordFileBytes(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return aboutFile("read", path, {file.errorString()});
    const auto tooLarge = [&] {
        return aboutFile("read", path,
                         {QStringLiteral("the file is larger than the %1 MB a project file can take")
                              .arg(maxRecordFileBytes / (1024 * 1024))});
    };
    QByteArray data;
    if (!file.isSequential()) {
        const qint64 size = file.size();
        if (size > maxRecordFileBytes)
            return tooLarge();
        data.resize(qsizetype(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(data.data() + got, size - got);
            if (n < 0)
                return aboutFile("read", path, {file.errorString()});
            if (n == 0)
                break; // the file shrank while being read
            got += n;
        }
        data.resize(qsizetype(got));
    } else {
        // A pipe or device: read in pieces and stop at the limit.
        char piece[65536];
        for (;;) {
            const qint64 n = file.read(piece, sizeof piece);
            if (n < 0)
                return aboutFile("read", path, {file.errorString()});
            if (n == 0)
                break;
            if (data.size() + n > maxRecordFileBytes)
                return tooLarge();
            data.append(piece, qsizetype(n));
        }
    }
    bytes = std::move(data);
    return {};
}

} // namespace

RecordResult loadRecordFile(const QString &path, StringGrid &target)
{
    QByteArray bytes;
    RecordResult result = readRecordFileBytes(path, bytes);
    if (!result.ok())
        return result;
    result = readGrid(bytes, target);
    return result.ok() ? result : aboutFile("read", path, result);
}

RecordResult appendRecordFile(const QString &path, StringGrid &target, StringGrid &scratch)
{
    QByteArray bytes;
    RecordResult result = readRecordFileBytes(path, bytes);
    if (!result.ok())
        return result;
    result = appendGrid(bytes, target, scratch);
    return result.ok() ? result : aboutFile("read", path, result);
}

} // namespace tallyglass
