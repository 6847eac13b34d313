#pragma once
// The local settings file shared with the accounting package: the connection settings of
// stand-alone ([LOCAL]) and client ([SERVER]) work and the connection kind. The data-server
// settings dialog and start-up both work through this class.

#include <cstdint>
#include <string>
#include <utility>

#include "env/system_def.h"
#include "platform/run_mode.h"

namespace rendo {

inline constexpr const char* kDefaultDbUser = "ORVANE";

// Any stored connection kind other than 0 means client mode; both programs read it so.
inline RunMode RunModeOfConnectKind(int kind) { return kind != 0 ? RunMode::Client : RunMode::StandAlone; }
// The connection kind a logon in `mode` stores: the mode's number.
inline int ConnectKindOfRunMode(RunMode mode) { return static_cast<int>(mode); }

class LocalSettingsFile {
public:
    // A section without a password reads as defaultDbPassword (the tool settings' default).
    explicit LocalSettingsFile(std::string path, std::string defaultDbPassword = {})
        : path_(std::move(path)), defaultDbPassword_(std::move(defaultDbPassword)) {}
    const std::string& Path() const { return path_; }

    // Writes the file with defaults from `sys` (clearing ServerName in stand-alone). Throws
    // IniFileError (or Cp932Error) when the file cannot be written; the old file then stays.
    bool CreateDefaultFile(TSystemDef& sys, RunMode runMode) const;
    // Writes the section of `runMode` (stand-alone LOCAL, client SERVER) from `sys`.
    bool SaveSettings(const TSystemDef& sys, RunMode runMode) const;
    // Reads the section of `runMode` (client SERVER, else LOCAL) into `sys`; always 1.
    int ReadSettings(TSystemDef& sys, RunMode runMode) const;
    // Writes [APPLICATION] CONNECT for kinds 0-2.
    void StoreConnectKind(int kind) const;
    // [APPLICATION] CONNECT, 0 when missing or not a number.
    int ReadConnectKind() const;
    // The run mode the stored connection kind stands for.
    RunMode ReadRunMode() const { return RunModeOfConnectKind(ReadConnectKind()); }

private:
    std::string path_;
    std::string defaultDbPassword_;
};

}  // namespace rendo
