// SIGTERM and SIGHUP on Linux: the handler only writes the signal's number to one end of a
// socket pair (all a signal handler may safely do); a socket notifier on the other end runs the
// request on the event loop.

#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tallyglass {

namespace {

constexpr std::array<int, 2> watchedSignals{SIGTERM, SIGHUP};
int writeEnd = -1;

extern "C" void onTerminationSignal(int sig)
{
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

class SignalWatch : public QObject
{
public:
    SignalWatch(int readEnd, int writeFd, std::function<void()> onRequest)
        : m_readEnd(readEnd), m_notifier(readEnd, QSocketNotifier::Read), m_onRequest(std::move(onRequest))
    {
        writeEnd = writeFd;
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            char buf[16];
            if (::read(m_readEnd, buf, sizeof buf) > 0 && m_onRequest)
                m_onRequest();
        });
        struct sigaction sa {};
        sa.sa_handler = onTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (const int sig : watchedSignals)
            ::sigaction(sig, &sa, nullptr);
    }
    ~SignalWatch() override
    {
        for (const int sig : watchedSignals)
            ::signal(sig, SIG_DFL);
        ::close(m_readEnd);
        ::close(writeEnd);
        writeEnd = -1;
    }

private:
    int m_readEnd;
    QSocketNotifier m_notifier;
    std::function<void()> m_onRequest;
};

} // namespace

std::unique_ptr<QObject> WatchTerminationSignals(std::function<void()> onRequest)
{
    if (writeEnd >= 0)
        return nullptr; // one watch per process
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return nullptr;
    // A burst of signals must never block the handler.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return std::make_unique<SignalWatch>(fds[1], fds[0], std::move(onRequest));
}

} // namespace tallyglass
