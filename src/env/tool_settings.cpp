#include "env/tool_settings.h"

#include <cstdlib>
#include <optional>

#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"

namespace rendo {
namespace {

// A variable that is set and not empty overrides the program folder's settings file.
std::string FromEnvironmentOr(const char* variable, const std::optional<IniFile>& file, const char* section,
                              const char* key) {
    const char* v = std::getenv(variable);
    if (v != nullptr && *v != '\0') return v;
    return file ? file->ReadString(section, key, "") : std::string();
}

}  // namespace

TToolSettings ReadToolSettings() {
    // The installation's values live in the program folder's settings, never in the program.
    std::optional<IniFile> file;
    const std::string path = IncludeTrailingPathDelimiter(ProgramFolder()) + kToolSettingsFile;
    // The installed file is its group's to read (see the README); nobody else's.
    WarnIfReadableByOthers(path, true);
    try {
        file.emplace(path);
    } catch (const std::exception&) {  // unreadable: as if it had neither value
    }
    TToolSettings tool;
    tool.DefaultDbPassword = FromEnvironmentOr("RENDO_DB_PASSWORD", file, "DATABASE", "PASSWORD");
    tool.DataPasswordKey = FromEnvironmentOr("RENDO_DATA_PASSWORD_KEY", file, "DATA", "PASSWORD_KEY");
    return tool;
}

}  // namespace rendo
