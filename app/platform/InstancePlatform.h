#pragma once

// What the single-instance guard needs from the operating system. Each system has one source
// file implementing this header, chosen in app/CMakeLists.txt: InstancePlatform_linux.cpp here;
// a Windows one would sit beside it on a named file mapping and the foreground-window calls.

#include "CheckPrevious.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace tallyglass::platform {

// One hold on the shared record of one key. While any process holds one, the record lives;
// destroying the hold releases its view and handle.
struct RecordHold;
struct RecordHoldDeleter
{
    void operator()(RecordHold *hold) const;
};
using RecordPtr = std::unique_ptr<RecordHold, RecordHoldDeleter>;

struct CreateResult
{
    RecordPtr hold;             // null on failure
    bool alreadyExisted = false; // false: this call created the record, zero-filled
    QString error;              // on failure: what failed, with the system's message text
};

// The full path of the running executable as the system reports it; empty with error set when
// the system cannot tell.
QString ExecutablePath(QString &error);

// This process's application handle as other instances refer to it.
quint32 ApplicationHandle();

// Creates the record of the key, or finds the one that live instances share. Exactly one of
// several processes racing here is told that it created the record.
CreateResult CreateRecord(const QString &key);

// Opens the record that live instances of the key share; null when there is none or it cannot
// be opened.
RecordPtr OpenRecord(const QString &key);

// The record behind a hold; valid as long as the hold lives.
TInstanceInfo *RecordView(RecordHold &hold);

// Asks the instance with application handle hwnd (an instance of the key) to restore and raise
// its window; true when it answered that it did. Bounded to about a second.
bool ForceForegroundWindow(const QString &key, quint32 hwnd);

// Serves ForceForegroundWindow requests for this process (handle ownHandle) on the running
// event loop; null when it cannot start or the system needs no listener.
std::unique_ptr<QObject> StartRaiseListener(const QString &key, quint32 ownHandle,
                                            std::function<bool()> raise);

} // namespace tallyglass::platform
