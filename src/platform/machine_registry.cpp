/*
 * Looks up machine-registry keys stored as INI sections. Every lookup rereads the section list
 * from `ini_` and puts both sides through `KeyPath`, so spelling, delimiters and letter case do
 * not affect a match. `OpenKey` stores the current key that the one-argument `GetKeyNames` and
 * `ReadString` use. The two-argument forms take any key and do not touch the current key.
 */
#include "platform/machine_registry.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text_case.h"

namespace rendo {
namespace {

// "\\A\\\\B\\" and "A/B" both as "A\\B": one delimiter between names, none around them.
std::string CollapsedPath(std::string_view key) {
    // Example: "/A//B/" becomes "A\\B". Each '/' turns into '\\', and a delimiter at the start or
    // after another delimiter is dropped. The trailing delimiter is removed below.
    std::string collapsed;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (collapsed.empty() || collapsed.back() == '\\')) continue;
        collapsed += c;
    }
    if (!collapsed.empty() && collapsed.back() == '\\') collapsed.pop_back();
    return collapsed;
}

// The path compared without letter case.
std::string KeyPath(std::string_view key) { return LowerAscii(CollapsedPath(key)); }

}  // namespace

std::string MachineRegistry::DefaultPath() {
    const char* v = std::getenv("RENDO_REGISTRY");
    return v != nullptr && *v != '\0' ? std::string(v) : std::string("/etc/rendo/registry.ini");
}

MachineRegistry::MachineRegistry(const std::string& path) : ini_(path) {}

bool MachineRegistry::KeyExists(std::string_view key) const {
    const std::string k = KeyPath(key);
    if (k.empty()) return true;  // the root
    for (const auto& section : ini_.ReadSections()) {
        const std::string s = KeyPath(section);
        // The character after the prefix must be a delimiter, so a section "A\\Bc" does not make
        // key "A\\B" exist.
        if (s == k || (s.size() > k.size() && s.compare(0, k.size(), k) == 0 && s[k.size()] == '\\')) return true;
    }
    return false;
}

bool MachineRegistry::OpenKey(std::string_view key) {
    if (!KeyExists(key)) return false;
    // The stored key is collapsed and lower-cased, so `CurrentKey` returns that form rather than
    // the spelling passed in.
    current_ = KeyPath(key);
    return true;
}

std::vector<std::string> MachineRegistry::GetKeyNames() const { return SubKeyNames(current_); }

std::vector<std::string> MachineRegistry::SubKeyNames(std::string_view key) const {
    const std::string k = KeyPath(key);
    // At the root the prefix is empty, so the first name of every section counts as a sub-key.
    const std::string prefix = k.empty() ? k : k + "\\";
    std::vector<std::string> names;
    for (const auto& section : ini_.ReadSections()) {
        // Keep the letter case as written; compare lower-cased. The written path is collapsed the
        // same way, so the prefix cuts it at the same place even with doubled delimiters.
        const std::string written = CollapsedPath(section);
        const std::string s = LowerAscii(written);
        if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = written.substr(prefix.size());
        // Example: key "a" and section "A\\Sub\\Deep" give rest "Sub\\Deep" and name "Sub".
        const std::string name = rest.substr(0, rest.find('\\'));
        if (name.empty()) continue;
        // Names that differ only in letter case count once, and the first spelling in file order
        // is kept.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return LowerAscii(n) == LowerAscii(name); });
        if (!seen) names.push_back(name);
    }
    return names;
}

std::string MachineRegistry::ReadString(std::string_view name) const { return ReadString(current_, name); }

std::string MachineRegistry::ReadString(std::string_view key, std::string_view name) const {
    const std::string k = KeyPath(key);
    for (const auto& section : ini_.ReadSections()) {
        // The first matching section wins, and it is passed to the INI file as written. A key that
        // exists only through deeper sections has no section of its own here, so it yields empty.
        if (KeyPath(section) == k) return ini_.ReadString(section, name);
    }
    return {};
}

}  // namespace rendo
