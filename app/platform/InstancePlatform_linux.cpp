// The single-instance guard on Linux.
//
// The record. Every instance maps the same 8-byte file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder of our own under the temporary folder). POSIX or
// System V shared memory would outlive an instance that crashed and hand the next start a stale
// count, so the record's life is tied to its holders instead: every hold keeps a shared flock
// on the record file, and the kernel drops that lock with the process however it ends.
//
// The atomic answer "created now or already there". Creating and opening both run under an
// exclusive flock on a separate lock file. Under it, an exclusive non-blocking flock on the
// record that succeeds proves that no live process holds the record: it is zero-filled and
// counts as created now, and the lock is turned into a shared one. Otherwise live instances
// hold it and it is already there. Because every flock on the record is taken under the lock
// file, nobody can slip into the moment in which the exclusive lock becomes a shared one.
//
// The files are never deleted: removing a file that another process is about to lock would
// split the instances over two records. They are tiny, one pair per executable path, and the
// runtime folder is emptied at logout. Their names come from a hash of the key, so no part of
// the executable's path ever becomes part of a file name.
//
// The raise channel. An instance's application handle is its process id. Each admitted
// instance listens on a local socket in the same folder, named from the key's hash and its
// process id; a refused start connects to the socket of the handle in the record, sends
// "raise", and the running instance restores and raises its window and answers "1" (or "0"
// when its window is not shown afterwards). The folder is private to the user, so only the
// user's own processes can ask.

#include "platform/InstancePlatform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tallyglass::platform {

struct RecordHold
{
    int fd = -1; // holds the shared flock that keeps the record alive
    TInstanceInfo *view = nullptr;

    ~RecordHold()
    {
        if (view)
            ::munmap(view, sizeof(TInstanceInfo));
        if (fd >= 0)
            ::close(fd);
    }
};

void RecordHoldDeleter::operator()(RecordHold *hold) const
{
    delete hold;
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The lock file is held for a few system calls at a time; waiting longer than this means a
// process stopped while holding it.
constexpr auto lockWait = 3s;
// How long a refused start waits for the running instance to answer.
constexpr auto raiseWait = 1s;
constexpr char raiseRequest[] = "raise\n";

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QString systemError(const QString &what, const QByteArray &path, int err)
{
    return QStringLiteral("Cannot %1 %2: %3")
        .arg(what, QFile::decodeName(path), qt_error_string(err));
}

// The folder for the record, the lock file and the sockets; empty with error set when there is
// none we may use.
QByteArray runtimeDir(QString &error)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // A relative value is not a runtime folder; treat it as unset.
    if (xdg.startsWith('/'))
        return xdg;

    const uid_t uid = ::getuid();
    const QByteArray dir =
        QFile::encodeName(QDir::tempPath()) + "/tallyglass-" + QByteArray::number(uid);
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        error = systemError(QStringLiteral("create the folder"), dir, errno);
        return {};
    }
    // Someone else may have made the folder first in a shared temporary folder: use it only
    // if it is a real folder of ours that nobody else can enter.
    struct stat st {};
    if (::lstat(dir.constData(), &st) != 0) {
        error = systemError(QStringLiteral("examine the folder"), dir, errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
        error = QStringLiteral("Cannot use the folder %1: it is not a private folder of this user.")
                    .arg(QFile::decodeName(dir));
        return {};
    }
    return dir;
}

QByteArray keyHash(const QString &key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray basePath(const QByteArray &dir, const QString &key)
{
    return dir + "/tallyglass-" + keyHash(key);
}

QByteArray socketPath(const QByteArray &dir, const QString &key, quint32 handle)
{
    return basePath(dir, key) + '-' + QByteArray::number(handle) + ".sock";
}

// An exclusive flock on the lock file, waiting a bounded time for whoever holds it.
bool lockExclusive(int fd)
{
    const auto deadline = Clock::now() + lockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

TInstanceInfo *mapRecord(int fd)
{
    void *p = ::mmap(nullptr, sizeof(TInstanceInfo), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<TInstanceInfo *>(p);
}

// Sockets of earlier instances of this key that ended without closing them (killed ones).
// Only called while no instance of the key is alive, so none of them is in use.
void removeStaleSockets(const QByteArray &dir, const QString &key)
{
    QDir folder(QFile::decodeName(dir));
    const QString pattern = QStringLiteral("tallyglass-%1-*.sock").arg(QLatin1String(keyHash(key)));
    const QStringList names = folder.entryList({pattern}, QDir::System | QDir::Hidden);
    for (const QString &name : names)
        folder.remove(name);
}

bool processAlive(quint32 handle)
{
    if (handle == 0 || handle > quint32(INT_MAX))
        return false;
    return ::kill(pid_t(handle), 0) == 0 || errno == EPERM;
}

int remainingMs(Clock::time_point deadline)
{
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

QString ExecutablePath(QString &error)
{
    QByteArray buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), size_t(buf.size()));
        if (n < 0) {
            error = systemError(QStringLiteral("read the program's path from"),
                                QByteArrayLiteral("/proc/self/exe"), errno);
            return {};
        }
        if (n < buf.size()) {
            buf.truncate(n);
            return QFile::decodeName(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

quint32 ApplicationHandle()
{
    return quint32(::getpid());
}

CreateResult CreateRecord(const QString &key)
{
    CreateResult result;
    const QByteArray dir = runtimeDir(result.error);
    if (dir.isEmpty())
        return result;
    const QByteArray base = basePath(dir, key);
    const QByteArray lockPath = base + ".lock";
    const QByteArray recordPath = base + ".rec";
    // Reports the call that just failed, with errno still its.
    const auto fail = [&result](const QString &what, const QByteArray &path, int err = errno) {
        result.error = systemError(what, path, err);
        result.hold.reset();
        return std::move(result);
    };

    const Fd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        return fail(QStringLiteral("create the lock file"), lockPath);
    if (!lockExclusive(lock.get()))
        return fail(QStringLiteral("lock the lock file"), lockPath,
                    errno == EWOULDBLOCK ? ETIMEDOUT : errno);

    Fd record(::open(recordPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!record.valid())
        return fail(QStringLiteral("create the instance record"), recordPath);

    auto hold = std::make_unique<RecordHold>();
    if (::flock(record.get(), LOCK_EX | LOCK_NB) == 0) {
        // Nobody alive holds the record: whatever it says is left over from instances that
        // are gone, possibly killed. Start afresh.
        if (::ftruncate(record.get(), 0) != 0
            || ::ftruncate(record.get(), sizeof(TInstanceInfo)) != 0)
            return fail(QStringLiteral("reset the instance record"), recordPath);
        if (::flock(record.get(), LOCK_SH) != 0)
            return fail(QStringLiteral("lock the instance record"), recordPath);
        hold->view = mapRecord(record.get());
        if (!hold->view)
            return fail(QStringLiteral("map the instance record"), recordPath);
        removeStaleSockets(dir, key);
        result.alreadyExisted = false;
    } else if (errno == EWOULDBLOCK) {
        // Live instances hold it. The caller opens it to use it; this hold only keeps it alive.
        if (::flock(record.get(), LOCK_SH | LOCK_NB) != 0)
            return fail(QStringLiteral("lock the instance record"), recordPath);
        result.alreadyExisted = true;
    } else {
        return fail(QStringLiteral("lock the instance record"), recordPath);
    }
    hold->fd = record.release();
    result.hold.reset(hold.release());
    return result;
}

RecordPtr OpenRecord(const QString &key)
{
    QString error;
    const QByteArray dir = runtimeDir(error);
    if (dir.isEmpty())
        return nullptr;
    const QByteArray base = basePath(dir, key);
    const QByteArray lockPath = base + ".lock";
    const QByteArray recordPath = base + ".rec";

    const Fd lock(::open(lockPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!lock.valid() || !lockExclusive(lock.get()))
        return nullptr;
    Fd record(::open(recordPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!record.valid())
        return nullptr;
    // A record that nobody alive holds does not exist as far as instances are concerned.
    if (::flock(record.get(), LOCK_EX | LOCK_NB) == 0)
        return nullptr;
    if (::flock(record.get(), LOCK_SH | LOCK_NB) != 0)
        return nullptr;
    // A record of another size was not written by us; mapping it could fault on access.
    struct stat st {};
    if (::fstat(record.get(), &st) != 0 || st.st_size != off_t(sizeof(TInstanceInfo)))
        return nullptr;

    RecordPtr hold(new RecordHold);
    hold->view = mapRecord(record.get());
    if (!hold->view)
        return nullptr;
    hold->fd = record.release();
    return hold;
}

TInstanceInfo *RecordView(RecordHold &hold)
{
    return hold.view;
}

bool ForceForegroundWindow(const QString &key, quint32 hwnd)
{
    if (hwnd == 0)
        return false;
    QString error;
    const QByteArray dir = runtimeDir(error);
    if (dir.isEmpty())
        return false;
    const QByteArray path = socketPath(dir, key, hwnd);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(addr.sun_path))
        return false;
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));

    const auto deadline = Clock::now() + raiseWait;
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // A zero time-out would mean none at all.
        const int ms = std::max(remainingMs(deadline), 1);
        const timeval tv {ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
            break;
        const int err = errno;
        ::close(fd);
        // The instance may be between its admission and the start of its listener: give it
        // the rest of the time while it lives.
        if ((err == ENOENT || err == ECONNREFUSED || err == EINTR) && processAlive(hwnd)
            && remainingMs(deadline) > 20) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        return false;
    }

    const Fd socket(fd);
    if (::send(socket.get(), raiseRequest, sizeof raiseRequest - 1, MSG_NOSIGNAL)
        != ssize_t(sizeof raiseRequest - 1))
        return false;
    pollfd pfd {socket.get(), POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&pfd, 1, remainingMs(deadline));
        if (ready > 0)
            break;
        if (ready < 0 && errno == EINTR)
            continue;
        return false;
    }
    char answer = '0';
    return ::recv(socket.get(), &answer, 1, 0) == 1 && answer == '1';
}

std::unique_ptr<QObject> StartRaiseListener(const QString &key, quint32 ownHandle,
                                            std::function<bool()> raise)
{
    QString error;
    const QByteArray dir = runtimeDir(error);
    if (dir.isEmpty())
        return nullptr;
    const QString path = QFile::decodeName(socketPath(dir, key, ownHandle));

    auto server = std::make_unique<QLocalServer>();
    // A socket under our own process id can only be left over from a killed process that had
    // the same id.
    QLocalServer::removeServer(path);
    if (!server->listen(path))
        return nullptr;

    QLocalServer *srv = server.get();
    QObject::connect(srv, &QLocalServer::newConnection, srv, [srv, raise = std::move(raise)] {
        while (QLocalSocket *socket = srv->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A peer that never finishes its request is dropped.
            QTimer::singleShot(2s, socket, [socket] { socket->abort(); });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64)
                        socket->abort();
                    return;
                }
                if (socket->readLine(64) == raiseRequest) {
                    const bool raised = raise();
                    socket->write(raised ? "1\n" : "0\n");
                }
                socket->disconnectFromServer();
            });
        }
    });
    return server;
}

} // namespace tallyglass::platform
