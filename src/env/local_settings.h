#pragma once
// The local settings file shared with the accounting package: the connection settings of
// stand-alone ([LOCAL]) and client ([SERVER]) work and the connection kind. The data-server
// settings dialog and start-up both work through this class.

#include <cstdint>
#include <string>

#include "env/system_def.h"
#include "platform/known_folders.h"

namespace rendo {

// The tool's own settings file in the program folder.
inline constexpr const char* kToolSettingsFile = kToolSettingsFileName;

// The database password a new local settings file gets: RENDO_DB_PASSWORD, else the PASSWORD
// key of [DATABASE] in the program folder's rendo.ini, else empty. A settings file that names
// a password replaces it.
std::string DefaultDbPassword();
// The scramble key of data passwords: RENDO_DATA_PASSWORD_KEY, else [DATA] PASSWORD_KEY of rendo.ini.
std::string DataPasswordKey();
inline constexpr const char* kDefaultDbUser = "ORVANE";

class LocalSettingsFile {
public:
    explicit LocalSettingsFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // Writes the file with defaults from `sys` (clearing ServerName in stand-alone). Throws
    // IniFileError (or Cp932Error) when the file cannot be written; the old file then stays.
    bool CreateDefaultFile(TSystemDef& sys, std::uint8_t runMode) const;
    // Writes the section of `runMode` (0 LOCAL, 1 SERVER) from `sys`.
    bool SaveSettings(const TSystemDef& sys, std::uint8_t runMode) const;
    // Reads the section of `runMode` (1 SERVER, else LOCAL) into `sys`; always 1.
    int ReadSettings(TSystemDef& sys, std::uint8_t runMode) const;
    // Writes [APPLICATION] CONNECT for kinds 0-2.
    void StoreConnectKind(int kind) const;
    // [APPLICATION] CONNECT, 0 when missing or not a number.
    int ReadConnectKind() const;

private:
    std::string path_;
};

}  // namespace rendo
