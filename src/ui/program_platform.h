/*
 * Declares the local ProgramPlatform: named locks and caller-window actions, both resolved against
 * the runtime folder given at construction.
 */
#pragma once
// Single-instance locks and the caller's window on this machine.

#include <memory>
#include <string>

#include "platform/named_mutex.h"
#include "ui/wizard_backend.h"

namespace rendo::ui {

class LocalProgramPlatform : public ProgramPlatform {
public:
    explicit LocalProgramPlatform(std::string runtimeFolder) : runtime_(std::move(runtimeFolder)) {}

    bool MutexExists(const std::string& name) override;
    bool CreateMutex(const std::string& name) override;
    void ReleaseMutex() override { own_.Release(); }
    void EnableWindow(std::uint32_t window, bool enable) override;
    void SetForegroundWindow(std::uint32_t window) override;
    void PostMessage(std::uint32_t window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) override;

private:
    // Passed to every lock and window call this object makes.
    std::string runtime_;
    // The single lock this object creates and releases; CreateMutex and ReleaseMutex both act on
    // it.
    NamedMutex own_;
};

}  // namespace rendo::ui
