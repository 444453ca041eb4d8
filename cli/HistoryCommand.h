#pragma once

// `tallyglass-cli history`: the recorded runs, the changes of a category and a product's ranks;
// and the recording side of `tallyglass-cli run`.

#include "RunRecording.h"

#include <QString>
#include <QStringView>
#include <QStringList>

#include <memory>

namespace tallyglass {

class HistoryService;

// Runs the command with its arguments (after "history"). Returns the exit code, or -1 when the
// arguments are not a valid command line (the caller prints the usage).
int runHistoryCommand(const QStringList &args);

// What `history` accepts after the word, for the usage text.
inline constexpr QStringView historyCommandSummary =
    u"[--db PATH] runs | changes --site SITE --list CAPTION (--category CAPTION [--sub CAPTION] "
    u"| --link URL) | product ID | prune --before DATE";

// Records one `run` into the history at `databasePath` (empty: the default place), unless
// `off`. A history that cannot be used is told once on stderr and the run goes on unrecorded.
class CliRunRecorder
{
public:
    CliRunRecorder(bool off, const QString &databasePath, const QString &site, const QString &list,
                   int siteIndex);
    ~CliRunRecorder();

    void pageRead(const PageRequest &request, const PageOutcome &page);
    // Ends the run and waits until the history has it (bounded by the busy time-out).
    void finish(const RunOutcome &outcome);

private:
    std::unique_ptr<HistoryService> m_service;
    std::unique_ptr<RunRecording> m_recording;
};

} // namespace tallyglass
