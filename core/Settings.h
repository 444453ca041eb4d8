#pragma once

// The program's settings: where the settings file lives, every key the program reads or writes
// in it, each key's default and the check of its value. The window and the command line read
// this object, never the file; a key added here is named nowhere else.

#include "AnalysisRun.h"

#include <QString>

namespace tallyglass {

class Settings
{
public:
    // The keys, all in the file's "SETTINGS" section.
    enum class Key {
        WorkingDir, // the folder last used for files, with a trailing separator
        UserAgent,  // the identity of the first attempt of every page fetch; empty: built in
        History,    // "1" records every run in the run history, "0" records nothing
        SubCategoryLevels, // "0" to "3": how far a run goes into the sub-categories the pages name
        // "1" reads a page of today's layout once more in the browser engine when its
        // continuation leaves ranks without cards, "0" does not
        BrowserFallback,
        // The selection band as it was left, by the texts it showed; chosen again at the next
        // start as far as they are still offered.
        LastSite,
        LastList,
        LastCategory,
        LastSubCategory,
        LastStep2Page, // 0 quick select, 1 manual select
        Connections,   // "1" to "8": the most requests of a run in flight at once
        Pace,          // "0" to "60000": least milliseconds between two request starts to a host
    };

    // Where a program started from `executablePath` keeps its settings: the file named after
    // the executable with ".ini", beside it. Installed in a folder the user cannot write
    // (/usr/bin and the like), and with no settings file there already, the file goes to the
    // user's configuration folder ($XDG_CONFIG_HOME/tallyglass, created here) and files start
    // in the home folder. Folders end in the platform's separator.
    struct Location
    {
        QString programFolder; // the executable's folder
        QString file;          // the settings file
        QString workingDir;    // where files start before the settings say otherwise
    };
    static Location locate(const QString &executablePath);

    explicit Settings(QString file = QString(), QString defaultWorkingDir = QString());

    const QString &file() const { return m_file; }

    // Reads every key; a missing file or key keeps the default, a value that fails its check
    // reads as the default too.
    void load();
    // Writes one key with its present value and keeps every other line of the file. Returns an
    // empty text on success, else a sentence naming the file and what went wrong.
    QString save(Key key) const;

    QString workingDir;
    QString userAgent;
    bool recordHistory = true;
    int subCategoryLevels = 0;
    bool browserFallback = true;
    QString lastSite;
    QString lastList;
    QString lastCategory;
    QString lastSubCategory;
    int lastStep2Page = 0;
    int connections = defaultConnections;
    int paceMs = 0;

    // The key's name in the file.
    static QString keyName(Key key);
    // Whether `value` may stand for the key; a user agent that is not one line of printable
    // text could add headers to every request and is refused.
    static bool isValid(Key key, const QString &value);

private:
    QString m_file;
    QString m_defaultWorkingDir;
};

} // namespace tallyglass
