// The settings file: read as the program reads its settings, change one value, write, read again. The input is the section, the
// key and the value (UTF-8) and then the file's bytes, separated by the first three zero bytes;
// with fewer, the whole input is the file and the program's own "WorkingDir" in "SETTINGS" gets
// a folder name. After the write either the file is untouched (a refused name or value) or the
// value reads back exactly as written and every line the write did not set keeps its bytes.

#include "FuzzCheck.h"
#include "IniFile.h"
#include "Settings.h"
#include "fetch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

using namespace tallyglass;

namespace {

struct Line
{
    QByteArray text;
    QByteArray end; // "\r\n", "\n", "\r", or empty for a last line without one

    friend bool operator==(const Line &, const Line &) = default;
};

// Lines as the settings file knows them: LF, CR LF and a lone CR each end a line.
std::vector<Line> splitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const qsizetype endSize = (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        lines.push_back({bytes.sliced(start, i - start), bytes.sliced(i, endSize)});
        i += endSize - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back({bytes.sliced(start), QByteArray()});
    return lines;
}

const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

QByteArray read(const QString &path)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every write is synced to disk; memory-backed storage keeps that cheap.
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                         : QDir::tempPath())
                             + QStringLiteral("/tallyglass-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QString section = QStringLiteral("SETTINGS");
    QString key = QStringLiteral("WorkingDir");
    QString value = QStringLiteral("/home/u/Documents/");
    QByteArray before = input;
    const QList<QByteArray> parts = input.split('\0');
    if (parts.size() >= 4) {
        section = QString::fromUtf8(parts[0]);
        key = QString::fromUtf8(parts[1]);
        value = QString::fromUtf8(parts[2]);
        before = input.sliced(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    }
    write(path, before);

    // The program's own reading of the file: whatever it holds, every value is one the
    // program can use (a refused value reads as the default).
    Settings settings(path, QStringLiteral("/home/u/"));
    settings.load();
    FUZZ_CHECK(settings.connections >= minConnections && settings.connections <= maxConnections);
    FUZZ_CHECK(settings.paceMs >= 0 && settings.paceMs <= maxPaceMs);
    FUZZ_CHECK(settings.subCategoryLevels >= 0 && settings.subCategoryLevels <= maxSubCategoryLevels);
    FUZZ_CHECK(settings.lastStep2Page == 0 || settings.lastStep2Page == 1);
    FUZZ_CHECK(settings.userAgent.isEmpty() || isUsableUserAgent(settings.userAgent));

    const IniFile ini(path);
    const QString error = ini.writeString(section, key, value);
    const QByteArray after = read(path);
    if (!error.isEmpty()) {
        FUZZ_CHECK(after == before); // refused: nothing changed
        return 0;
    }
    const QString missing = QStringLiteral("\x01missing");
    FUZZ_CHECK(ini.readString(section, key, missing) == value);

    // One byte order mark at the start is the file's own and stays.
    const bool hadBom = before.startsWith(bom);
    FUZZ_CHECK(after.startsWith(bom) == hadBom);
    const std::vector<Line> b = splitLines(hadBom ? before.sliced(3) : before);
    const std::vector<Line> a = splitLines(hadBom ? after.sliced(3) : after);

    // What differs must be one replaced line or a few inserted ones (the key, perhaps a blank
    // line and the section), plus a line end for a last line that had none.
    size_t head = 0;
    while (head < b.size() && head < a.size() && b[head] == a[head])
        ++head;
    size_t tail = 0;
    while (tail < b.size() - head && tail < a.size() - head
           && b[b.size() - 1 - tail] == a[a.size() - 1 - tail])
        ++tail;
    const size_t changedBefore = b.size() - head - tail;
    const size_t changedAfter = a.size() - head - tail;
    if (changedBefore == 1 && changedAfter == 1) {
        FUZZ_CHECK(a[head].end == b[head].end); // the key's line, rewritten
    } else if (changedBefore == 0) {
        // Inserted lines, or none when the key's line read as the value already.
        FUZZ_CHECK(changedAfter <= 3);
    } else {
        // The last line gained a line end so that new lines can follow it.
        FUZZ_CHECK(changedBefore == 1 && tail == 0 && head == b.size() - 1);
        FUZZ_CHECK(b[head].end.isEmpty() && a[head].text == b[head].text && !a[head].end.isEmpty());
        FUZZ_CHECK(changedAfter >= 2 && changedAfter <= 4);
    }
    return 0;
}
