#pragma once

// What the program asks of the system about itself: the version its executable carries and
// the start-with-the-session entry.

#include <QString>

namespace tallyglass {

// The file version carried by the executable at `path`, formatted with `format`, whose four
// "%d" take the four numbers in order; empty when the file carries no version.
QString GetSoftwareVersion(const QString &path, const QString &format);

// With `remove`: deletes the program's entry for starting with the user's session, if there
// is one (on Linux the autostart file "<title>.desktop" in $XDG_CONFIG_HOME/autostart, by
// default ~/.config/autostart). Nothing is reported either way. Adding an entry is not
// supported: the program never asks for it.
void RunProgramOnStartup(const QString &commandLine, const QString &title, bool runOnce,
                         bool remove);

// The program's title as the window system forms it from the executable's file name: the name
// up to its first point, every character after the first in lower case.
QString programTitle(const QString &executablePath);

// The marker that precedes the four version numbers inside the executable. Built at run time
// so that the reader's own text never matches it.
QByteArray versionMarker();

} // namespace tallyglass
