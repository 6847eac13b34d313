#pragma once
// Small path routines. Paths use "/"; a text written with "\\" is normalised on the way in.

#include <string>
#include <string_view>

namespace rendo {

constexpr char kPathDelimiter = '/';

std::string IncludeTrailingPathDelimiter(std::string_view path);
// The root "/" stays as it is.
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Every trailing "/" off, as a folder written "a//" is still "a"; the root "/" stays.
std::string TrimTrailingPathDelimiters(std::string_view path);
// Every "\\" as "/".
std::string NormalisePathDelimiters(std::string_view path);
// Creates the folder with its missing parents; true when it exists afterwards.
bool MakeFolder(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// The folder part of a path, without a trailing "/" ("" for a bare name).
std::string ExtractFileDir(std::string_view path);

}  // namespace rendo
