#pragma once

// A small INI settings file: "[section]" lines and "key=value" lines. Reading finds a key in
// a section (names ignore ASCII letter case, as the platform's profile functions do); writing
// changes that one line and keeps every other section, key, comment and the line order. The
// file is written as UTF-8 through a temporary file and a rename, so a crash never leaves half
// a file behind.

#include <QString>
#include <QStringList>

namespace tallyglass {

class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    bool exists() const;

    // The value of `key` in `section`; `defaultValue` when the file, the section or the key is
    // missing. A key present with an empty value reads as the empty text.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;

    // Sets `key` in `section`, creating the file, the section or the key as needed. Returns an
    // empty text on success, else a sentence naming the file and what went wrong.
    QString writeString(const QString &section, const QString &key, const QString &value) const;

private:
    QStringList readLines(bool *ok = nullptr, QString *error = nullptr, bool *crlf = nullptr) const;

    QString m_path;
};

} // namespace tallyglass
