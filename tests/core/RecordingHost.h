/*
 * Stands in for the window's Host in tests: each request is appended to a public list in call
 * order, and askYesNo returns whatever answer holds, so a test sets answer first and reads the
 * lists afterwards.
 */
#pragma once

// A host for tests: records what core asked of the window and answers questions as told.

#include "Host.h"

#include <QStringList>

#include <functional>

namespace tallyglass {

class RecordingHost : public Host
{
public:
    QStringList warnings;
    QStringList questions;
    QStringList opened;
    QStringList statusTexts;
    QList<QPair<int, int>> progress;
    QList<bool> runningStates;
    int eventTurns = 0;
    // False unless a test sets it, so every question is answered no by default.
    bool answer = false;
    std::function<void()> onProcessEvents;

    void processEvents() override
    {
        ++eventTurns;
        // Lets a test change state partway through an operation; when unset, the call is only
        // counted.
        if (onProcessEvents)
            onProcessEvents();
    }
    void showWarning(const QString &message) override { warnings << message; }
    bool askYesNo(const QString &question) override
    {
        questions << question;
        return answer;
    }
    void openUrl(const QString &url) override { opened << url; }
    void setStatusText(const QString &text) override { statusTexts << text; }
    void setProgress(int position, int maximum) override { progress.append({position, maximum}); }
    void setRunning(bool running) override { runningStates << running; }
};

} // namespace tallyglass
