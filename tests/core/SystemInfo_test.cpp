/*
 * Checks GetSoftwareVersion, which finds the version text after versionMarker() in a file and lays
 * out its numbers by a format. It also checks RunProgramOnStartup, whose removal of an autostart
 * entry under XDG_CONFIG_HOME must leave other entries alone, and programTitle.
 */
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tallyglass;

namespace {

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    // Writes the bytes into a file named in dir and returns its path.
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(GetSoftwareVersion, ReadsTheVersionTheFileCarries)
{
    QTemporaryDir dir;
    const QByteArray marker = versionMarker();
    // The marker comes after 3,000,000 filler bytes, so the search has to look past the start of
    // the file. The version text ends at the NUL.
    const QString good = writeFile(dir, "good", QByteArray(3000000, 'x') + marker + "2.0.1.0" + '\0' + "tail");
    EXPECT_EQ(GetSoftwareVersion(good, QStringLiteral("%d.%d.%d.%d")), QStringLiteral("2.0.1.0"));
    // The format takes as many numbers as it has %d, so two of them give "v2-0".
    EXPECT_EQ(GetSoftwareVersion(good, QStringLiteral("v%d-%d")), QStringLiteral("v2-0"));

    const QString none = writeFile(dir, "none", QByteArray(100, 'x'));
    EXPECT_EQ(GetSoftwareVersion(none, QStringLiteral("%d.%d.%d.%d")), QString());
    // One part that is not a number makes the whole result empty.
    const QString bad = writeFile(dir, "bad", marker + "2.0.x.0" + '\0');
    EXPECT_EQ(GetSoftwareVersion(bad, QStringLiteral("%d.%d.%d.%d")), QString());
    EXPECT_EQ(GetSoftwareVersion(dir.filePath(QStringLiteral("absent")), QStringLiteral("%d")), QString());
}

TEST(RunProgramOnStartup, RemovesOnlyTheProgramsAutostartEntry)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("autostart"));
    const QString mine = writeFile(dir, "autostart/Tallyglass.desktop", "[Desktop Entry]\n");
    const QString other = writeFile(dir, "autostart/other.desktop", "[Desktop Entry]\n");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    RunProgramOnStartup(QStringLiteral("/opt/x/Tallyglass"), QStringLiteral("Tallyglass"), false, true);
    // A name holding "../" must not reach other.desktop, and removing the same entry a second time
    // must not fail.
    RunProgramOnStartup(QStringLiteral("/opt/x/Tallyglass"), QStringLiteral("../other"), false, true);
    RunProgramOnStartup(QStringLiteral("/opt/x/Tallyglass"), QStringLiteral("Tallyglass"), false, true);
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_FALSE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(other));
    // programTitle drops the folder and every suffix. "TallyGlass" comes back as "Tallyglass",
    // while an all-lowercase name stays as it is.
    EXPECT_EQ(programTitle(QStringLiteral("/opt/x/TallyGlass.bin.exe")), QStringLiteral("Tallyglass"));
    EXPECT_EQ(programTitle(QStringLiteral("/opt/x/tallyglass")), QStringLiteral("tallyglass"));
}
