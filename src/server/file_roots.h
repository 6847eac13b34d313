#pragma once
// The data roots a database server's file procedures may touch, read from a small config file:
// one absolute folder per line, "#" starts a comment. Nothing here links Firebird, so the rules
// are tested without a server.

#include <string>
#include <string_view>
#include <vector>

namespace rendo::server {

// Where the installed plugin reads its roots (the build may set another path).
#ifndef RENDO_FILE_ROOTS_CONFIG
#define RENDO_FILE_ROOTS_CONFIG "/etc/rendo/file-roots.conf"
#endif
inline constexpr const char* kFileRootsConfig = RENDO_FILE_ROOTS_CONFIG;

// The database users and roles that may call the file procedures, one per line, "#" comments.
// A missing or empty file lets nobody call them.
#ifndef RENDO_FILE_CALLERS_CONFIG
#define RENDO_FILE_CALLERS_CONFIG "/etc/rendo/file-callers.conf"
#endif
inline constexpr const char* kFileCallersConfig = RENDO_FILE_CALLERS_CONFIG;

// The folders the file names, in file order, as written (relative lines are dropped).
std::vector<std::string> ParseFileRoots(std::string_view text);
// The roots of the file that exist, each resolved (realpath). A missing file gives none.
std::vector<std::string> ReadFileRoots(const std::string& configPath);

// The names of a callers file, upper-cased as the server keeps names given without quotes.
std::vector<std::string> ParseFileCallers(std::string_view text);
std::vector<std::string> ReadFileCallers(const std::string& configPath);
// Who calls a file procedure, and from which database.
struct FileCaller {
    std::string_view User;
    std::string_view Role;      // empty when none
    std::string_view Database;  // the file of the database the call comes from
    std::string_view Owner;     // that database's owner
};

// A caller named by its user may call from anywhere. A role counts only in one of the tool's
// databases: below a data root and owned by a user of `callers` or the server's administrator,
// because whoever may create a database may create a role of any name in it. A user's name is
// compared letter case aside, a role's as the server spells it.
bool CallerAllowed(const std::vector<std::string>& callers, const FileCaller& caller,
                   const std::vector<std::string>& roots);

}  // namespace rendo::server
