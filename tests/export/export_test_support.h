/*
 * Gives export tests a private temporary folder that deletes itself, plus helpers that read and
 * write whole files as raw bytes.
 */
#pragma once
// Temporary folders and file helpers for the export tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rendo::test {

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rendo-xml-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder;
        // failure aborts the run.
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // Errors are swallowed so the destructor never throws during teardown.
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable, so exactly one object removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Every entry of the folder, by name.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // Order follows the directory iterator and is unspecified; sort before comparing.
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // Replaces any existing contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace rendo::test
