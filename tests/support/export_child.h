#pragma once
// The child side of a test that runs the real rendo-export in a process of its own: after fork,
// with standard error already on the test's pipe.

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace rendo::test {

// Sets `vars` (one with an empty value is taken out of the environment) and the step to pause at,
// when given, and becomes `binary args...`; never returns.
[[noreturn]] inline void ExecExportChild(const char* binary, const std::vector<std::pair<std::string, std::string>>& vars,
                                         const std::string& pauseAt, const std::vector<std::string>& args) {
    for (const auto& [name, value] : vars) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!pauseAt.empty()) ::setenv("RENDO_TEST_PAUSE_AT", pauseAt.c_str(), 1);
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace rendo::test
