/*
 * Sends one-line text commands to the caller's window as datagrams on the Unix socket named after
 * its handle under the runtime folder. Each public call builds its command and passes it to Send,
 * which opens a fresh socket for each datagram and reports only whether the whole datagram went
 * out.
 */
#include "platform/caller_window.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_paths.h"

namespace rendo {

std::string CallerWindow::SocketPath() const {
    return IncludeTrailingPathDelimiter(runtimeFolder_) + "windows/" + std::to_string(handle_);
}

bool CallerWindow::Enable(bool enable) const { return Send(enable ? "ENABLE 1" : "ENABLE 0"); }

bool CallerWindow::Foreground() const { return Send("FOREGROUND"); }

bool CallerWindow::Post(std::uint32_t message, std::int32_t wparam, std::int32_t lparam) const {
    return Send("POST " + std::to_string(message) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

bool CallerWindow::Send(const std::string& datagram) const {
    // Handle 0 is taken as no window, so nothing is sent.
    if (handle_ == 0) return false;
    const std::string path = SocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL; a longer path fails instead of being
    // cut.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A missing or dead socket (ENOENT, ECONNREFUSED) is a window that no longer exists.
    const ssize_t n = ::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    // A failed send (-1) or a short count both mean not delivered; MSG_DONTWAIT makes a full
    // receiver queue fail here instead of blocking.
    return n == static_cast<ssize_t>(datagram.size());
}

}  // namespace rendo
