/*
 * Carries out a client's file and directory requests only on paths that resolve inside one of the
 * configured roots. Each request first passes Resolve, which splits the absolute path, refuses
 * "..", follows symlinks in the part that exists and checks the result against the roots; any code
 * other than kFileDone is returned as it is. A root may be tested for existence but is never
 * deleted, copied onto, made or removed. Copies go through a temporary file that is renamed over
 * the target.
 */
#include "server/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/text_case.h"

namespace rendo::server {

namespace {

// The components of an absolute path without "" and "."; false for "..", NUL or a relative path.
bool SplitPath(std::string_view path, std::vector<std::string>& parts) {
    // A NUL inside the path is refused because the C calls would see the path cut short there.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts from doubled or trailing slashes and "." parts are dropped: "/a//./b/" gives
        // {a, b}, and "/" gives no parts.
        if (part.empty() || part == ".") continue;
        // ".." is refused outright rather than resolved, so "/data/x/../y" fails even though it
        // would stay inside "/data".
        if (part == "..") return false;
        parts.emplace_back(part);
    }
    return true;
}

struct Resolved {
    int code = kFileDone;  // kFileDone: path is valid
    std::string path;
    bool isRoot = false;   // the path is one of the roots itself
};

bool Below(const std::string& path, const std::string& root) {
    // Any path other than "/" lies below a "/" root. For other roots the next character must be
    // '/', so "/data2" is not below "/data", and "/data" itself is not below it (equality is
    // checked apart).
    if (root == "/") return path.size() > 1;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The real location of a path: the longest part that exists resolved by realpath (symlinks
// followed), the rest appended as written. It must lie inside a root.
Resolved Resolve(std::string_view path, const std::vector<std::string>& roots) {
    Resolved r;
    // Checked in this order: an empty path is a bad request, a relative path or one with ".." or
    // NUL is refused, and no roots at all gives kFileNoRoot.
    if (path.empty()) return {kFileBadRequest, {}, false};
    std::vector<std::string> parts;
    if (!SplitPath(path, parts)) return {kFileRefused, {}, false};
    if (roots.empty()) return {kFileNoRoot, {}, false};
    // Tries the whole path first and drops one trailing component per pass until realpath
    // succeeds, with keep 0 trying "/". Example: "/data/new/f.txt" where only "/data" exists
    // resolves "/data" and appends "new" and "f.txt".
    for (std::size_t keep = parts.size();; --keep) {
        std::string prefix(keep == 0 ? "/" : "");
        for (std::size_t i = 0; i < keep; ++i) prefix += "/" + parts[i];
        char* real = realpath(prefix.c_str(), nullptr);
        if (real != nullptr) {
            r.path = real;
            std::free(real);
            // Avoids a double slash when the resolved prefix is "/".
            for (std::size_t i = keep; i < parts.size(); ++i) r.path += (r.path == "/" ? "" : "/") + parts[i];
            break;
        }
        // Only a missing or non-directory component is a reason to shorten the path; any other
        // error fails the request, as does failing to resolve even "/".
        if ((errno != ENOENT && errno != ENOTDIR) || keep == 0) return {kFileFailed, {}, false};
    }
    // Roots are compared as written, and the first root that equals or contains the path decides.
    for (const std::string& root : roots) {
        if (r.path == root) {
            r.isRoot = true;
            return r;
        }
        if (Below(r.path, root)) return r;
    }
    return {kFileRefused, {}, false};
}

bool IsRegularFile(const std::string& path) {
    // stat follows symlinks, so a link to a regular file counts as one.
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path) {
    // For "/a" the slash is at 0 and the parent is "/"; for "/a/b" it is "/a".
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Loops over short writes and retries on EINTR; any other error fails the copy.
bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies to a temporary file beside the target and renames it over the target: the rename
// replaces a name inside the root, never what a symlink there points to, and a failed copy
// leaves the old file as it was.
int CopyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing source answers kFileNo, any other open error kFileFailed.
    if (in < 0) return errno == ENOENT ? kFileNo : kFileFailed;
    std::string temp = Parent(to) + "/.rendo-copy-XXXXXX";
    // mkostemp replaces the XXXXXX in place, so temp then holds the real temporary name used by
    // rename and unlink.
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        close(in);
        return err == ENOENT || err == ENOTDIR ? kFileNo : kFileFailed;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (!WriteAll(out, buf, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The mode is set to 0660 because mkostemp creates the file 0600, and fsync comes before the
    // rename so that the replacing file has its data on disk.
    ok = ok && fchmod(out, 0660) == 0 && fsync(out) == 0;
    // close runs even after an earlier failure, and its own failure also fails the copy.
    ok = close(out) == 0 && ok;
    close(in);
    if (ok && rename(temp.c_str(), to.c_str()) == 0) return kFileDone;
    // On any failure the temporary file is removed and the target keeps its old content.
    unlink(temp.c_str());
    return kFileFailed;
}

}  // namespace

int FileOperation(std::string_view mode, std::string_view path1, std::string_view path2,
                  const std::vector<std::string>& roots) {
    // The mode word is matched in ASCII upper case, so "fcopy" works too.
    const std::string word = UpperAscii(mode);
    if (word != "FEXIST" && word != "FCOPY" && word != "FDEL") return kFileBadRequest;
    if (path1.empty() || (word == "FCOPY" && path2.empty())) return kFileBadRequest;
    const Resolved source = Resolve(path1, roots);
    if (source.code != kFileDone) return source.code;
    // FEXIST is answered before the root check, so a root may be tested; a root that is a
    // directory answers kFileNo.
    if (word == "FEXIST") return IsRegularFile(source.path) ? kFileDone : kFileNo;
    if (source.isRoot) return kFileRefused;
    if (word == "FDEL") {
        struct stat st{};
        if (lstat(source.path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kFileNo : kFileFailed;
        // Only a regular file is deleted; a directory or any other kind answers kFileNo.
        if (!S_ISREG(st.st_mode)) return kFileNo;
        return unlink(source.path.c_str()) == 0 ? kFileDone : kFileFailed;
    }
    const Resolved target = Resolve(path2, roots);
    if (target.code != kFileDone) return target.code;
    if (target.isRoot) return kFileRefused;
    // The source must be a regular file and the target must not be a directory, so FCOPY never
    // copies into a directory by its name; the target's parent must already exist.
    if (!IsRegularFile(source.path) || IsDirectory(target.path)) return kFileNo;
    if (!IsDirectory(Parent(target.path))) return kFileNo;
    return CopyFile(source.path, target.path);
}

bool InsideRoots(std::string_view path, const std::vector<std::string>& roots) {
    const Resolved r = Resolve(path, roots);
    // A root itself does not count as inside.
    return r.code == kFileDone && !r.isRoot;
}

int DirectoryTest(std::string_view mode, std::string_view path, const std::vector<std::string>& roots) {
    const std::string word = UpperAscii(mode);
    if (word != "DEXIST" && word != "MKDIR" && word != "RMDIR") return kFileBadRequest;
    const Resolved dir = Resolve(path, roots);
    if (dir.code != kFileDone) return dir.code;
    if (word == "DEXIST") return IsDirectory(dir.path) ? kFileDone : kFileNo;
    // A root is the server administrator's, not a client's, to make or remove.
    if (dir.isRoot) return kFileRefused;
    if (word == "MKDIR") {
        // Answers kFileNo when the directory already exists or its parent is missing; the new
        // directory gets 0770 less the umask.
        if (mkdir(dir.path.c_str(), 0770) == 0) return kFileDone;
        return errno == EEXIST || errno == ENOENT || errno == ENOTDIR ? kFileNo : kFileFailed;
    }
    // Answers kFileNo for a non-empty, missing or non-directory path; both ENOTEMPTY and EEXIST
    // are taken as the non-empty case.
    if (rmdir(dir.path.c_str()) == 0) return kFileDone;
    return errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT || errno == ENOTDIR ? kFileNo : kFileFailed;
}

// Unlike SplitPath this keeps ".." and relative paths and never looks at the file system:
// "a//./b/" gives "a/b", "//x" gives "/x", "/./" gives "/", and empty text stays empty.
std::string ShortFileName(std::string_view path) {
    std::string out;
    const bool absolute = !path.empty() && path.front() == '/';
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (!out.empty() || absolute) out += '/';
        out += part;
    }
    return out.empty() && absolute ? "/" : out;
}

}  // namespace rendo::server
