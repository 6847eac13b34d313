/*
 * Works out the folders the program uses: each from a RENDO_* variable first, then from XDG
 * settings, the home folder, an installation located relative to the executable, or a fixed path.
 * InstalledFolder treats the executable as installed when the settings file lies in the
 * installation's settings folder. The program, data and engine folders resolve from that
 * installation. RuntimeFolder may create a folder in /tmp and throws when that folder does not
 * belong to the user.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/file_paths.h"
#include "platform/text_case.h"

namespace rendo {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give empty text, so either falls through to the next
    // choice.
    return v != nullptr ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty()) {
        // Without HOME, the password database supplies the home folder.
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
    }
    return ExcludeTrailingPathDelimiter(home);
}

// XDG_<NAME>_DIR of ~/.config/user-dirs.dirs ("$HOME/Documents" style), empty when absent.
std::string XdgUserFolder(std::string_view name) {
    const std::string home = HomeFolder();
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    for (std::string line; std::getline(in, line);) {
        // Only a line that starts exactly with the key matches; a missing file reads no lines and
        // gives an empty result.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded: "$HOME/Documents" with home /home/u becomes
        // /home/u/Documents.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        return ExcludeTrailingPathDelimiter(value);
    }
    return {};
}

std::string UserFolder(const char* override, std::string_view xdgName) {
    std::string dir = Env(override);
    if (dir.empty()) dir = XdgUserFolder(xdgName);
    if (dir.empty()) dir = HomeFolder();
    if (dir.empty()) dir = ProgramFolder();
    return ExcludeTrailingPathDelimiter(dir);
}

// An installed program finds its folders relative to its own, so that a package unpacked into
// another root (dpkg -x) works as well as one installed in "/". The build passes the relative
// paths; an executable is installed when its settings file lies there.
#ifndef RENDO_CONF_FROM_BIN
#define RENDO_CONF_FROM_BIN "../../etc/rendo"
#endif
#ifndef RENDO_DATA_FROM_BIN
#define RENDO_DATA_FROM_BIN "../share/rendo"
#endif
#ifndef RENDO_ENGINE_FROM_BIN
#define RENDO_ENGINE_FROM_BIN "../lib/rendo/firebird"
#endif
#ifndef RENDO_BUILD_ENGINE_DIR
// This empty default leaves EngineSettingsFolder empty when the executable is not installed.
#define RENDO_BUILD_ENGINE_DIR ""
#endif

std::string InstalledFolder(const char* fromBin) {
    const std::string exe = ExecutableFolder();
    if (exe.empty()) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    // For an executable in /usr/bin, the settings file is looked for under
    // /usr/bin/../../etc/rendo, which is /etc/rendo.
    if (!fs::is_regular_file(fs::path(exe) / RENDO_CONF_FROM_BIN / kToolSettingsFileName, ec)) return {};
    // lexically_normal collapses the ".." steps: /usr/bin with ../share/rendo gives
    // /usr/share/rendo.
    return (fs::path(exe) / fromBin).lexically_normal().string();
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    // The link /proc/self/exe names the running executable on Linux; any failure gives an empty
    // folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string ProgramFolder() {
    std::string dir = Env("RENDO_PROGRAM_DIR");
    if (dir.empty()) dir = InstalledFolder(RENDO_CONF_FROM_BIN);
    return ExcludeTrailingPathDelimiter(dir.empty() ? ExecutableFolder() : dir);
}

std::string ProgramDataFolder() {
    const std::string dir = InstalledFolder(RENDO_DATA_FROM_BIN);
    // Unlike ProgramFolder, this folder cannot be moved by a variable.
    return ExcludeTrailingPathDelimiter(dir.empty() ? ExecutableFolder() : dir);
}

std::string EngineSettingsFolder() {
    const std::string dir = InstalledFolder(RENDO_ENGINE_FROM_BIN);
    return ExcludeTrailingPathDelimiter(dir.empty() ? RENDO_BUILD_ENGINE_DIR : dir);
}

std::string CommonAppDataFolder() {
    const std::string dir = Env("RENDO_COMMON_APPDATA");
    return ExcludeTrailingPathDelimiter(dir.empty() ? "/var/lib" : dir);
}

std::string UserAppDataFolder() {
    std::string dir = Env("RENDO_USER_APPDATA");
    if (dir.empty()) dir = Env("XDG_DATA_HOME");
    if (dir.empty()) {
        const std::string home = HomeFolder();
        if (!home.empty()) dir = home + "/.local/share";
    }
    return ExcludeTrailingPathDelimiter(dir);
}

std::string ApplicationDataFolder(bool common) {
    const std::string dir = common ? CommonAppDataFolder() : UserAppDataFolder();
    // An empty user folder (no variable set and no home) falls back to the program folder.
    return dir.empty() ? ProgramFolder() : dir;
}

std::string DocumentsFolder() { return UserFolder("RENDO_DOCUMENTS", "DOCUMENTS"); }

std::string DesktopFolder() { return UserFolder("RENDO_DESKTOP", "DESKTOP"); }

std::string DesktopOrDocuments(std::string_view word) {
    // The word is compared in lower case, so "Desktop" and "DESKTOP" both pick the desktop.
    const std::string w = LowerAscii(word);
    if (w == "desktop") return DesktopFolder();
    if (w == "mydocument") return DocumentsFolder();
    return ProgramFolder();
}

std::string TempVariableFolder() {
    const std::string dir = Env("TMPDIR");
    return ExcludeTrailingPathDelimiter(dir.empty() ? "/tmp" : dir);
}

std::string TemporaryFolder(std::string_view def) {
    const std::string dir = TempVariableFolder();
    return FolderExists(dir) ? dir : std::string(def);
}

std::string RuntimeFolder() {
    std::string dir = Env("RENDO_RUNTIME_DIR");
    if (dir.empty()) dir = Env("XDG_RUNTIME_DIR");
    if (!dir.empty()) return ExcludeTrailingPathDelimiter(dir);
    // A folder in /tmp: refuse one that another user made, so nobody can plant sockets or locks.
    dir = "/tmp/rendo-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is ignored because the folder may already exist; this lstat decides.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at that name fails S_ISDIR, and a folder
    // owned by another uid fails the owner test.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("the runtime folder " + dir + " is not a private folder");
    return dir;
}

// Both this and SystemDriveRoot return fixed paths: the system library folder and the file system
// root.
std::string SystemDirectory() { return "/usr/lib"; }

std::string SystemDriveRoot() { return "/"; }

}  // namespace rendo
