#pragma once

// Texts of the command-line front that more than one command needs: messages on stderr, the
// closest valid captions for a caption that matched none, and the progress line.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tallyglass {

class CategorySelector;

// The exit codes of every command, one list so that scripts can rely on them.
constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;  // output or a file could not be written
constexpr int kExitRefused = 2;      // a bad command line or setting; nothing was done
constexpr int kExitPagesFailed = 3;  // a page could not be downloaded
constexpr int kExitRobotCheck = 4;   // a storefront answered with a robot check
constexpr int kExitNoProducts = 5;   // pages came but gave no products
constexpr int kExitHistoryFailed = 6; // the run history could not be read or written
constexpr int kExitInterrupted = 130; // 128 + SIGINT, as shells report it

// Writes UTF-8 text to stderr / stdout as it is. stdout reports whether everything was written.
void writeErr(const QString &text);
bool writeOut(const QString &text);
bool writeOutBytes(const QByteArray &bytes);

// "tallyglass-cli: " followed by the message and a line end, on stderr.
void printError(const QString &message);

// The valid captions to name after `wanted` matched none: all of them when there are a few,
// otherwise the closest few (same letters in another case first, then those containing the
// other or sharing its start, then by edit distance).
QStringList suggestCaptions(const QStringList &valid, const QString &wanted);

// A field of a tab-separated output line: backslash, tab, carriage return and line feed
// written as \\, \t, \r and \n, so that one reader serves every command's output.
QString escapeField(const QString &text);

// The captions of a selector's entries, in order, and the index of the entry whose caption is
// `caption`: the same text, or else the one caption that differs from it only in letter case
// (-1 for none, or when several do).
QStringList captionsOf(const CategorySelector &selector);
int findCaption(const CategorySelector &selector, const QString &caption);
int findCaptionIn(const QStringList &captions, const QString &caption);

// `"a", "b", "c"`.
QString quotedList(const QStringList &items);

// One status line that rewrites itself on a terminal. On anything else it stays silent and the
// caller prints its ordinary lines.
class ProgressLine
{
public:
    explicit ProgressLine(bool terminal) : m_terminal(terminal) {}
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool terminal() const { return m_terminal; }
    // Replaces the line's text.
    void show(const QString &text);
    // Empties the line so that an ordinary line can be printed in its place.
    void clear();
    // Ends the line, keeping its last text on screen.
    void finish();

private:
    bool m_terminal;
    bool m_shown = false;
};

} // namespace tallyglass
