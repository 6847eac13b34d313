/*
 * Makes a unique folder under TMPDIR, or under /tmp when TMPDIR is unset or empty, using mkdtemp.
 * On destruction it removes the folder and everything in it, ignoring any errors.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace rendo::test {

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rendo-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::MakeDir(const std::string& name) const {
    const auto dir = path_ / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace rendo::test
