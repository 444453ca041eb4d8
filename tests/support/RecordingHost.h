#pragma once

// A host for tests: records what core asks of the window, answers questions as told, and lets
// a test act from inside the event handling (pressing Abort in the middle of a fetch, say).

#include "Host.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace testing_support {

class RecordingHost : public tallyglass::Host
{
public:
    void processEvents() override
    {
        ++eventCalls;
        if (onProcessEvents)
            onProcessEvents();
    }
    void showWarning(const QString &message) override { warnings.append(message); }
    bool askYesNo(const QString &question) override
    {
        questions.append(question);
        return answer;
    }
    Answer askQuestion(const QString &question) override
    {
        questions.append(question);
        return dismiss ? Answer::Dismissed : answer ? Answer::Yes : Answer::No;
    }
    void openUrl(const QString &url) override { openedUrls.append(url); }
    void setStatusText(const QString &text) override { statusTexts.append(text); }
    void setProgress(int position, int maximum) override { progress.append({position, maximum}); }
    void setRunning(bool running) override { runningStates.append(running); }
    void setClipboardText(const QString &text) override { clipboard = text; }
    // File dialogs take their answers from the front of `fileAnswers` (Cancel when it is empty).
    QString chooseOpenFile(const QString &caption, const QString &folder,
                           const QString &filter) override
    {
        fileDialogs.append({caption, folder, filter, QString()});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter,
                           const QString &proposedName) override
    {
        fileDialogs.append({caption, folder, filter, proposedName});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }

    int eventCalls = 0;
    std::function<void()> onProcessEvents;
    QStringList warnings;
    QStringList questions;
    bool answer = true;
    bool dismiss = false; // questions that tell Esc from No are left unanswered
    QStringList openedUrls;
    QStringList statusTexts;
    QList<QPair<int, int>> progress;
    QList<bool> runningStates;
    QString clipboard;
    QStringList fileAnswers;
    QList<QStringList> fileDialogs; // caption, folder, filter, proposed name
};

} // namespace testing_support
