/*
 * Relays each TCP connection accepted on a loopback port of the system's choosing to the upstream
 * port, counting the traffic and optionally holding each packet for a delay. One acceptor thread
 * polls the listening socket and a wake pipe; for each client it connects upstream, builds a Link
 * and starts four threads, a reader and a writer for each direction. Readers stamp every chunk
 * with a due time and queue it; writers sleep until that time, then send. An empty packet marks
 * the end of a direction. The destructor wakes the acceptor, breaks every link, then destroys the
 * links, which joins their threads.
 */
#include "loopback_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <vector>

namespace rendo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The relay sends each packet as it comes; the ends decide their own batching.
void NoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// send may take only part of the buffer, so the loop advances until all is sent; EINTR retries,
// and an error or a zero return gives false. MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// One client connection and its connection to the server; each way has a reader, which counts
// and stamps the packets, and a writer, which sends them on when their time has come.
struct LoopbackRelay::Link {
    struct Packet {
        Clock::time_point due;
        std::vector<unsigned char> bytes;  // empty: the sender closed its side
    };
    struct Way {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Packet> queue;
        std::thread reader, writer;
    };

    std::int64_t number = 0;
    int clientFd = -1;
    int serverFd = -1;
    int lastWay = -1;  // 1 up, 0 down; guarded by the relay's counts mutex
    Way up, down;
    std::atomic<int> finished{0};  // threads done, of four

    // The four threads are joined before the descriptors close, so no thread reads or writes a
    // closed or reused descriptor.
    ~Link() {
        for (Way* w : {&up, &down}) {
            if (w->reader.joinable()) w->reader.join();
            if (w->writer.joinable()) w->writer.join();
        }
        ::close(clientFd);
        ::close(serverFd);
    }
    // Shutting down both sockets makes blocked recv calls return, so both readers queue their end
    // packets and every thread can finish.
    void Break() {
        ::shutdown(clientFd, SHUT_RDWR);
        ::shutdown(serverFd, SHUT_RDWR);
    }
};

LoopbackRelay::LoopbackRelay(int upstreamPort, std::chrono::microseconds delay)
    : upstreamPort_(upstreamPort), delayUs_(delay.count()) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::system_error(errno, std::generic_category(), "relay socket");
    // Port 0 lets bind choose a free port; getsockname then reads back which one it chose.
    sockaddr_in addr = Loopback(0);
    socklen_t length = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // errno is saved first, since close may overwrite it.
        const int error = errno;
        ::close(listenFd_);
        throw std::system_error(error, std::generic_category(), "relay listen");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackRelay::~LoopbackRelay() {
    const char stop = 1;
    // The byte wakes the acceptor's poll; the acceptor has to be joined before links_ is cleared,
    // so no new link is added during teardown.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds_[1], &stop, 1);
    acceptor_.join();
    {
        // Break comes before clear, because destroying a Link joins its readers, which would
        // otherwise stay blocked in recv.
        std::lock_guard lock(linksMutex_);
        for (auto& link : links_) link->Break();
        links_.clear();
    }
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

RelayCounts LoopbackRelay::Counts() const {
    std::lock_guard lock(countsMutex_);
    return counts_;
}

void LoopbackRelay::ResetCounts() {
    std::lock_guard lock(countsMutex_);
    counts_ = RelayCounts{};
}

void LoopbackRelay::AcceptLoop() {
    std::int64_t accepted = 0;
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A stop request wins over a connection waiting at the same time.
        if (fds[1].revents != 0) return;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Loopback(upstreamPort_);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            // As a line to a server that is down: the client sees its connection closed.
            if (server >= 0) ::close(server);
            ::close(client);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        auto link = std::make_unique<Link>();
        link->number = ++accepted;
        link->clientFd = client;
        link->serverFd = server;
        {
            std::lock_guard lock(countsMutex_);
            ++counts_.Connections;
        }
        // The list holds the Link by unique_ptr, so this reference stays valid after the move. It
        // is dropped only once all four threads have counted themselves finished.
        Link& l = *link;
        std::lock_guard lock(linksMutex_);
        // Links whose four threads are done go, so that a long run holds no more than it uses.
        links_.remove_if([](const std::unique_ptr<Link>& k) { return k->finished == 4; });
        links_.push_back(std::move(link));
        for (bool up : {true, false}) {
            Link::Way& way = up ? l.up : l.down;
            way.reader = std::thread([this, &l, up] { Pump(l, up); });
            way.writer = std::thread([&l, up] { Deliver(l, up); });
        }
    }
}

// lastWay starts at -1, so a server packet sent before any request is no round trip. For the
// sequence up, up, down, down, RoundTrips rises once, on the first down.
void LoopbackRelay::Counted(Link& link, bool up, std::size_t bytes) {
    std::lock_guard lock(countsMutex_);
    if (up) {
        ++counts_.Requests;
        counts_.BytesUp += static_cast<std::int64_t>(bytes);
    } else {
        ++counts_.Responses;
        counts_.BytesDown += static_cast<std::int64_t>(bytes);
        if (link.lastWay == 1) ++counts_.RoundTrips;
    }
    link.lastWay = up ? 1 : 0;
}

void LoopbackRelay::Pump(Link& link, bool up) {
    Link::Way& way = up ? link.up : link.down;
    const int from = up ? link.clientFd : link.serverFd;
    // A request is whatever one recv returns, up to 64 KiB.
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        Link::Packet packet;
        // The delay is read at receive time, so SetDelay changes only packets read after it.
        packet.due = Clock::now() + Delay();
        // A return of 0, or any error other than EINTR, leaves bytes empty, which the writer takes
        // as the end of this direction.
        if (n > 0) {
            packet.bytes.assign(buffer.begin(), buffer.begin() + n);
            Counted(link, up, packet.bytes.size());
            if (up && OnRequest) OnRequest(link.number, packet.bytes);
        }
        const bool end = packet.bytes.empty();
        {
            std::lock_guard lock(way.mutex);
            way.queue.push_back(std::move(packet));
        }
        way.ready.notify_one();
        if (end) break;
    }
    // The count rises only as the thread's last step, so the acceptor never frees a Link while
    // this thread still uses it.
    ++link.finished;
}

void LoopbackRelay::Deliver(Link& link, bool up) {
    Link::Way& way = up ? link.up : link.down;
    const int to = up ? link.serverFd : link.clientFd;
    for (;;) {
        Link::Packet packet;
        {
            std::unique_lock lock(way.mutex);
            way.ready.wait(lock, [&] { return !way.queue.empty(); });
            packet = std::move(way.queue.front());
            way.queue.pop_front();
        }
        // The end marker is passed on at once as a half-close, without waiting for its due time.
        if (packet.bytes.empty()) {
            ::shutdown(to, SHUT_WR);
            break;
        }
        // Each packet is stamped when it is read, so the delay does not add up along a queue. A
        // packet waiting behind another is held only until its own due time.
        std::this_thread::sleep_until(packet.due);
        if (!WriteAll(to, packet.bytes.data(), packet.bytes.size())) {
            link.Break();
            // The reader still ends this way's queue; nothing more is sent.
            std::unique_lock lock(way.mutex);
            // The wait looks at the back of the queue, so data packets still queued are dropped
            // unsent until the reader's end marker arrives.
            way.ready.wait(lock, [&] { return !way.queue.empty() && way.queue.back().bytes.empty(); });
            break;
        }
    }
    ++link.finished;
}

}  // namespace rendo::bench
