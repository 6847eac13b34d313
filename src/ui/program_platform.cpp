/*
 * Routes single-instance locks to NamedMutex under the runtime folder, and window actions to a
 * CallerWindow made afresh for each call from the window id.
 */
#include "ui/program_platform.h"

#include "platform/caller_window.h"

namespace rendo::ui {

bool LocalProgramPlatform::MutexExists(const std::string& name) { return NamedMutex::Exists(name, runtime_); }

// Creation goes through own_, the lock ReleaseMutex later releases; MutexExists only asks and
// keeps nothing.
bool LocalProgramPlatform::CreateMutex(const std::string& name) { return own_.Create(name, runtime_); }

void LocalProgramPlatform::EnableWindow(std::uint32_t window, bool enable) {
    CallerWindow(window, runtime_).Enable(enable);
}

void LocalProgramPlatform::SetForegroundWindow(std::uint32_t window) { CallerWindow(window, runtime_).Foreground(); }

void LocalProgramPlatform::PostMessage(std::uint32_t window, std::uint32_t message, std::int32_t wparam,
                                       std::int32_t lparam) {
    CallerWindow(window, runtime_).Post(message, wparam, lparam);
}

}  // namespace rendo::ui
