#pragma once

#include <cstdint>
#include <string>

namespace rendo {

// Name of the real user of the process; empty when unknown.
std::string LogonUserName();
// In run mode 2 the logon user ("ANONYMOUS" when empty) stands for the computer; otherwise the
// host name, "PCNAME-ERROR" when it cannot be read.
std::string ComputerName(std::uint8_t runMode, const std::string& logonUser);
// The major version that version-dependent rules compare with: a current system.
constexpr std::int32_t kPlatformMajorVersion = 10;

}  // namespace rendo
