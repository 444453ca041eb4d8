#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

// Poll interval, which sets how quickly stop and deadlines are noticed.
constexpr int tickMs = 20;

std::string lowerCase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

const char *reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Waits up to a tick for bytes from `client` and appends them to `into`; false once the client
// has closed the connection or it failed.
bool receiveSome(int client, std::string &into)
{
    pollfd p{client, POLLIN, 0};
    // A timeout or poll error counts as no data yet, not as a close; recv returning 0 means the
    // peer closed.
    if (::poll(&p, 1, tickMs) <= 0)
        return true;
    char buf[4096];
    const ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    into.append(buf, size_t(n));
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

} // namespace

std::string HttpRequest::header(const std::string &lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpRequest::path() const
{
    const auto scheme = target.find("://");
    if (scheme == std::string::npos)
        return target;
    const auto slash = target.find('/', scheme + 3);
    return slash == std::string::npos ? std::string("/") : target.substr(slash);
}

HttpReply htmlReply(std::string body)
{
    HttpReply r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = std::move(body);
    return r;
}

void clearOtherProxies()
{
    // Leaves http_proxy, as set by proxyThrough, as the only proxy setting in effect.
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                             "HTTPS_PROXY", "HTTP_PROXY"})
        ::unsetenv(name);
}

void proxyThrough(int port)
{
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
}

LoopbackServer::LoopbackServer(Handler handler, std::chrono::milliseconds lifetime)
    : m_handler(std::move(handler)), m_deadline(std::chrono::steady_clock::now() + lifetime)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("socket failed");
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr = loopback(0);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listen, 64) != 0) {
        ::close(m_listen);
        throw std::runtime_error("bind or listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    // Joining serve also joins every connection thread, since serve ends with
    // joinConnections(true).
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
}

std::vector<HttpRequest> LoopbackServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

RefusingPort::RefusingPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    // Bound but never listening, so a connection to m_port is refused, and keeping the socket
    // bound stops anything else from taking the port.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(m_fd);
}

bool LoopbackServer::expired() const
{
    return m_stop || std::chrono::steady_clock::now() >= m_deadline;
}

void LoopbackServer::serve()
{
    while (!expired()) {
        joinConnections(false);
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, tickMs) <= 0)
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int open = ++m_open;
        // Raises the peak unless it is already at least open; a failed compare_exchange reloads
        // most. For example, a peak of 2 with open at 3 stores 3, while a peak of 4 ends the loop
        // untouched.
        for (int most = m_maxOpen; open > most && !m_maxOpen.compare_exchange_weak(most, open);) {
        }
        // The thread holds a reference to its entry, so the container must keep element addresses
        // valid through later emplace_back and erase calls.
        Connection &connection = m_connections.emplace_back();
        connection.thread = std::thread([this, client, &connection] {
            handle(client);
            ::close(client);
            --m_open;
            // Set last, after the close and the count drop, so joinConnections(false) only reaps
            // threads that are about to exit.
            connection.done = true;
        });
    }
    // Every connection sees the time is up within a tick, unless its handler or reply delay
    // still runs.
    joinConnections(true);
}

void LoopbackServer::joinConnections(bool all)
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        // With all false, only finished threads are joined, so reaping never blocks the accept
        // loop.
        if (all || it->done) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void LoopbackServer::handle(int client)
{
    // Read the request head; a client that sends nothing for 5 s is dropped.
    std::string head;
    const auto readDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Gives up, sending no reply, on a head over 64 KiB, no blank line within 5 s, a closed
        // client or expiry.
        if (expired() || std::chrono::steady_clock::now() >= readDeadline || head.size() > 65536
            || !receiveSome(client, head))
            return;
    }
    // Bytes already read past the blank line are the start of the body.
    std::string received = head.substr(head.find("\r\n\r\n") + 4);
    head.resize(head.find("\r\n\r\n"));

    HttpRequest request;
    size_t lineStart = 0;
    bool first = true;
    while (lineStart <= head.size()) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        if (first) {
            const auto a = line.find(' ');
            const auto b = line.rfind(' ');
            request.method = line.substr(0, a);
            request.target = line.substr(a + 1, b - a - 1);
            request.version = line.substr(b + 1);
            first = false;
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            // Lines without a colon are ignored; a repeated header keeps its last value, stored
            // under a lower-cased name.
            request.headers[lowerCase(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        lineStart = lineEnd + 2;
    }
    // The body, as long as the request says; one that does not come in time is cut short.
    const size_t length = size_t(std::strtoull(request.header("content-length").c_str(), nullptr, 10));
    while (received.size() < length && length <= (size_t(16) << 20)) {
        if (expired() || std::chrono::steady_clock::now() >= readDeadline
            || !receiveSome(client, received))
            break;
    }
    request.body = received.substr(0, length);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the handler runs, so requests() lists a request even while its handler
        // is slow; the handler itself runs outside the lock.
        request.arrived = std::chrono::steady_clock::now();
        m_requests.push_back(request);
    }

    const HttpReply reply = m_handler(request);
    // The connection is closed with no status line at all.
    if (reply.dropConnection)
        return;
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n";
    std::string body;
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n";
        // For example, a 2500-byte body goes out as chunks sized 3e8, 3e8 and 1f4, then the
        // zero-size terminator.
        const size_t piece = 1000;
        for (size_t i = 0; i < reply.body.size(); i += piece) {
            const std::string part = reply.body.substr(i, piece);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            body += size + part + "\r\n";
        }
        body += "0\r\n\r\n";
    } else {
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        body = reply.body;
    }
    out += "\r\n";
    // headSize lets trickling send the whole head at once and pace only the body.
    const size_t headSize = out.size();
    out += body;

    size_t limit = out.size();
    if (reply.stallAfter >= 0)
        limit = std::min(limit, size_t(reply.stallAfter));
    size_t sent = 0;
    while (sent < limit && !expired()) {
        size_t piece = limit - sent;
        if (reply.trickleSize > 0)
            piece = sent < headSize ? std::min(piece, headSize - sent) : std::min(piece, reply.trickleSize);
        // MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(client, out.data() + sent, piece, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return;
        }
        sent += size_t(n);
        if (reply.trickleSize > 0 && sent >= headSize && sent < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleDelayMs));
    }
    if (reply.stallAfter < 0)
        return;

    // Hold the connection silently until the client closes it or the server's time is up.
    ++m_stalling;
    while (!expired()) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, tickMs) <= 0)
            continue;
        char buf[512];
        if (::recv(client, buf, sizeof buf, 0) <= 0)
            break;
    }
    --m_stalling;
}

} // namespace testing_support
