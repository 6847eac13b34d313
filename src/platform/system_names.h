#pragma once

#include <cstdint>
#include <string>

#include "platform/run_mode.h"

namespace rendo {

// Name of the real user of the process; empty when unknown.
std::string LogonUserName();
// In the third run mode the logon user ("ANONYMOUS" when empty) stands for the computer; otherwise the
// host name, "PCNAME-ERROR" when it cannot be read.
std::string ComputerName(RunMode runMode, const std::string& logonUser);
// The major version that version-dependent rules compare with: a current system.
constexpr std::int32_t kPlatformMajorVersion = 10;

}  // namespace rendo
