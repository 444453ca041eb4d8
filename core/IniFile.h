#pragma once

// A small INI settings file: "[section]" lines and "key=value" lines. Reading finds a key in
// a section (names ignore ASCII letter case, as the platform's profile functions do); writing
// changes that one line and keeps every other line byte for byte, with its own line end, in
// whatever encoding it was written. A line ends at LF, CR LF or a lone CR. Text the program
// writes is UTF-8; a name or value that is not valid UTF-8 reads as Latin-1. The file is written
// through a temporary file and a rename, so a crash never leaves half a file behind.

#include <QString>

namespace tallyglass {

class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    bool exists() const;

    // The value of `key` in `section`; `defaultValue` when the file, the section or the key is
    // missing. A key present with an empty value reads as the empty text. Blanks around a value
    // and one pair of matching quotes around it are not part of it.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;

    // Sets `key` in `section`, creating the file, the section or the key as needed, so that
    // readString gives `value` back exactly. Names the file cannot hold (empty, blanks at the
    // ends, a line break; for keys also "=" or a first ";", "#" or "[") and values with a line
    // break are refused and the file is left as it was. Returns an empty text on success, else
    // a sentence naming the file and what went wrong.
    QString writeString(const QString &section, const QString &key, const QString &value) const;

private:
    QString m_path;
};

} // namespace tallyglass
