/*
 * Reads and writes the local settings file at path_. It holds the APPLICATION window and connect
 * values and the LOCAL and SERVER sections, which share the six keys written by WriteSection. Each
 * write opens the file, marks it private, changes it and calls UpdateFile. Reads fill missing keys
 * with defaults.
 */
#include "env/local_settings.h"

#include <limits>

#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/text_case.h"

namespace rendo {
namespace {

const char* YesNo(std::uint8_t flag) { return flag != 0 ? "YES" : "NO"; }

void WriteSection(IniFile& ini, const char* section, const TSystemDef& sys) {
    ini.WriteString(section, "HOSTNAME", sys.ServerName);
    ini.WriteString(section, "GOGLOBAL", YesNo(sys.GoGlobal));
    ini.WriteString(section, "GROUP", YesNo(sys.GroupMode));
    ini.WriteString(section, "SYSDIR", sys.SysDir);
    ini.WriteString(section, "USER", sys.DbUser);
    ini.WriteString(section, "PASSWORD", sys.DbPassword);
}

}  // namespace

// Writes the default layout. It erases DATABASE and MAINFORM, sets APPLICATION to a 1024x738
// window at 0,0 with CONNECT 0, and writes LOCAL from sys. SERVER gets an empty host and folder
// with sys's user and password.
bool LocalSettingsFile::CreateDefaultFile(TSystemDef& sys, RunMode runMode) const {
    // In standalone mode the host is cleared in sys itself, not only in the file.
    if (runMode == RunMode::StandAlone) sys.ServerName.clear();
    IniFile ini(path_);
    ini.SetPrivate();
    ini.EraseSection("DATABASE");
    ini.EraseSection("MAINFORM");
    ini.WriteString("APPLICATION", "TOP", "0");
    ini.WriteString("APPLICATION", "LEFT", "0");
    ini.WriteString("APPLICATION", "WIDTH", "1024");
    ini.WriteString("APPLICATION", "HEIGHT", "738");
    ini.WriteString("APPLICATION", "CONNECT", "0");
    WriteSection(ini, "LOCAL", sys);
    ini.WriteString("SERVER", "HOSTNAME", "");
    ini.WriteString("SERVER", "GOGLOBAL", "NO");
    ini.WriteString("SERVER", "GROUP", "NO");
    ini.WriteString("SERVER", "SYSDIR", "");
    ini.WriteString("SERVER", "USER", sys.DbUser);
    ini.WriteString("SERVER", "PASSWORD", sys.DbPassword);
    ini.UpdateFile();
    return true;
}

bool LocalSettingsFile::SaveSettings(const TSystemDef& sys, RunMode runMode) const {
    IniFile ini(path_);
    ini.SetPrivate();
    // Each mode writes at most one section. Other modes write nothing but still rewrite the file.
    if (runMode == RunMode::StandAlone) WriteSection(ini, "LOCAL", sys);
    if (runMode == RunMode::Client) WriteSection(ini, "SERVER", sys);
    ini.UpdateFile();
    return true;
}

int LocalSettingsFile::ReadSettings(TSystemDef& sys, RunMode runMode) const {
    const IniFile ini(path_);
    // Client reads SERVER. Every other mode reads LOCAL.
    const char* section = runMode == RunMode::Client ? "SERVER" : "LOCAL";
    sys.ServerName = ini.ReadString(section, "HOSTNAME");
    sys.GoGlobal = UpperAscii(ini.ReadString(section, "GOGLOBAL", "NO")) == "YES" ? 1 : 0;
    // Paths keep their letter case here: the file system tells cases apart.
    sys.SysDir = NormalisePathDelimiters(ini.ReadString(section, "SYSDIR"));
    sys.DbUser = UpperAscii(ini.ReadString(section, "USER", kDefaultDbUser));
    sys.DbPassword = LowerAscii(ini.ReadString(section, "PASSWORD", defaultDbPassword_));
    // The GROUP key is not read: GroupMode and ServerFlag are always reset to 0.
    sys.GroupMode = 0;
    sys.ServerFlag = 0;
    return 1;
}

void LocalSettingsFile::StoreConnectKind(int kind) const {
    // Only 0, 1 and 2 are stored. Any other value leaves the file untouched.
    if (kind < 0 || kind >= 3) return;
    IniFile ini(path_);
    ini.SetPrivate();
    ini.WriteString("APPLICATION", "CONNECT", std::to_string(kind));
    ini.UpdateFile();
}

int LocalSettingsFile::ReadConnectKind() const {
    const IniFile ini(path_);
    const std::int64_t kind = ini.ReadInteger("APPLICATION", "CONNECT", 0);
    // A value outside int reads as 0, as does a missing key.
    return kind < std::numeric_limits<int>::min() || kind > std::numeric_limits<int>::max() ? 0
                                                                                            : static_cast<int>(kind);
}

}  // namespace rendo
