#include "IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tallyglass;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString section = QStringLiteral("SETTINGS");
const QString key = QStringLiteral("WorkingDir");

} // namespace

TEST(IniFile, MissingFileOrKeyReadsDefaultAndEmptyValueReadsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    IniFile ini(path);
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(section, key, QStringLiteral("/def/")), QStringLiteral("/def/"));

    writeFile(path, "[SETTINGS]\nOther=1\n");
    EXPECT_EQ(ini.readString(section, key, QStringLiteral("/def/")), QStringLiteral("/def/"));
    writeFile(path, "[settings]\nworkingdir=\n");
    EXPECT_EQ(ini.readString(section, key, QStringLiteral("/def/")), QString());
    writeFile(path, "[Other]\nWorkingDir=/wrong/\n[SETTINGS]\n WorkingDir = /home/u/Docs/ \n");
    EXPECT_EQ(ini.readString(section, key, QStringLiteral("/def/")), QStringLiteral("/home/u/Docs/"));
}

TEST(IniFile, WritingCreatesFileAndSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    IniFile ini(path);
    EXPECT_EQ(ini.writeString(section, key, QStringLiteral("/tmp/a b/")), QString());
    EXPECT_EQ(readFile(path), QByteArray("[SETTINGS]\nWorkingDir=/tmp/a b/\n"));
    EXPECT_EQ(ini.readString(section, key, QString()), QStringLiteral("/tmp/a b/"));
}

TEST(IniFile, WritingKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    const QByteArray before = "; kept comment\r\n[Window]\r\nLeft=10\r\n\r\n[SETTINGS]\r\n"
                              "First=1\r\nWorkingDir=/old/\r\nLast=\xC3\xA9\r\n";
    writeFile(path, before);
    IniFile ini(path);
    EXPECT_EQ(ini.writeString(section, key, QStringLiteral("/new/")), QString());
    QByteArray expected = before;
    expected.replace("/old/", "/new/");
    EXPECT_EQ(readFile(path), expected);

    // A section without the key gets it after its last line; other sections stay put.
    writeFile(path, "[SETTINGS]\nFirst=1\n\n[Later]\nX=2\n");
    EXPECT_EQ(ini.writeString(section, key, QStringLiteral("/w/")), QString());
    EXPECT_EQ(readFile(path), QByteArray("[SETTINGS]\nFirst=1\nWorkingDir=/w/\n\n[Later]\nX=2\n"));
}

TEST(IniFile, UnwritableFileNamesPathAndReason)
{
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("missing-folder"));
    IniFile ini(sub + QStringLiteral("/tallyglass.ini"));
    const QString error = ini.writeString(section, key, QStringLiteral("/x/"));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to write to ") + sub)) << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("Unable to write to ").size() + sub.size() + 20);
}
