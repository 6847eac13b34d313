#pragma once
// A unique folder under TMPDIR (else /tmp) for one test, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace rendo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    // Path of a name inside the folder (nothing is created).
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Creates a sub-folder (and its parents) and returns its path.
    std::string MakeDir(const std::string& name) const;

private:
    std::filesystem::path path_;
};

}  // namespace rendo::test
