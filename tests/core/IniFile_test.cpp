#include "IniFile.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace tallyglass;

using testing_support::readFile;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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

// A disk that fills up halfway through the write: the settings file keeps every byte it had.
TEST(IniFile, AWriteCutShortKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    const QByteArray old = "[SETTINGS]\nWorkingDir=/home/u/\nSite=1\n";
    writeFile(path, old);
    IniFile ini(path);
    QString error;
    {
        const testing_support::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        error = ini.writeString(section, key, QStringLiteral("/a/much/longer/folder/than/before/"));
    }
    EXPECT_EQ(error, QStringLiteral("Unable to write to %1: %2").arg(path, QString::fromLocal8Bit(strerror(EFBIG))));
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tallyglass.ini")});
}

// Each case writes one value into a file and reads it back. A refused write leaves the file's
// bytes as they were; an accepted one reads back exactly as written, and every line that the
// write did not set keeps its bytes and its own line end.
TEST(IniFile, WriteReadsBackAndKeepsOtherLines)
{
    const QByteArray settings = "[SETTINGS]\nWorkingDir=/old/\n";
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct Case
    {
        const char *name;
        QByteArray before;
        QString section;
        QString key;
        QString value;
        QByteArray after; // empty: refused, the file unchanged
    } cases[] = {
        // A folder may hold line breaks; written raw it would inject a section.
        {"line break in value", settings, section, key,
         QStringLiteral("/home/u/new\n[Evil]\nx=1/"), {}},
        {"carriage return in value", settings, section, key, QStringLiteral("/a\r/"), {}},
        // Blanks and one pair of matching quotes at the ends are not part of a value read, so
        // such values are written in quotes.
        {"blanks at the ends", settings, section, key, QStringLiteral(" /a b/\t"),
         "[SETTINGS]\nWorkingDir=\" /a b/\t\"\n"},
        {"value in double quotes", settings, section, key, QStringLiteral("\"/q/\""),
         "[SETTINGS]\nWorkingDir=\"\"/q/\"\"\n"},
        {"value in single quotes", settings, section, key, QStringLiteral("'/q/'"),
         "[SETTINGS]\nWorkingDir=\"'/q/'\"\n"},
        {"one quote only", settings, section, key, QStringLiteral("\"/q/"),
         "[SETTINGS]\nWorkingDir=\"/q/\n"},
        // Names that could never be read back.
        {"empty key", settings, section, QString(), QStringLiteral("v"), {}},
        {"key with =", settings, section, QStringLiteral("a=b"), QStringLiteral("v"), {}},
        {"key starting with ;", settings, section, QStringLiteral(";k"), QStringLiteral("v"), {}},
        {"key starting with #", settings, section, QStringLiteral("#k"), QStringLiteral("v"), {}},
        {"key starting with [", settings, section, QStringLiteral("[k"), QStringLiteral("v]"), {}},
        {"key with blank at end", settings, section, QStringLiteral("k "), QStringLiteral("v"), {}},
        {"key with line break", settings, section, QStringLiteral("k\nx"), QStringLiteral("v"), {}},
        {"empty section", settings, QString(), key, QStringLiteral("v"), {}},
        {"section with blank", settings, QStringLiteral(" S"), key, QStringLiteral("v"), {}},
        // Lines written by hand in an 8-bit encoding stay byte for byte.
        {"latin-1 in other lines", "; caf\xE9\n[Names]\nName=Jos\xE9\n" + settings, section, key,
         QStringLiteral("/new/"), "; caf\xE9\n[Names]\nName=Jos\xE9\n[SETTINGS]\nWorkingDir=/new/\n"},
        // Only the first byte order mark is the file's; a second one is part of the first line,
        // which is then no section header.
        {"byte order mark", bom + settings, section, key, QStringLiteral("/new/"),
         bom + "[SETTINGS]\nWorkingDir=/new/\n"},
        {"second byte order mark", bom + bom + settings, section, key, QStringLiteral("/new/"),
         bom + bom + settings + "\n[SETTINGS]\nWorkingDir=/new/\n"},
        // A lone CR ends a line; new lines after it must not turn it into a CR LF.
        {"lone CR at the end, same section", "[SETTINGS]\nFirst=1\r", section, key,
         QStringLiteral("/new/"), "[SETTINGS]\nFirst=1\rWorkingDir=/new/\n"},
        {"lone CR at the end, new section", "[Other]\nFirst=1\r", section, key,
         QStringLiteral("/new/"), "[Other]\nFirst=1\r[SETTINGS]\nWorkingDir=/new/\n"},
        {"no line end at the end", "[SETTINGS]\r\nFirst=1", section, key, QStringLiteral("/new/"),
         "[SETTINGS]\r\nFirst=1\r\nWorkingDir=/new/\r\n"},
        // A line that already reads as the value is left alone.
        {"same value", "[SETTINGS]\n workingdir = \"/old/\" \n", section, key,
         QStringLiteral("/old/"), "[SETTINGS]\n workingdir = \"/old/\" \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
        writeFile(path, c.before);
        const IniFile ini(path);
        const QString error = ini.writeString(c.section, c.key, c.value);
        if (c.after.isEmpty()) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to write to ") + path)) << error.toStdString();
            EXPECT_EQ(readFile(path), c.before);
            continue;
        }
        EXPECT_EQ(error, QString());
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("default")), c.value);
    }
}

TEST(IniFile, ValuesThatAreNotUtf8ReadAsLatin1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    writeFile(path, "[Names]\nName=Jos\xE9\nCity=K\xC3\xB6ln\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("Name"), QString()),
              QStringLiteral("Jos\u00E9"));
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("City"), QString()),
              QStringLiteral("K\u00F6ln"));
}
