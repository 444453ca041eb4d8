#include "CheckPrevious.h"

#include "platform/InstancePlatform.h"

#include <QObject>

#include <atomic>
#include <cstdlib>

namespace tallyglass {

namespace {

// Module state, one set per process.
struct GuardState
{
    QString MappingName;
    // The hold from creating or finding the record. It keeps the record alive for this process
    // until the exit hook, also when a later open replaced MappingHandle.
    platform::RecordPtr createHold;
    platform::RecordPtr MappingHandle;
    TInstanceInfo *InstanceInfo = nullptr;
    // Whether this process counted itself in RunCounter and must take itself off at exit.
    bool RemoveMe = true;
    // The handle this process was admitted under; its raise listener answers to it.
    quint32 ownHandle = 0;
    bool exitRegistered = false;
};

GuardState &state()
{
    static GuardState s;
    return s;
}

// The record is shared with other processes; every field access is one atomic load or store.
// Reading, comparing and raising RunCounter stay separate steps without a lock: only creation
// is decided atomically, so two instances started within the same moment may both be admitted.
quint32 loadHandle(TInstanceInfo *info)
{
    return std::atomic_ref<quint32>(info->PreviousHandle).load();
}

void storeHandle(TInstanceInfo *info, quint32 value)
{
    std::atomic_ref<quint32>(info->PreviousHandle).store(value);
}

qint32 loadCounter(TInstanceInfo *info)
{
    return std::atomic_ref<qint32>(info->RunCounter).load();
}

void storeCounter(TInstanceInfo *info, qint32 value)
{
    std::atomic_ref<qint32>(info->RunCounter).store(value);
}

void exitHookAtExit()
{
    CheckPreviousExit();
}

} // namespace

quint32 ApplicationHandle()
{
    return platform::ApplicationHandle();
}

QString MappingName()
{
    return state().MappingName;
}

bool RestoreIfRunning(quint32 AppHandle, qint32 MaxInstances)
{
    GuardState &s = state();
    if (!s.exitRegistered) {
        s.exitRegistered = true;
        std::atexit(exitHookAtExit);
    }

    bool result = true;

    QString error;
    const QString path = platform::ExecutablePath(error);
    if (path.isEmpty()) {
        // Not admitted, so the exit hook must not take anything off the count.
        s.RemoveMe = false;
        throw InstanceGuardError(error);
    }
    s.MappingName = path;
    s.MappingName.remove(u'\\');
    s.ownHandle = AppHandle;

    platform::CreateResult created = platform::CreateRecord(s.MappingName);
    if (!created.hold) {
        s.RemoveMe = false;
        throw InstanceGuardError(created.error);
    }
    s.createHold = std::move(created.hold);

    if (!created.alreadyExisted) {
        // The first instance.
        s.InstanceInfo = platform::RecordView(*s.createHold);
        storeHandle(s.InstanceInfo, AppHandle);
        storeCounter(s.InstanceInfo, 1);
        return false;
    }

    s.MappingHandle = platform::OpenRecord(s.MappingName);
    if (!s.MappingHandle) {
        // The record is there but not ours to use: end quietly, raising nothing.
        s.RemoveMe = false;
        return result;
    }
    s.InstanceInfo = platform::RecordView(*s.MappingHandle);
    if (loadCounter(s.InstanceInfo) < MaxInstances) {
        storeHandle(s.InstanceInfo, AppHandle);
        storeCounter(s.InstanceInfo, loadCounter(s.InstanceInfo) + 1);
        return false;
    }

    s.RemoveMe = false;
    ForceForegroundWindow(loadHandle(s.InstanceInfo));
    return result;
}

bool ForceForegroundWindow(quint32 hwnd)
{
    const QString &key = state().MappingName;
    if (key.isEmpty())
        return false;
    return platform::ForceForegroundWindow(key, hwnd);
}

void CheckPreviousExit()
{
    GuardState &s = state();
    if (s.MappingName.isEmpty())
        return;
    if (s.RemoveMe) {
        if (platform::RecordPtr hold = platform::OpenRecord(s.MappingName)) {
            TInstanceInfo *info = platform::RecordView(*hold);
            std::atomic_ref<qint32>(info->RunCounter).fetch_sub(1);
        }
        s.RemoveMe = false;
    }
    s.InstanceInfo = nullptr;
    s.MappingHandle.reset();
    s.createHold.reset();
    s.MappingName.clear();
}

std::unique_ptr<QObject> StartRaiseListener(std::function<bool()> raise)
{
    const GuardState &s = state();
    // Only an admitted instance can be named in the record, so only it listens.
    if (s.MappingName.isEmpty() || !s.RemoveMe)
        return nullptr;
    return platform::StartRaiseListener(s.MappingName, s.ownHandle, std::move(raise));
}

} // namespace tallyglass
