#pragma once

// The single-instance guard: one running copy per executable file. A second start of the same
// file brings the running copy's window to the front and ends; copies of the program in other
// folders are other executables and run side by side.
//
// The guard runs before the application object exists, so this module uses Qt Core only for
// strings; the raise listener is the one part that needs a running event loop.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>

class QObject;

namespace tallyglass {

// The record every running instance of one executable shares: 8 bytes, little-endian, the two
// fields back to back. A record that is created fresh is zero-filled.
struct TInstanceInfo
{
    quint32 PreviousHandle; // the most recently admitted instance; the one a refused start raises
    qint32 RunCounter;      // instances currently counted as running
};
static_assert(sizeof(TInstanceInfo) == 8, "the shared record is exactly 8 bytes");
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the shared record is stored little-endian");

// The shared record can be neither created nor found. The message carries the system's own
// text for the failed call.
class InstanceGuardError : public std::runtime_error
{
public:
    explicit InstanceGuardError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The handle that identifies this process's application to other instances; pass it to
// RestoreIfRunning.
quint32 ApplicationHandle();

// Decides whether this process may run. Returns false when it may (it is then counted in the
// shared record and named as the instance to raise), true when it must end: another instance
// was asked to come to the front, or the record exists but cannot be opened. Throws
// InstanceGuardError when the record can be neither created nor found. Call it once, before any
// window exists.
bool RestoreIfRunning(quint32 AppHandle, qint32 MaxInstances);

// Restores the application behind hwnd if it is minimised and brings its window to the front.
// Returns true when that instance answered that its window is shown and was raised; whether the
// window manager hands it the focus is beyond our control.
bool ForceForegroundWindow(quint32 hwnd);

// The exit hook: takes this process off the record's count if it was admitted and releases the
// record. Runs once; further calls do nothing. RestoreIfRunning also registers it with atexit,
// so a process that leaves through exit() is covered too, but main calls it explicitly once its
// windows are gone.
void CheckPreviousExit();

// Lets refused starts reach this instance: when one asks, raise() runs on the event loop's
// thread and its result goes back as ForceForegroundWindow's answer. Needs the application
// object and an admitted guard; returns null when there is nothing to listen for or the
// listener cannot start (the program runs on; later starts then cannot raise it). Destroy the
// result before the application object.
std::unique_ptr<QObject> StartRaiseListener(std::function<bool()> raise);

// This process's key: the executable's full path as the system reports it, every backslash
// removed. Empty before RestoreIfRunning and after the exit hook.
QString MappingName();

} // namespace tallyglass
