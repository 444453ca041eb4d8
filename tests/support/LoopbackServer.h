#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the network tests. It plays the storefront: the tests
// point http_proxy at it, so the program's real addresses (http://www.amazon.com/…) arrive here
// unchanged in the request line. Every connection is served on a thread of its own, so that
// clients that fetch in parallel are served in parallel; "Connection: close" on every reply.
// The server stops by itself after its lifetime, whatever the clients do, and its destructor
// waits for every connection's thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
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
    // When the server had read the whole request: the server keeps its requests in this order.
    std::chrono::steady_clock::time_point arrived;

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

// A page of HTML in UTF-8.
HttpReply htmlReply(std::string body);

// Removes every proxy setting of this process's environment but http_proxy, so that none sends
// a request around the loopback storefront or elsewhere.
void clearOtherProxies();
// Points this process's http_proxy at the loopback `port`.
void proxyThrough(int port);

// How many requests a handler works on at once, and the most so far: a handler counts itself
// for as long as it holds a `Held`. Unlike maxConcurrent, which counts connections until their
// threads end, it sees only the time the handler takes over a request.
class RequestsOnHand
{
public:
    class Held
    {
    public:
        explicit Held(RequestsOnHand &count) : m_count(count)
        {
            const int now = ++m_count.m_now;
            for (int most = m_count.m_most; now > most && !m_count.m_most.compare_exchange_weak(most, now);) {
            }
        }
        ~Held() { --m_count.m_now; }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        RequestsOnHand &m_count;
    };

    int most() const { return m_most; }
    void reset() { m_most = 0; }

private:
    std::atomic<int> m_now{0};
    std::atomic<int> m_most{0};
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
    // Called on the connection's thread: requests that come in at the same time are handled at
    // the same time, so a handler guards whatever it changes.
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    explicit LoopbackServer(Handler handler,
                            std::chrono::milliseconds lifetime = std::chrono::seconds(50));
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return m_port; }
    // In the order they arrived.
    std::vector<HttpRequest> requests() const;
    // True while a reply holds its connection without sending.
    bool stalling() const { return m_stalling > 0; }
    // The most connections that were open at the same time so far.
    int maxConcurrent() const { return m_maxOpen; }

private:
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void serve();
    void handle(int client);
    bool expired() const;
    // Joins the threads of the connections that have ended (of all of them with `all`).
    void joinConnections(bool all);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_stalling{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_maxOpen{0};
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
    // Only the accepting thread touches the list.
    std::list<Connection> m_connections;
    std::thread m_thread;
};

} // namespace testing_support
