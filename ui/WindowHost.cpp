#include "WindowHost.h"

#include "fetch.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QWidget>

namespace tallyglass {

WindowHost::WindowHost(QWidget *window)
    : m_window(window), m_urlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

int WindowHost::execDialog(QDialog &dialog)
{
    if (m_dialogRunner)
        return m_dialogRunner(dialog);
    return dialog.exec();
}

void WindowHost::setStatusWidgets(QLabel *statusText, QProgressBar *progress)
{
    m_statusText = statusText;
    m_progress = progress;
}

void WindowHost::processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WindowHost::showWarning(const QString &message)
{
    if (m_answerer) {
        m_answerer(QStringLiteral("warning"), message);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, m_window);
    box.exec();
}

bool WindowHost::askYesNo(const QString &question)
{
    if (m_answerer)
        return m_answerer(QStringLiteral("question"), question);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, m_window);
    return box.exec() == QMessageBox::Yes;
}

Host::Answer WindowHost::askQuestion(const QString &question)
{
    if (m_answerer)
        return m_answerer(QStringLiteral("question"), question) ? Answer::Yes : Answer::No;
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_window);
    // Without a button of its own for them, the box would give Esc and its close box to No.
    // A hidden Cancel takes them, so that only a click on No (or its key) answers No.
    QAbstractButton *dismiss = box.button(QMessageBox::Cancel);
    dismiss->hide();
    box.setEscapeButton(dismiss);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return Answer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return Answer::No;
    return Answer::Dismissed;
}

void WindowHost::openUrl(const QString &url)
{
    // Only web addresses ever reach the browser; anything read from a page is data.
    if (!isWebAddress(url) || !m_urlOpener)
        return;
    const QString address = url.trimmed();
    if (m_urlOpener(QUrl(address, QUrl::TolerantMode)))
        return;
    // Without a browser the user still gets the address, to paste where it can be opened.
    setClipboardText(address);
    showWarning(noBrowserMessage(address));
}

QString WindowHost::noBrowserMessage(const QString &address)
{
    return QStringLiteral("No web browser could be started to open %1. The address is on the "
                          "clipboard.")
        .arg(address);
}

void WindowHost::setStatusText(const QString &text)
{
    if (m_statusText)
        m_statusText->setText(text);
}

void WindowHost::setProgress(int position, int maximum)
{
    if (!m_progress)
        return;
    if (maximum < 0) {
        // Back to the start as well, or the next run would first show where this one ended.
        m_progress->setValue(qBound(m_progress->minimum(), position, m_progress->maximum()));
        m_progress->hide();
        return;
    }
    m_progress->setMaximum(maximum);
    m_progress->setValue(position);
    m_progress->show();
}

void WindowHost::setRunning(bool running)
{
    if (m_runningHandler)
        m_runningHandler(running);
}

void WindowHost::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString WindowHost::chooseOpenFile(const QString &caption, const QString &folder,
                                   const QString &filter)
{
    if (m_fileAnswerer)
        return m_fileAnswerer(QStringLiteral("open"), caption, folder, filter, QString());
    return QFileDialog::getOpenFileName(m_window, caption, folder, filter);
}

QString WindowHost::chooseSaveFile(const QString &caption, const QString &folder,
                                   const QString &filter, const QString &proposedName)
{
    if (m_fileAnswerer)
        return m_fileAnswerer(QStringLiteral("save"), caption, folder, filter, proposedName);
    return QFileDialog::getSaveFileName(m_window, caption, QDir(folder).filePath(proposedName),
                                        filter);
}

} // namespace tallyglass
