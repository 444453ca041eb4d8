/*
 * Finds the settings file, fills the public fields from its "SETTINGS" section and writes single
 * keys back. locate picks the file beside the executable, or in the user's configuration folder
 * when that folder cannot be written. keyName gives each key's name in the file, and isValid
 * checks a value's text. load resets every field to its default before reading, so a missing file
 * or key leaves the default in place. save turns one field into text and hands it to IniFile.
 */
#include "Settings.h"

#include "AnalysisRun.h"
#include "IniFile.h"
#include "fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tallyglass {

namespace {

// load and save both read and write keys only in this section.
const QString section = QStringLiteral("SETTINGS");

// Converts to native separators and appends one separator only when it is absent. On Linux
// "/opt/app" becomes "/opt/app/", and "/opt/app/" stays as it is.
QString withSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

Settings::Location Settings::locate(const QString &executablePath)
{
    const QFileInfo exe(executablePath);
    Location where;
    where.programFolder = withSeparator(exe.absolutePath());
    const QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension is dropped, and only when the dot is not the first character:
    // "tallyglass.exe" and "tallyglass" both give "tallyglass.ini", while ".hidden" gives
    // ".hidden.ini".
    const QString iniName = (dot > 0 ? name.first(dot) : name) + QStringLiteral(".ini");
    where.file = where.programFolder + iniName;
    where.workingDir = where.programFolder;
    // A settings file already beside the executable is used wherever it is.
    if (!QFileInfo::exists(where.file) && !QFileInfo(exe.absolutePath()).isWritable()) {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               + QStringLiteral("/tallyglass");
        // The folder is created here so that a later save can write the file into it.
        QDir().mkpath(config);
        where.file = QDir::toNativeSeparators(config + u'/' + iniName);
        where.workingDir = withSeparator(QDir::homePath());
    }
    return where;
}

// workingDir is copied from defaultWorkingDir before it is moved into m_defaultWorkingDir. This
// works because workingDir is declared before m_defaultWorkingDir; reordering the fields would
// copy a moved-from string.
Settings::Settings(QString file, QString defaultWorkingDir)
    : workingDir(defaultWorkingDir)
    , m_file(std::move(file))
    , m_defaultWorkingDir(std::move(defaultWorkingDir))
{
}

QString Settings::keyName(Key key)
{
    switch (key) {
    case Key::WorkingDir:
        return QStringLiteral("WorkingDir");
    case Key::UserAgent:
        return QStringLiteral("UserAgent");
    case Key::History:
        return QStringLiteral("History");
    case Key::SubCategoryLevels:
        return QStringLiteral("SubCategoryLevels");
    case Key::BrowserFallback:
        return QStringLiteral("BrowserFallback");
    case Key::LastSite:
        return QStringLiteral("LastSite");
    case Key::LastList:
        return QStringLiteral("LastList");
    case Key::LastCategory:
        return QStringLiteral("LastCategory");
    case Key::LastSubCategory:
        return QStringLiteral("LastSubCategory");
    case Key::LastStep2Page:
        return QStringLiteral("LastStep2Page");
    case Key::Connections:
        return QStringLiteral("Connections");
    case Key::Pace:
        return QStringLiteral("Pace");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return QString();
}

namespace {

// The text is trimmed before parsing, so " 4 " passes, while "4.5", "" or "x" fail toInt and are
// refused whatever the range.
bool isNumberIn(const QString &value, int lowest, int highest)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n >= lowest && n <= highest;
}

} // namespace

// History and BrowserFallback accept exactly "0" or "1" here, but load reads them as on for
// anything but "0".
bool Settings::isValid(Key key, const QString &value)
{
    switch (key) {
    case Key::WorkingDir:
        return true; // any folder; an empty one means the process's own
    case Key::UserAgent:
        return isUsableUserAgent(value);
    case Key::History:
    case Key::BrowserFallback:
        return value == u"0" || value == u"1";
    case Key::SubCategoryLevels:
        return isNumberIn(value, 0, maxSubCategoryLevels);
    case Key::LastStep2Page:
        return value == u"0" || value == u"1";
    case Key::Connections:
        return isNumberIn(value, minConnections, maxConnections);
    case Key::Pace:
        return isNumberIn(value, 0, maxPaceMs);
    case Key::LastSite:
    case Key::LastList:
    case Key::LastCategory:
    case Key::LastSubCategory:
        return true; // a text no longer offered is skipped when it is chosen again
    }
    return false;
}

void Settings::load()
{
    // Every field is reset first, so a second load after a key vanished from the file brings that
    // key back to its default, not to the value read earlier.
    workingDir = m_defaultWorkingDir;
    userAgent.clear();
    recordHistory = true;
    subCategoryLevels = 0;
    browserFallback = true;
    lastSite.clear();
    lastList.clear();
    lastCategory.clear();
    lastSubCategory.clear();
    lastStep2Page = 0;
    connections = defaultConnections;
    paceMs = 0;
    const IniFile ini(m_file);
    if (!ini.exists())
        return;
    workingDir = ini.readString(section, keyName(Key::WorkingDir), m_defaultWorkingDir);
    const QString agent = ini.readString(section, keyName(Key::UserAgent), QString());
    // The agent is trimmed only after it passed the check; a failing one reads as empty, which
    // means the built-in identity.
    userAgent = isValid(Key::UserAgent, agent) ? agent.trimmed() : QString();
    // Anything but "0" keeps the recording on: losing runs is worse than keeping them.
    recordHistory = ini.readString(section, keyName(Key::History), QStringLiteral("1")) != u"0";
    const QString levels = ini.readString(section, keyName(Key::SubCategoryLevels), QStringLiteral("0"));
    subCategoryLevels = isValid(Key::SubCategoryLevels, levels) ? levels.toInt() : 0;
    browserFallback = ini.readString(section, keyName(Key::BrowserFallback), QStringLiteral("1")) != u"0";
    lastSite = ini.readString(section, keyName(Key::LastSite), QString());
    lastList = ini.readString(section, keyName(Key::LastList), QString());
    lastCategory = ini.readString(section, keyName(Key::LastCategory), QString());
    lastSubCategory = ini.readString(section, keyName(Key::LastSubCategory), QString());
    const QString page = ini.readString(section, keyName(Key::LastStep2Page), QStringLiteral("0"));
    lastStep2Page = isValid(Key::LastStep2Page, page) ? page.toInt() : 0;
    const QString atOnce = ini.readString(section, keyName(Key::Connections), QString());
    // An empty, non-numeric or out-of-range entry falls back to defaultConnections, not to 0.
    connections = isValid(Key::Connections, atOnce) ? atOnce.toInt() : defaultConnections;
    const QString pace = ini.readString(section, keyName(Key::Pace), QString());
    paceMs = isValid(Key::Pace, pace) ? pace.toInt() : 0;
}

// Booleans are written as "1"/"0" and numbers in decimal, the same texts load and isValid accept.
QString Settings::save(Key key) const
{
    QString value;
    switch (key) {
    case Key::WorkingDir:
        value = workingDir;
        break;
    case Key::UserAgent:
        value = userAgent;
        break;
    case Key::History:
        value = recordHistory ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Key::SubCategoryLevels:
        value = QString::number(subCategoryLevels);
        break;
    case Key::BrowserFallback:
        value = browserFallback ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Key::LastSite:
        value = lastSite;
        break;
    case Key::LastList:
        value = lastList;
        break;
    case Key::LastCategory:
        value = lastCategory;
        break;
    case Key::LastSubCategory:
        value = lastSubCategory;
        break;
    case Key::LastStep2Page:
        value = QString::number(lastStep2Page);
        break;
    case Key::Connections:
        value = QString::number(connections);
        break;
    case Key::Pace:
        value = QString::number(paceMs);
        break;
    }
    // A new IniFile is made for each call, and its result text is returned unchanged: empty on
    // success.
    return IniFile(m_file).writeString(section, keyName(key), value);
}

} // namespace tallyglass
