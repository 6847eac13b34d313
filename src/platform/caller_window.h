#pragma once
// The window of the program that started us, reached through its datagram socket
// <runtime>/windows/<handle>. A handle without a socket is a window that does not exist:
// every call then does nothing.

#include <cstdint>
#include <string>

namespace rendo {

class CallerWindow {
public:
    CallerWindow(std::uint32_t handle, std::string runtimeFolder)
        : handle_(handle), runtimeFolder_(std::move(runtimeFolder)) {}

    std::uint32_t Handle() const { return handle_; }
    std::string SocketPath() const;

    // Each returns whether the datagram was delivered.
    bool Enable(bool enable) const;
    bool Foreground() const;
    bool Post(std::uint32_t message, std::int32_t wparam, std::int32_t lparam) const;

private:
    bool Send(const std::string& datagram) const;

    std::uint32_t handle_;
    std::string runtimeFolder_;
};

}  // namespace rendo
