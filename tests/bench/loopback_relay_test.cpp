// The bench's line relay against an echo server of the test's own on the loopback: what it counts
// for a known exchange, how long it holds packets, and that bytes and closes pass unchanged.

#include "loopback_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace rendo::bench {
namespace {

using namespace std::chrono_literals;

// Sends back whatever each connection sends, as it arrives, and closes when its client does.
class EchoServer {
public:
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(0);
        socklen_t length = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            throw std::runtime_error("echo server");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                connections_.emplace_back([c] {
                    std::vector<char> buffer(65536);
                    for (ssize_t n; (n = ::recv(c, buffer.data(), buffer.size(), 0)) > 0;)
                        for (ssize_t sent = 0, s; sent < n; sent += s)
                            if ((s = ::send(c, buffer.data() + sent, static_cast<std::size_t>(n - sent),
                                            MSG_NOSIGNAL)) <= 0)
                                break;
                    ::close(c);
                });
            }
        });
    }
    ~EchoServer() {
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        for (auto& t : connections_) t.join();
        ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<std::thread> connections_;
};

class Client {
public:
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(port);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    }
    ~Client() { ::close(fd_); }
    void Send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            sent += static_cast<std::size_t>(n);
        }
    }
    void CloseSending() { ::shutdown(fd_, SHUT_WR); }
    // Up to `size` bytes, fewer when the other side closed first.
    std::string Receive(std::size_t size) {
        std::string bytes;
        char buffer[65536];
        while (bytes.size() < size) {
            const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    // One request and its whole answer.
    std::string Turn(const std::string& request) {
        Send(request);
        return Receive(request.size());
    }

private:
    int fd_ = -1;
};

TEST(LoopbackRelay, CountsRequestsRoundTripsAndConnectionsOfAKnownExchange) {
    EchoServer echo;
    std::mutex seenMutex;
    std::vector<std::pair<std::int64_t, std::string>> seen;
    {
        LoopbackRelay relay(echo.Port());
        relay.OnRequest = [&](std::int64_t connection, std::span<const unsigned char> packet) {
            std::lock_guard lock(seenMutex);
            seen.emplace_back(connection, std::string(packet.begin(), packet.end()));
        };
        Client first(relay.Port());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(first.Turn("turn-" + std::to_string(i) + "/1"), "turn-" + std::to_string(i) + "/1");
        // Counted anew from here: the first connection's turns are gone, the connection stays counted.
        relay.ResetCounts();
        EXPECT_EQ(first.Turn("turn-5/1"), "turn-5/1");
        Client second(relay.Port());
        EXPECT_EQ(second.Turn("turn-0/2"), "turn-0/2");
        EXPECT_EQ(first.Turn("turn-6/1"), "turn-6/1");
        EXPECT_EQ(second.Turn("turn-1/2"), "turn-1/2");

        const RelayCounts c = relay.Counts();
        EXPECT_EQ(c.Connections, 1);  // the second; the first was counted before the reset
        EXPECT_EQ(c.Requests, 4);
        EXPECT_EQ(c.Responses, 4);
        EXPECT_EQ(c.RoundTrips, 4);
        EXPECT_EQ(c.BytesUp, 32);
        EXPECT_EQ(c.BytesDown, 32);
        // The relay ends with both connections still open on the client's side.
    }
    std::lock_guard lock(seenMutex);
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen.front(), std::make_pair(std::int64_t{1}, std::string("turn-0/1")));
    EXPECT_EQ(seen[6], std::make_pair(std::int64_t{2}, std::string("turn-0/2")));
}

TEST(LoopbackRelay, RequestsSentWithoutWaitingMakeOneRoundTrip) {
    EchoServer echo;
    LoopbackRelay relay(echo.Port(), 50ms);
    Client client(relay.Port());
    // Three sends that go out before any answer can come back; the answers come as one burst or
    // several, but the client waits once.
    client.Send("aaaa");
    client.Send("bbbb");
    client.Send("cccc");
    EXPECT_EQ(client.Receive(12), "aaaabbbbcccc");
    const RelayCounts c = relay.Counts();
    EXPECT_EQ(c.RoundTrips, 1);
    EXPECT_GE(c.Requests, 1);
    EXPECT_LE(c.Requests, 3);
}

TEST(LoopbackRelay, HoldsEveryPacketTheDelayEachWay) {
    EchoServer echo;
    LoopbackRelay relay(echo.Port(), 30ms);
    Client client(relay.Port());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(client.Turn("held"), "held");
    // Each turn crosses the relay twice; a busy machine only makes it longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * 2 * 30ms);
    EXPECT_EQ(relay.Delay(), 30ms);
    EXPECT_EQ(relay.Counts().RoundTrips, 3);
}

TEST(LoopbackRelay, BytesAndTheClosePassUnchanged) {
    EchoServer echo;
    for (const auto delay : {0ms, 2ms}) {
        SCOPED_TRACE(delay.count());
        LoopbackRelay relay(echo.Port(), delay);
        std::mt19937 random(7);
        std::string payload(3 * 1024 * 1024 + 17, '\0');
        for (char& ch : payload) ch = static_cast<char>(random());
        Client client(relay.Port());
        std::thread sender([&] {
            client.Send(payload);
            client.CloseSending();
        });
        // Everything comes back, then the server's close.
        const std::string back = client.Receive(payload.size() + 1);
        sender.join();
        EXPECT_EQ(back.size(), payload.size());
        EXPECT_TRUE(back == payload);
        const RelayCounts c = relay.Counts();
        EXPECT_EQ(c.BytesUp, static_cast<std::int64_t>(payload.size()));
        EXPECT_EQ(c.BytesDown, static_cast<std::int64_t>(payload.size()));
    }
}

TEST(LoopbackRelay, AServerThatIsDownClosesTheClientsConnection) {
    int port = 0;
    {
        EchoServer gone;  // a port that was just free and is free again
        port = gone.Port();
    }
    LoopbackRelay relay(port);
    Client client(relay.Port());
    EXPECT_EQ(client.Receive(1), "");
    EXPECT_EQ(relay.Counts().Connections, 0);
}

}  // namespace
}  // namespace rendo::bench
