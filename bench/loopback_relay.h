#pragma once
// A relay on the loopback between a database client and its server, standing for the line of a
// branch office: the client connects to the relay's port, the relay to the server's. It counts
// what crosses it and can hold every packet a fixed time each way.
//
// A request is one client→server packet as the relay reads it (a send of the client, or several
// that arrived together); a round trip is one turn of direction on a connection, a client→server
// burst answered by a server→client one: the waits a slow line makes the client pay.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace rendo::bench {

// The address of `port` on the loopback (0: any free port).
sockaddr_in Loopback(int port);

struct RelayCounts {
    std::int64_t Connections = 0;
    std::int64_t Requests = 0;   // client→server packets
    std::int64_t Responses = 0;  // server→client packets
    std::int64_t RoundTrips = 0;
    std::int64_t BytesUp = 0;
    std::int64_t BytesDown = 0;
};

class LoopbackRelay {
public:
    // Listens on 127.0.0.1 on a port of the system's choosing; every connection accepted there is
    // passed on to 127.0.0.1:`upstreamPort`. Throws std::system_error when it cannot listen.
    explicit LoopbackRelay(int upstreamPort, std::chrono::microseconds delay = {});
    // Ends every connection still open.
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    int Port() const { return port_; }
    // How long each packet is held, each way; for packets read from now on.
    void SetDelay(std::chrono::microseconds delay) { delayUs_ = delay.count(); }
    std::chrono::microseconds Delay() const { return std::chrono::microseconds(delayUs_.load()); }

    RelayCounts Counts() const;
    void ResetCounts();

    // Told of each request as it is read: the connection's number (from 1 on, in the order of
    // accepting) and the packet's bytes. Set before any traffic; called on the relay's threads.
    std::function<void(std::int64_t connection, std::span<const unsigned char> packet)> OnRequest;

private:
    struct Link;
    void AcceptLoop();
    void Pump(Link& link, bool up);
    static void Deliver(Link& link, bool up);
    void Counted(Link& link, bool up, std::size_t bytes);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};  // a byte here stops the accepting loop
    int upstreamPort_ = 0;
    int port_ = 0;
    std::atomic<std::int64_t> delayUs_{0};
    mutable std::mutex countsMutex_;
    RelayCounts counts_;
    std::mutex linksMutex_;
    std::list<std::unique_ptr<Link>> links_;
    std::thread acceptor_;
};

}  // namespace rendo::bench
