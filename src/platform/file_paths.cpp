/*
 * String routines that add, drop or normalise the '/' delimiter and cut the folder part off a
 * path, plus filesystem checks that report failure as false instead of throwing.
 */
#include "platform/file_paths.h"

#include <algorithm>
#include <filesystem>

namespace rendo {

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    // An empty path becomes "/".
    if (out.empty() || out.back() != kPathDelimiter) out += kPathDelimiter;
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    // Only one delimiter is removed, so "a//" becomes "a/".
    if (out.size() > 1 && out.back() == kPathDelimiter) out.pop_back();
    return out;
}

std::string TrimTrailingPathDelimiters(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathDelimiter) path.remove_suffix(1);
    return std::string(path);
}

std::string NormalisePathDelimiters(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', kPathDelimiter);
    return out;
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns a failed check into false rather than an exception.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool MakeFolder(const std::string& path) {
    if (path.empty()) return false;
    if (FolderExists(path)) return true;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by checking again, so a folder that another process made in the meantime
    // still counts.
    return FolderExists(path);
}

std::string ExtractFileDir(std::string_view path) {
    const auto slash = path.rfind(kPathDelimiter);
    if (slash == std::string_view::npos) return {};
    // "/a" gives "/", and "a/b/c" gives "a/b".
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

}  // namespace rendo
