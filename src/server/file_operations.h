#pragma once
// The file operations a client may ask the database server for, confined to the data roots.
// They run with the server's rights for any logged-on user, so every path is resolved first
// (realpath of the part that exists, no ".." at all) and must lie below one of the roots;
// anything else is refused with a code and never touched. Failures are codes, never exceptions.

#include <string>
#include <string_view>
#include <vector>

namespace rendo::server {

// WBOOL of the procedures: 1 done or exists, 0 not; the negative codes say why nothing was done.
enum FileResult : int {
    kFileNo = 0,
    kFileDone = 1,
    kFileRefused = -1,     // not absolute, "..", or resolves outside every root (a symlink out too)
    kFileNoRoot = -2,      // no configured root exists on this server
    kFileFailed = -3,      // the system refused the operation (rights, I/O)
    kFileBadRequest = -4,  // unknown mode word, empty path
};

// FEXIST, FCOPY (path1 to path2, replacing a file there), FDEL; the mode in any letter case.
int FileOperation(std::string_view mode, std::string_view path1, std::string_view path2,
                  const std::vector<std::string>& roots);
// DEXIST, MKDIR (one level), RMDIR (an empty folder).
int DirectoryTest(std::string_view mode, std::string_view path, const std::vector<std::string>& roots);

// Whether `path` resolves to something strictly below one of the roots (not a root itself).
bool InsideRoots(std::string_view path, const std::vector<std::string>& roots);

// A path is its own short name here; "." and doubled "/" are dropped so that names compare.
// Only the text is looked at, never the disk.
std::string ShortFileName(std::string_view path);

}  // namespace rendo::server
