#pragma once

// `tallyglass-cli history`: the recorded runs, the changes of a category and a product's ranks;
// and the recording side of `tallyglass-cli run`.

#include "RunRecording.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tallyglass {

class HistoryService;

// Runs the command with its arguments (after "history"). Returns the exit code, or -1 when the
// arguments are not a valid command line: what was wrong is on stderr already, the caller adds
// the usage.
int runHistoryCommand(const QStringList &args);

// The synopsis of `history`'s arguments, and its sub-commands and options one per line, for the
// help texts.
QString historySynopsis();
QString historyOptionsHelp();

// Records one `run` into the history at `databasePath` (none: the default place), unless `off`.
// A history that cannot be used is told once through `warn` and the run goes on unrecorded.
class CliRunRecorder
{
public:
    CliRunRecorder(bool off, const QString &databasePath, const QString &site, const QString &list,
                   int siteIndex, std::function<void(const QString &message)> warn);
    ~CliRunRecorder();

    void pageRead(const PageRequest &request, const PageOutcome &page);
    // Ends the run and waits until the history has it (bounded by the busy time-out).
    void finish(const RunOutcome &outcome);

private:
    std::unique_ptr<HistoryService> m_service;
    std::unique_ptr<RunRecording> m_recording;
};

} // namespace tallyglass
