#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the network tests. It plays the storefront: the tests
// point http_proxy at it, so the program's real addresses (http://www.amazon.com/…) arrive here
// unchanged in the request line. One connection at a time, "Connection: close" on every reply.
// The serving thread stops by itself after its lifetime, whatever the client does.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpRequest
{
    std::string method;
    std::string target;  // absolute form through a proxy: "http://www.amazon.com/path"
    std::string version; // "HTTP/1.1"
    std::map<std::string, std::string> headers; // names in lower case
    std::string body; // as long as its Content-Length says

    std::string header(const std::string &lowerName) const;
    // The target without scheme and host.
    std::string path() const;
};

struct HttpReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Send the body in chunked encoding, without a length.
    bool chunked = false;
    // Stop after this many bytes of the whole response (head included) and keep the connection
    // open without sending, until the client gives up. -1 sends everything.
    long stallAfter = -1;
    // Send the body in pieces of this size with a pause between them (0: all at once).
    size_t trickleSize = 0;
    int trickleDelayMs = 0;
    // Close the connection without a byte of reply, like a server that died mid-run.
    bool dropConnection = false;
    // Wait this long before the reply goes out, like a server that takes its time.
    int delayMs = 0;
};

// A loopback port that is bound but never listens, for as long as this object lives:
// connections to it are refused, and no other process can take the port meanwhile.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class LoopbackServer
{
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit LoopbackServer(Handler handler,
                            std::chrono::milliseconds lifetime = std::chrono::seconds(50));
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return m_port; }
    std::vector<HttpRequest> requests() const;
    // True while a reply holds its connection without sending.
    bool stalling() const { return m_stalling; }


private:
    void serve();
    void handle(int client);
    bool expired() const;

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stalling{false};
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
    std::thread m_thread;
};

} // namespace testing_support
