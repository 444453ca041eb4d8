#include "IniFile.h"

#include "header.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tallyglass {

namespace {

// The section name of a "[name]" line, or a null text for any other line.
QString sectionOf(const QString &line)
{
    const QStringView t = trimBlanks(line);
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return {};
    return trimBlanks(t.sliced(1, t.size() - 2)).toString();
}

bool sameName(QStringView a, QStringView b)
{
    return asciiLower(trimBlanks(a)) == asciiLower(trimBlanks(b));
}

// The key of a "key=value" line (not a comment), or a null text.
QString keyOf(const QString &line)
{
    const QStringView t = trimBlanks(line);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return {};
    return trimBlanks(t.first(eq)).toString();
}

QString valueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    QStringView v = trimBlanks(QStringView(line).sliced(eq + 1));
    // A value in matching quotes reads without them, as the profile functions do.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"'))
                          || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

} // namespace

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QStringList IniFile::readLines(bool *ok, QString *error, bool *crlf) const
{
    QFile f(m_path);
    if (!f.exists()) {
        if (ok)
            *ok = true;
        return {};
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        if (error)
            *error = f.errorString();
        return {};
    }
    if (ok)
        *ok = true;
    const QByteArray bytes = f.readAll();
    if (crlf)
        *crlf = bytes.contains("\r\n");
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break
    return lines;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const QStringList lines = readLines();
    bool inSection = false;
    for (const QString &line : lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            inSection = sameName(s, section);
            continue;
        }
        if (!inSection)
            continue;
        const QString k = keyOf(line);
        if (!k.isNull() && sameName(k, key))
            return valueOf(line);
    }
    return defaultValue;
}

QString IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    bool ok = true;
    QString readError;
    bool crlf = false;
    QStringList lines = readLines(&ok, &readError, &crlf);
    if (!ok)
        return QStringLiteral("Unable to write to %1: %2").arg(m_path, readError);

    const QString newLine = key + u'=' + value;
    qsizetype sectionStart = -1; // index of the section's header line
    qsizetype sectionEnd = -1;   // index after its last non-blank line
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull()) {
            if (sectionStart >= 0)
                break; // past our section
            if (sameName(s, section)) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (!trimBlanks(lines[i]).isEmpty())
            sectionEnd = i + 1;
        const QString k = keyOf(lines[i]);
        if (!k.isNull() && sameName(k, key)) {
            lines[i] = newLine;
            replaced = true;
        }
    }
    if (!replaced) {
        if (sectionStart >= 0) {
            lines.insert(sectionEnd, newLine);
        } else {
            if (!lines.isEmpty() && !trimBlanks(lines.last()).isEmpty())
                lines.append(QString());
            lines.append(u'[' + section + u']');
            lines.append(newLine);
        }
    }

    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("Unable to write to %1: %2").arg(m_path, f.errorString());
    // Keep the line ends the file had; a new file gets the system's own.
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QByteArray bytes = (lines.join(eol) + eol).toUtf8();
    if (f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("Unable to write to %1: %2").arg(m_path, f.errorString());
    return {};
}

} // namespace tallyglass
