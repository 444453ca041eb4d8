/*
 * Output and caption helpers shared by the command-line commands: UTF-8 writing to stderr and
 * stdout, the prefixed error line, tab-separated field escaping, a self-rewriting progress line,
 * and caption lookup and suggestion. findCaption reads a selector's captions through captionsOf
 * and matches them with findCaptionIn. suggestCaptions ranks candidates by a few match rules and
 * then by editDistance. writeOut and writeOutBytes report failure so that callers can turn it into
 * an exit code.
 */
#include "CliText.h"

#include "CategoryItem.h"
#include "CategorySelector.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tallyglass {

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool writeOut(const QString &text)
{
    return writeOutBytes(text.toUtf8());
}

// True only when fwrite took every byte and the flush succeeded; an error held in stdout's buffer
// shows up at fflush.
bool writeOutBytes(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
               == std::size_t(bytes.size())
           && std::fflush(stdout) == 0;
}

void printError(const QString &message)
{
    writeErr(QStringLiteral("tallyglass-cli: ") + message + u'\n');
}

namespace {

// Edit distance kept in one row: before row[j] is overwritten it holds the previous row's value,
// and `diagonal` carries the previous row's value at j-1. For "cat" and "cut", one substitution
// gives 1.
int editDistance(const QString &a, const QString &b)
{
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

QStringList suggestCaptions(const QStringList &valid, const QString &wanted)
{
    constexpr qsizetype allUpTo = 8;
    constexpr qsizetype closest = 5;
    // Eight or fewer captions come back whole, in their own order, unscored.
    if (valid.size() <= allUpTo)
        return valid;
    const QString w = wanted.toLower().trimmed();
    struct Scored
    {
        int rank;
        int distance;
        qsizetype order;
        QString caption;
    };
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QString v = valid[i].toLower();
        // Lowercased comparison, with only `wanted` trimmed: rank 0 equal, 1 one contains the
        // other, 2 same first three letters (all of a shorter `wanted`), 3 anything else.
        int rank = 3;
        if (v == w)
            rank = 0;
        else if (!w.isEmpty() && (v.contains(w) || w.contains(v)))
            rank = 1;
        else if (!w.isEmpty() && v.startsWith(w.left(3)))
            rank = 2;
        scored.push_back({rank, editDistance(v, w), i, valid[i]});
    }
    // The sort is stable, so captions tied on rank and distance keep their list order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.distance < b.distance;
    });
    QStringList out;
    for (std::size_t i = 0; i < scored.size() && out.size() < closest; ++i)
        out << scored[i].caption;
    return out;
}

QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << u'"' + item + u'"';
    return quoted.join(QStringLiteral(", "));
}

void ProgressLine::show(const QString &text)
{
    if (!m_terminal)
        return;
    // Back to the line's start, the new text, then erase what an older, longer text left.
    writeErr(u'\r' + text + QStringLiteral("\x1b[K"));
    m_shown = true;
}

void ProgressLine::clear()
{
    // Erases only after show() wrote on a terminal, so a pipe or a line never shown gets no escape
    // codes.
    if (m_terminal && m_shown)
        writeErr(QStringLiteral("\r\x1b[K"));
    m_shown = false;
}

void ProgressLine::finish()
{
    // Called from the destructor too, so a shown line always ends with a line end.
    if (m_terminal && m_shown)
        writeErr(QStringLiteral("\n"));
    m_shown = false;
}

QString escapeField(const QString &cell)
{
    QString out;
    out.reserve(cell.size());
    // Backslash is escaped as well, which keeps the output reversible: a tab becomes \t while a
    // backslash followed by t becomes \\t.
    for (const QChar c : cell) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

QStringList captionsOf(const CategorySelector &selector)
{
    QStringList out;
    for (int i = 0; i < selector.count(); ++i)
        out << CategoryItemCaption(selector.item(i));
    return out;
}

int findCaption(const CategorySelector &selector, const QString &caption)
{
    return findCaptionIn(captionsOf(selector), caption);
}

int findCaptionIn(const QStringList &captions, const QString &caption)
{
    // An exact match wins even when other captions differ from it only in case.
    if (const qsizetype exact = captions.indexOf(caption); exact >= 0)
        return int(exact);
    // "baby" finds "Baby" when no other caption differs from it only in letter case.
    int found = -1;
    for (int i = 0; i < captions.size(); ++i) {
        if (captions[i].compare(caption, Qt::CaseInsensitive) != 0)
            continue;
        // A second case-insensitive match makes the lookup ambiguous: "baby" against "Baby" and
        // "BABY" gives -1.
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

} // namespace tallyglass
