#pragma once
// The folders the program works with. Each can be moved by a RENDO_* variable so that a demo
// environment or a test runs in a folder of its own.

#include <string>
#include <string_view>

namespace rendo {

// The tool's own settings file in the program folder; beside an installed program it marks the
// installation.
inline constexpr const char* kToolSettingsFileName = "rendo.ini";

// Folder of the running executable.
std::string ExecutableFolder();
// RENDO_PROGRAM_DIR, else the installation's settings folder when the executable is installed
// (/usr/bin/x finds /etc/rendo), else the executable's folder (AppInfo.ini and rendo.ini live here).
std::string ProgramFolder();
// Files the program ships (the progress animation): the installation's shared folder
// (/usr/share/rendo) when the executable is installed, else the executable's folder.
std::string ProgramDataFolder();
// The embedded database engine's own settings of this tool: the installation's library folder
// (/usr/lib/<arch>/rendo/firebird) when the executable is installed, else the build's; empty when
// the build names none.
std::string EngineSettingsFolder();
// RENDO_COMMON_APPDATA, else /var/lib.
std::string CommonAppDataFolder();
// RENDO_USER_APPDATA, else $XDG_DATA_HOME, else ~/.local/share.
std::string UserAppDataFolder();
// The common (flag set) or the user's application-data folder; the program folder when empty.
std::string ApplicationDataFolder(bool common);
// RENDO_DOCUMENTS / RENDO_DESKTOP, else the XDG user folder, else the home folder; the program
// folder when empty.
std::string DocumentsFolder();
std::string DesktopFolder();
// "desktop" (any case): the desktop; "mydocument": the documents; other words: the program folder.
std::string DesktopOrDocuments(std::string_view word);
// TMPDIR, else /tmp.
std::string TempVariableFolder();
// The temporary folder when it exists, else `def` (a TMPDIR naming a missing folder gives `def`).
std::string TemporaryFolder(std::string_view def);
// RENDO_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/rendo-<uid> (made private on first use).
std::string RuntimeFolder();
// Where system libraries live; stands for the system directory.
std::string SystemDirectory();
// Root of the drive that holds the system directory.
std::string SystemDriveRoot();

}  // namespace rendo
