/*
 * Checks how Settings reads its INI file into public fields, writes back one named key at a time,
 * finds where the file lives, and checks values key by key. A Settings is built from a file path
 * and, optionally, a default working folder. load() takes each value from the [SETTINGS] section
 * that passes the key's check; a missing or refused value gives the default, even for fields the
 * caller changed before loading. save(key) returns an empty string on success and an error message
 * otherwise, and it writes only that key's line.
 */
#include "Settings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tallyglass;

using testing_support::readFile;

namespace {

// Replaces any earlier content of path. ASSERT_TRUE returns only from this void helper, so a
// failed open skips the write while the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each file's content read into the three values; whatever is missing or refused keeps its
// default.
TEST(Settings, LoadReadsEveryKeyWithItsDefaultAndCheck)
{
    // One row per file content. The last field defaults to true, so only the row that turns the
    // fallback off names it, and the other six expect it on.
    const struct Case
    {
        const char *name;
        QByteArray content; // empty: no file
        QString workingDir;
        QString userAgent;
        bool history;
        bool browserFallback = true;
    } cases[] = {
        {"no file", {}, QStringLiteral("/def/"), {}, true},
        {"other keys only", "[SETTINGS]\nOther=1\n", QStringLiteral("/def/"), {}, true},
        {"every key", "[SETTINGS]\nWorkingDir=/data/\nUserAgent= Tg/3 (X11) \nHistory=0\n",
         QStringLiteral("/data/"), QStringLiteral("Tg/3 (X11)"), false},
        {"empty folder stays empty", "[SETTINGS]\nWorkingDir=\n", QString(), {}, true},
        {"control character in the agent", "[SETTINGS]\nUserAgent=Tg\x01X\n",
         QStringLiteral("/def/"), {}, true},
        {"history anything but 0 records", "[SETTINGS]\nHistory=no\n", QStringLiteral("/def/"), {},
         true},
        {"browser fallback off", "[SETTINGS]\nBrowserFallback=0\n", QStringLiteral("/def/"), {}, true, false},
    };
    // Each case gets its own temporary folder, so no file from one case is seen by the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
        // Empty content means the file is never created, which is how the "no file" row tests load
        // on a missing path.
        if (!c.content.isEmpty())
            writeFile(path, c.content);
        // The second argument is the default working folder; every row except the empty WorkingDir
        // one expects "/def/" back.
        Settings settings(path, QStringLiteral("/def/"));
        // These fields are changed before load, so each expectation shows that load put back its
        // value or its default instead of keeping what was there.
        settings.userAgent = QStringLiteral("left over");
        settings.recordHistory = false;
        settings.browserFallback = false;
        settings.load();
        // An empty WorkingDir value stays empty, while a missing key gives "/def/". In the "every
        // key" row the agent " Tg/3 (X11) " comes back without its outer spaces.
        EXPECT_EQ(settings.workingDir, c.workingDir);
        EXPECT_EQ(settings.userAgent, c.userAgent);
        // History reads false only for the text 0. "no" is not a valid value, so the default true
        // stays.
        EXPECT_EQ(settings.recordHistory, c.history);
        EXPECT_EQ(settings.browserFallback, c.browserFallback);
    }
}

// A save writes the one key it names and nothing else; the other lines keep their bytes.
TEST(Settings, SaveWritesOneKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    Settings settings(path, QStringLiteral("/def/"));
    // load on a missing file leaves workingDir at "/def/", and saving that key then creates the
    // file holding just the section header and that one line.
    settings.load();
    EXPECT_EQ(settings.save(Settings::Key::WorkingDir), QString());
    EXPECT_EQ(readFile(path), QByteArray("[SETTINGS]\nWorkingDir=/def/\n"));

    // This file has another section before [SETTINGS] and a key Settings does not use. The
    // expected bytes keep both in place and append the new History line at the end of the section.
    writeFile(path, "[Window]\nLeft=3\n[SETTINGS]\nWorkingDir=/old/\nKeep=yes\n");
    settings.load();
    settings.recordHistory = false;
    // workingDir is changed but not saved, so the file still holds /old/.
    settings.workingDir = QStringLiteral("/not/saved/");
    EXPECT_EQ(settings.save(Settings::Key::History), QString());
    EXPECT_EQ(readFile(path), QByteArray("[Window]\nLeft=3\n[SETTINGS]\nWorkingDir=/old/\nKeep=yes\nHistory=0\n"));

    // This Settings has no default folder and is const, so save can be called on a const object.
    // Its file sits in a folder that does not exist; the folder is not created, and the message
    // begins "Unable to write to ".
    const Settings nowhere(dir.filePath(QStringLiteral("missing/tallyglass.ini")));
    EXPECT_TRUE(nowhere.save(Settings::Key::History).startsWith(QStringLiteral("Unable to write to ")));
}

// The selection band's last choices go and come back by their texts; a page number the window
// has no page for reads as the first page.
TEST(Settings, LastChoicesRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    Settings settings(path);
    settings.lastSite = QStringLiteral("amazon.co.uk");
    settings.lastCategory = QStringLiteral("Home & Garden");
    // 1 is a page the window has; the 7 written further down is not.
    settings.lastStep2Page = 1;
    // Each key is saved in turn, and each call must return an empty error string.
    for (Settings::Key key : {Settings::Key::LastSite, Settings::Key::LastCategory, Settings::Key::LastStep2Page})
        EXPECT_EQ(settings.save(key), QString());
    // A second object reads the file fresh, so the values come from disk and not from memory.
    Settings back(path);
    back.load();
    EXPECT_EQ(back.lastSite, QStringLiteral("amazon.co.uk"));
    // lastList was never saved, so it reads as empty.
    EXPECT_EQ(back.lastList, QString());
    EXPECT_EQ(back.lastCategory, QStringLiteral("Home & Garden"));
    EXPECT_EQ(back.lastStep2Page, 1);
    // This rewrite drops the saved site and category too. The page number 7 has no page, so it
    // reads as 0, the first page.
    writeFile(path, "[SETTINGS]\nLastStep2Page=7\n");
    back.load();
    EXPECT_EQ(back.lastStep2Page, 0);
}

// Beside a writable executable the file is named after it; where the folder cannot be written
// the configuration folder holds it, unless a file beside the executable is there already.
TEST(Settings, LocationFollowsTheExecutable)
{
    QTemporaryDir dir;
    // programFolder and workingDir both end with a separator.
    const QString folder = dir.path() + QDir::separator();
    // The temporary folder can be written, so the INI file sits beside the executable path and
    // takes its name with the suffix replaced: tallyglass.bin gives tallyglass.ini.
    const Settings::Location portable = Settings::locate(dir.filePath(QStringLiteral("tallyglass.bin")));
    EXPECT_EQ(portable.programFolder, folder);
    EXPECT_EQ(portable.file, folder + QStringLiteral("tallyglass.ini"));
    EXPECT_EQ(portable.workingDir, folder);

    // XDG_CONFIG_HOME is saved here and put back after locate, so the redirect to the temporary
    // config folder does not reach later tests.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = dir.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // A folder that is not there cannot be written by anyone, root included.
    const Settings::Location installed = Settings::locate(dir.filePath(QStringLiteral("usr/bin/tallyglass")));
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(installed.programFolder, dir.filePath(QStringLiteral("usr/bin")) + QDir::separator());
    // The file goes into a tallyglass subfolder of XDG_CONFIG_HOME, and locate creates that
    // subfolder, as the next check shows.
    EXPECT_EQ(installed.file, config + QStringLiteral("/tallyglass/tallyglass.ini"));
    EXPECT_TRUE(QFileInfo(config + QStringLiteral("/tallyglass")).isDir());
    // In the installed case the working folder is the user's home folder, again ending with a
    // separator.
    EXPECT_EQ(installed.workingDir, QDir::homePath() + QDir::separator());
}

// keyName gives each Key's INI name. isValid refuses an agent that holds a line break or is only
// blank, accepts "0" for the yes/no keys, and accepts only whole numbers 0 to 3 for
// SubCategoryLevels.
TEST(Settings, KeysAndChecks)
{
    EXPECT_EQ(Settings::keyName(Settings::Key::WorkingDir), QStringLiteral("WorkingDir"));
    EXPECT_EQ(Settings::keyName(Settings::Key::UserAgent), QStringLiteral("UserAgent"));
    EXPECT_EQ(Settings::keyName(Settings::Key::History), QStringLiteral("History"));
    EXPECT_TRUE(Settings::isValid(Settings::Key::UserAgent, QStringLiteral("Mozilla/5.0 (X11)")));
    EXPECT_FALSE(Settings::isValid(Settings::Key::UserAgent, QStringLiteral("a\nX-Evil: 1")));
    EXPECT_FALSE(Settings::isValid(Settings::Key::UserAgent, QStringLiteral("  ")));
    EXPECT_TRUE(Settings::isValid(Settings::Key::History, QStringLiteral("0")));
    EXPECT_FALSE(Settings::isValid(Settings::Key::History, QStringLiteral("yes")));
    EXPECT_EQ(Settings::keyName(Settings::Key::BrowserFallback), QStringLiteral("BrowserFallback"));
    EXPECT_TRUE(Settings::isValid(Settings::Key::BrowserFallback, QStringLiteral("0")));
    EXPECT_EQ(Settings::keyName(Settings::Key::SubCategoryLevels), QStringLiteral("SubCategoryLevels"));
    // 0 and 3 are the ends of the accepted range. 4, -1, words and empty text all fail.
    for (const char *good : {"0", "3"})
        EXPECT_TRUE(Settings::isValid(Settings::Key::SubCategoryLevels, QString::fromLatin1(good)));
    for (const char *bad : {"4", "-1", "two", ""})
        EXPECT_FALSE(Settings::isValid(Settings::Key::SubCategoryLevels, QString::fromLatin1(bad)));
}

// The sub-category levels round-trip; a value out of range reads as 0.
TEST(Settings, SubCategoryLevels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    Settings settings(path);
    // On a missing file the levels default to 0.
    settings.load();
    EXPECT_EQ(settings.subCategoryLevels, 0);
    settings.subCategoryLevels = 2;
    EXPECT_EQ(settings.save(Settings::Key::SubCategoryLevels), QString());
    // The file holds only the key that was saved.
    EXPECT_EQ(readFile(path), QByteArray("[SETTINGS]\nSubCategoryLevels=2\n"));
    Settings again(path);
    again.load();
    EXPECT_EQ(again.subCategoryLevels, 2);
    // 9 is above 3, so load falls back to 0 instead of clamping to 3.
    writeFile(path, "[SETTINGS]\nSubCategoryLevels=9\n");
    again.load();
    EXPECT_EQ(again.subCategoryLevels, 0);
}

// How many requests a run keeps in flight and how far apart it starts them: each round-trips;
// a value out of range or not a number reads as the default (2 connections, no pace).
TEST(Settings, ConnectionsAndPace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tallyglass.ini"));
    Settings settings(path);
    settings.load();
    // The defaults are 2 connections and no pace.
    EXPECT_EQ(settings.connections, 2);
    EXPECT_EQ(settings.paceMs, 0);
    settings.connections = 6;
    settings.paceMs = 250;
    EXPECT_EQ(settings.save(Settings::Key::Connections), QString());
    EXPECT_EQ(settings.save(Settings::Key::Pace), QString());
    // Key::Pace is written as "Pace" in the file, while the field is paceMs.
    EXPECT_EQ(readFile(path), QByteArray("[SETTINGS]\nConnections=6\nPace=250\n"));
    Settings again(path);
    again.load();
    EXPECT_EQ(again.connections, 6);
    EXPECT_EQ(again.paceMs, 250);

    // The accepted values are 1 to 8 connections and 0 to 60000 ms. Zero or negative values,
    // values past the ends, words and empty text all give the defaults 2 and 0.
    const struct
    {
        const char *file;
        int connections;
        int paceMs;
    } cases[] = {
        {"[SETTINGS]\nConnections=1\nPace=60000\n", 1, 60000},
        {"[SETTINGS]\nConnections=8\nPace=0\n", 8, 0},
        {"[SETTINGS]\nConnections=0\nPace=-5\n", 2, 0},
        {"[SETTINGS]\nConnections=9\nPace=60001\n", 2, 0},
        {"[SETTINGS]\nConnections=four\nPace=fast\n", 2, 0},
        {"[SETTINGS]\nConnections=\nPace=\n", 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Every case overwrites the same file and reuses again. The row after (8, 0) expects (2,
        // 0), which shows that each load resets both fields instead of keeping the last case's
        // values.
        writeFile(path, c.file);
        again.load();
        EXPECT_EQ(again.connections, c.connections);
        EXPECT_EQ(again.paceMs, c.paceMs);
    }
}
