/*
 * Reads the names a logon is recorded under: the real user from the password database, and the
 * computer name, which in the third run mode is that user.
 */
#include "platform/system_names.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace rendo {

std::string LogonUserName() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr)
        return {};
    return found->pw_name;
}

std::string ComputerName(RunMode runMode, const std::string& logonUser) {
    if (runMode == RunMode::Third) return logonUser.empty() ? "ANONYMOUS" : logonUser;
    char name[256] = {};
    // One byte is held back so the name stays NUL-terminated even when gethostname cuts it short.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "PCNAME-ERROR";
    return name;
}

}  // namespace rendo
