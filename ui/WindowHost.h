#pragma once

// The main window's side of the host interface: message boxes, the browser, status texts and
// event processing, with a swappable URL opener and modal answerer so that tests never start a
// browser or block on a dialog.

#include "Host.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <type_traits>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace tallyglass {

class WindowHost : public Host
{
public:
    // Opens an address in the web browser; false when none could be started.
    using UrlOpener = std::function<bool(const QUrl &)>;
    // Answers a modal message instead of showing it: (kind, text) → Yes for questions.
    using ModalAnswerer = std::function<bool(const QString &kind, const QString &text)>;
    // Answers a file dialog instead of showing it: ("open" or "save", caption, folder, filter,
    // proposed name) → the chosen path, empty for Cancel.
    using FileAnswerer = std::function<QString(const QString &kind, const QString &caption,
                                               const QString &folder, const QString &filter,
                                               const QString &proposedName)>;

    // Runs a modal window of the program instead of showing it: gets the window, returns the
    // result it closed with (QDialog::done's code).
    using DialogRunner = std::function<int(QDialog &)>;

    explicit WindowHost(QWidget *window);

    // An opener that returns nothing counts as one that always succeeds.
    template <typename Opener>
    void setUrlOpener(Opener opener)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Opener &, const QUrl &>>)
            m_urlOpener = [opener = std::move(opener)](const QUrl &url) mutable {
                opener(url);
                return true;
            };
        else
            m_urlOpener = std::move(opener);
    }
    void setModalAnswerer(ModalAnswerer answerer) { m_answerer = std::move(answerer); }
    void setFileAnswerer(FileAnswerer answerer) { m_fileAnswerer = std::move(answerer); }
    void setDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }
    // Shows one of the program's windows modally and returns its result.
    int execDialog(QDialog &dialog);
    void setStatusWidgets(QLabel *statusText, QProgressBar *progress);
    // Called when a run starts and ends; the window switches its controls.
    void setRunningHandler(std::function<void(bool)> handler) { m_runningHandler = std::move(handler); }

    void processEvents() override;
    void showWarning(const QString &message) override;
    bool askYesNo(const QString &question) override;
    Answer askQuestion(const QString &question) override;
    // Opens a web address; when no browser can be started, the address goes to the clipboard
    // and a warning names it.
    void openUrl(const QString &url) override;
    static QString noBrowserMessage(const QString &address);
    void setStatusText(const QString &text) override;
    void setProgress(int position, int maximum) override;
    void setRunning(bool running) override;
    void setClipboardText(const QString &text) override;
    QString chooseOpenFile(const QString &caption, const QString &folder,
                           const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter,
                           const QString &proposedName) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_statusText;
    QPointer<QProgressBar> m_progress;
    UrlOpener m_urlOpener;
    ModalAnswerer m_answerer;
    FileAnswerer m_fileAnswerer;
    DialogRunner m_dialogRunner;
    std::function<void(bool)> m_runningHandler;
};

} // namespace tallyglass
