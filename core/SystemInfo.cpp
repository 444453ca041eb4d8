/*
 * Reads a version stamp out of an executable by scanning its bytes for a marker, derives a title
 * from the executable's file name, and deletes an autostart entry named after a title. Each
 * function stands alone and signals failure only by an empty result or not at all.
 */
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tallyglass {

QByteArray versionMarker()
{
    QByteArray m("TALLYGLASS-FILE");
    m += "VERSION:";
    return m;
}

QString GetSoftwareVersion(const QString &path, const QString &format)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray marker = versionMarker();
    // Read in blocks, keeping an overlap so that a marker across two blocks is found.
    constexpr qint64 block = 1 << 20;
    // carry holds the last marker.size() + 32 bytes already read, so a marker cut by a block
    // boundary is found in the next round, together with the numbers after it.
    QByteArray carry;
    while (!f.atEnd()) {
        const QByteArray data = carry + f.read(block);
        const qsizetype at = data.indexOf(marker);
        if (at >= 0) {
            QByteArray tail = data.mid(at + marker.size(), 32);
            // A marker close to the end of the data read may have its numbers in the next bytes of
            // the file.
            if (tail.size() < 32 && !f.atEnd())
                tail += f.read(32);
            const qsizetype end = tail.indexOf('\0');
            // The numbers end at the first zero byte or at the end of the bytes read, and exactly
            // four dot-separated parts are required, as in 1.2.3.4.
            const QList<QByteArray> parts = tail.left(end < 0 ? tail.size() : end).split('.');
            if (parts.size() != 4)
                return {};
            QString out = format;
            for (const QByteArray &p : parts) {
                bool ok = false;
                const uint n = p.toUInt(&ok);
                // Each part must be an unsigned number of at most 0xFFFF; one bad part makes the
                // whole result empty.
                if (!ok || n > 0xFFFF)
                    return {};
                const qsizetype hole = out.indexOf(QStringLiteral("%d"));
                // When format has fewer than four %d, the numbers left over are dropped.
                if (hole < 0)
                    break;
                out.replace(hole, 2, QString::number(n));
            }
            return out;
        }
        carry = data.right(marker.size() + 32);
    }
    return {};
}

QString programTitle(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // Example: MyTool.bin gives Mytool; the first character keeps its case.
    if (name.size() > 1)
        name = name.first(1) + name.mid(1).toLower();
    return name;
}

void RunProgramOnStartup(const QString & /*commandLine*/, const QString &title, bool /*runOnce*/,
                         bool remove)
{
    // Only removal is done, and a title containing a slash is refused so that the file removed
    // lies inside the autostart folder.
    if (!remove || title.isEmpty() || title.contains(u'/'))
        return;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QFile::remove(config + QStringLiteral("/autostart/") + title + QStringLiteral(".desktop"));
}

} // namespace tallyglass
