#pragma once
// The machine-wide registry of installed products, kept as an INI file: one section per key path
// written with "\\" ("[SOFTWARE\\Maker\\Product13]"), one key per value name. Key paths compare
// without letter case; a key's sub-keys are the sections directly below it, in file order.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace rendo {

class MachineRegistry {
public:
    // RENDO_REGISTRY, else /etc/rendo/registry.ini.
    static std::string DefaultPath();

    // A missing file is an empty registry; an unreadable one throws IniFileError.
    explicit MachineRegistry(const std::string& path = DefaultPath());

    // A key exists when it has a section or a section lies below it.
    bool KeyExists(std::string_view key) const;
    // Makes `key` the current key; false (current key unchanged) when it does not exist.
    bool OpenKey(std::string_view key);
    const std::string& CurrentKey() const { return current_; }
    // Names of the current key's sub-keys in file order.
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> SubKeyNames(std::string_view key) const;
    // A string value of the current key; empty when absent.
    std::string ReadString(std::string_view name) const;
    std::string ReadString(std::string_view key, std::string_view name) const;

private:
    IniFile ini_;
    std::string current_;
};

}  // namespace rendo
