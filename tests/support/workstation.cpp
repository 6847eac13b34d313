// Runs a command as an office's workstation would: in a mount namespace of its own where every
// data root of the database server is covered by an empty folder, so that the command sees the
// server's files only through the server. The server, outside, keeps its view.
//
//   rendo-test-workstation [--roots FILE] COMMAND [ARG...]
//
// Needs the right to make mount namespaces (root). Exit 125 when the namespace cannot be made.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "server/file_roots.h"

int main(int argc, char** argv) {
    int first = 1;
    std::string rootsFile = rendo::server::kFileRootsConfig;
    if (argc > 2 && std::string(argv[1]) == "--roots") {
        rootsFile = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::cerr << "usage: rendo-test-workstation [--roots FILE] COMMAND [ARG...]\n";
        return 125;
    }
    const auto roots = rendo::server::ReadFileRoots(rootsFile);
    if (roots.empty()) {
        std::cerr << "rendo-test-workstation: no data root in " << rootsFile << "\n";
        return 125;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        std::cerr << "rendo-test-workstation: unshare: " << std::strerror(errno) << "\n";
        return 125;
    }
    // Nothing mounted here may reach the server's view.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::cerr << "rendo-test-workstation: mount --make-rprivate /: " << std::strerror(errno) << "\n";
        return 125;
    }
    for (const auto& root : roots) {
        if (::mount("rendo-workstation", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    "size=64k,mode=0755") != 0) {
            std::cerr << "rendo-test-workstation: cover " << root << ": " << std::strerror(errno) << "\n";
            return 125;
        }
    }
    // A current folder inside a root would still reach the files below it.
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd != nullptr) {
        if (::chdir(cwd) != 0 && ::chdir("/") != 0) return 125;
        std::free(cwd);
    }
    ::execvp(argv[first], argv + first);
    std::cerr << "rendo-test-workstation: " << argv[first] << ": " << std::strerror(errno) << "\n";
    return 127;
}
