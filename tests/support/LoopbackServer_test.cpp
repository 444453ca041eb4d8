// The loopback server itself, where the network tests lean on it: connections that come in at
// the same time are served at the same time, and what it records of them.

#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

// Sends a GET for `path` on a connection of its own; all that comes back until the server
// closes it.
std::string get(int port, const std::string &path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            reply.append(buf, size_t(n));
    }
    ::close(fd);
    return reply;
}

} // namespace

TEST(LoopbackServer, ServesConnectionsAtTheSameTime)
{
    // Each handler waits until every request is in: a server that took one connection at a time
    // would leave the first one waiting alone until it gives up.
    constexpr int clients = 3;
    std::mutex mutex;
    std::condition_variable allIn;
    int handled = 0;
    LoopbackServer server([&](const HttpRequest &) {
        std::unique_lock lock(mutex);
        ++handled;
        allIn.notify_all();
        const bool together = allIn.wait_for(lock, std::chrono::seconds(10), [&] { return handled == clients; });
        HttpReply reply;
        reply.body = together ? "together" : "alone";
        return reply;
    });

    std::vector<std::string> replies(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { replies[size_t(i)] = get(server.port(), "/" + std::to_string(i)); });
    for (std::thread &t : threads)
        t.join();

    for (const std::string &reply : replies)
        EXPECT_TRUE(reply.ends_with("\r\n\r\ntogether")) << reply;
    EXPECT_EQ(server.maxConcurrent(), clients);
    const std::vector<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), size_t(clients));
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_LE(requests[i - 1].arrived, requests[i].arrived);
}
