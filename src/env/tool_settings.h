#pragma once
// Settings of the tool itself that come from outside the program. They are read once, when
// main() makes the application context, so that nothing deeper reads the environment.

#include <string>

#include "platform/known_folders.h"

namespace rendo {

// The tool's own settings file in the program folder.
inline constexpr const char* kToolSettingsFile = kToolSettingsFileName;

struct TToolSettings {
    // The database password a local settings file without one gets: RENDO_DB_PASSWORD, else
    // [DATABASE] PASSWORD of the program folder's rendo.ini, else empty.
    std::string DefaultDbPassword;
    // Key of the scrambled data password ("データパスワードV2"): RENDO_DATA_PASSWORD_KEY, else
    // [DATA] PASSWORD_KEY of rendo.ini, else empty (such passwords then read as none).
    std::string DataPasswordKey;
};

TToolSettings ReadToolSettings();

}  // namespace rendo
