#pragma once

// What core needs from whoever drives it: the main window, the command-line front or a test.
// Core never touches widgets; every message box, browser call and progress report goes here.

#include <QString>

namespace tallyglass {

class Host
{
public:
    virtual ~Host() = default;

    // Lets pending window events run (repainting, the Abort button). Must not block.
    virtual void processEvents() = 0;
    // A modal warning with one OK button; returns when the user closed it.
    virtual void showWarning(const QString &message) = 0;
    // A modal question with Yes and No; true for Yes. Esc and the window's close box answer No.
    virtual bool askYesNo(const QString &question) = 0;
    // The same question for callers to whom leaving it unanswered (Esc, the window's close box)
    // must mean something else than an explicit No: there No is the answer that discards.
    enum class Answer { Yes, No, Dismissed };
    virtual Answer askQuestion(const QString &question)
    {
        return askYesNo(question) ? Answer::Yes : Answer::No;
    }
    // Opens an http or https address in the user's web browser. Callers check the scheme.
    virtual void openUrl(const QString &url) = 0;
    // The run's status text (status bar panel 1).
    virtual void setStatusText(const QString &text) = 0;
    // Progress of a run; a negative maximum hides the progress display.
    virtual void setProgress(int position, int maximum) = 0;
    // A run starts (true) or ends (false): the window disables or enables its choices, Start
    // and Abort accordingly.
    virtual void setRunning(bool /*running*/) {}
    // Puts text on the system clipboard (the copy commands).
    virtual void setClipboardText(const QString & /*text*/) {}
    // File dialogs opened in `folder`, `filter` as in "Project files (*.tgp)": the chosen path,
    // or the empty text when the user cancelled. The save dialog proposes `proposedName`.
    virtual QString chooseOpenFile(const QString & /*caption*/, const QString & /*folder*/,
                                   const QString & /*filter*/)
    {
        return {};
    }
    virtual QString chooseSaveFile(const QString & /*caption*/, const QString & /*folder*/,
                                   const QString & /*filter*/, const QString & /*proposedName*/)
    {
        return {};
    }
};

// The host that the free functions of `header` (ShowWarningMessage, ShowWebpage, the fetchers'
// event handling) talk to, one per thread. Not owned. Without one they do nothing.
void setCurrentHost(Host *host);
Host *currentHost();

} // namespace tallyglass
