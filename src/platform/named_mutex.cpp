/*
 * Gives each mutex name a lock file under `<runtime>/mutex`. `Create` takes an exclusive
 * non-blocking `flock` and keeps its descriptor in `fd_` until `Release` or destruction. `Exists`
 * probes the same file with a shared non-blocking lock and lets it go at once.
 */
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_paths.h"
#include "platform/system_error_text.h"

namespace rendo {

std::string NamedMutex::LockPath(std::string_view name, const std::string& runtimeFolder) {
    // The name becomes a file name: nothing in it may leave the mutex folder.
    std::string file;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        // Example: "a/b:c" becomes "a_b_c". Names that differ only in replaced characters share
        // one lock file.
        file += plain ? c : '_';
    }
    // An empty name becomes "_", and ".." becomes "_..", so the file name can never be "." or
    // "..".
    if (file.empty() || file.front() == '.') file.insert(0, "_");
    return IncludeTrailingPathDelimiter(runtimeFolder) + "mutex/" + file + ".lock";
}

bool NamedMutex::Exists(std::string_view name, const std::string& runtimeFolder) {
    const std::string path = LockPath(name, runtimeFolder);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // No lock file means no process has created this mutex, so it cannot be held.
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // Any failure other than a held lock reports "not held".
        held = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

bool NamedMutex::Create(std::string_view name, const std::string& runtimeFolder, std::string* why) {
    // Any earlier lock is dropped first, so a failed `Create` leaves this object holding nothing.
    Release();
    const auto fail = [why](int error) {
        if (why != nullptr) *why = SystemErrorText(error);
        return false;
    };
    const std::string folder = IncludeTrailingPathDelimiter(runtimeFolder) + "mutex";
    if (!MakeFolder(folder)) {
        if (why != nullptr) *why = "フォルダを作成できませんでした: " + folder;
        return false;
    }
    const std::string path = LockPath(name, runtimeFolder);
    // `O_NOFOLLOW` makes the open fail when the lock path is a symlink.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // `why` stays untouched here, which separates a busy mutex from a system failure.
        if (error == EWOULDBLOCK) return false;  // another holder
        return fail(error);
    }
    fd_ = fd;
    return true;
}

void NamedMutex::Release() {
    // The file stays: removing it would let a second holder lock a new file beside the old lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace rendo
