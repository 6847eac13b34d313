/*
 * Makes a unique folder under the system's temporary folder with mkdtemp and removes the whole
 * tree when the object is destroyed. Copying is deleted, so exactly one object owns and removes
 * each folder. WriteBytes and ReadBytes are binary whole-file helpers for the tests.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace rendo::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rendo-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // buffer and not a string literal.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Owner rights are put back first so that a folder a test made read-only can still be
        // emptied; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Gives the full path of an entry inside the folder as a string, e.g. folder / "a.txt".
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file unchanged; a missing file leaves the stream failed and gives an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace rendo::testing
