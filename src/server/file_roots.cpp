/*
 * Reads the two config files of the file procedures and decides whether a caller may use them.
 * Both files share one line splitter: text after "#" goes, blanks are trimmed, empty lines are
 * skipped. Roots keep only absolute lines and are then resolved on disk, dropping folders that do
 * not exist; caller names are upper-cased. CallerAllowed lets a listed user through at once, and
 * otherwise needs a listed role, a trusted owner and a database below a root.
 */
#include "server/file_roots.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text_trim.h"
#include "server/file_operations.h"

namespace rendo::server {

namespace {

// The lines of a config file without comments and surrounding blanks, empty ones dropped.
std::vector<std::string_view> ConfigLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without "\n" gives npos, which empties the rest and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line, Padding::WhiteSpace);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string ReadConfig(const std::string& configPath) {
    std::ifstream in(configPath, std::ios::binary);
    // A missing or unreadable file reads as empty text, so it yields no roots and no callers.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::vector<std::string> ParseFileRoots(std::string_view text) {
    std::vector<std::string> roots;
    for (const std::string_view line : ConfigLines(text)) {
        // A relative root would depend on the server's working folder.
        if (line.front() == '/') roots.emplace_back(line);
    }
    return roots;
}

std::vector<std::string> ReadFileRoots(const std::string& configPath) {
    std::vector<std::string> roots;
    for (const std::string& root : ParseFileRoots(ReadConfig(configPath))) {
        // Passing nullptr makes realpath allocate the result, freed below; a root that cannot be
        // resolved, such as a missing folder, is skipped.
        char* real = realpath(root.c_str(), nullptr);
        if (real == nullptr) continue;
        roots.emplace_back(real);
        std::free(real);
    }
    return roots;
}

std::vector<std::string> ParseFileCallers(std::string_view text) {
    std::vector<std::string> callers;
    for (const std::string_view line : ConfigLines(text)) callers.push_back(Upper(line));
    return callers;
}

std::vector<std::string> ReadFileCallers(const std::string& configPath) {
    return ParseFileCallers(ReadConfig(configPath));
}

bool CallerAllowed(const std::vector<std::string>& callers, const FileCaller& caller,
                   const std::vector<std::string>& roots) {
    auto listed = [&](const std::string& name) {
        // An empty user, role or owner never matches.
        return !name.empty() && std::find(callers.begin(), callers.end(), name) != callers.end();
    };
    // A user written "  orvane " is trimmed and upper-cased to ORVANE, so it matches a line
    // "orvane".
    if (listed(Upper(Trim(caller.User, Padding::WhiteSpace)))) return true;
    // The server keeps a role's name as it was spelt in quotes: "Orvane" is not ORVANE.
    if (!listed(std::string(Trim(caller.Role, Padding::WhiteSpace)))) return false;
    const std::string owner = Upper(Trim(caller.Owner, Padding::WhiteSpace));
    // SYSDBA passes as owner without being listed.
    if (owner != "SYSDBA" && !listed(owner)) return false;
    return InsideRoots(caller.Database, roots);
}

}  // namespace rendo::server
