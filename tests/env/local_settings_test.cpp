/*
 * Checks two things: LocalSettingsFile, which keeps the APPLICATION, LOCAL and SERVER sections of
 * a settings file, and ReadToolSettings, which reads the default database password and the data
 * password key. Stand-alone mode reads LOCAL and client mode SERVER. APPLICATION holds the window
 * size and the CONNECT kind that ReadRunMode turns into a RunMode. Where layout matters, files are
 * compared byte for byte with CRLF line ends.
 */
#include "env/local_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "env/tool_settings.h"
#include "platform/ini_file.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(LocalSettingsFile, CreateDefaultFileWritesEverySectionAndKeepsOthers) {
    TempDir dir;
    const auto path = dir / "Zaimu.ini";
    // CreateDefaultFile is expected to drop MAINFORM and DATABASE and keep KEEP at the top, ahead
    // of the three sections it writes.
    WriteBytes(path, "[MAINFORM]\r\nX=1\r\n[KEEP]\r\nY=2\r\n[DATABASE]\r\nZ=3\r\n");
    TSystemDef sys;
    sys.ServerName = "host1";
    sys.SysDir = "/var/lib/Orvane/data";
    sys.DbUser = "ORVANE";
    sys.DbPassword = "pw";
    sys.GoGlobal = 1;
    // GoGlobal=1 becomes YES in LOCAL only. SERVER gets GOGLOBAL=NO, an empty HOSTNAME and SYSDIR,
    // and the same user and password.
    EXPECT_TRUE(LocalSettingsFile(path).CreateDefaultFile(sys, RunMode::StandAlone));
    EXPECT_EQ(sys.ServerName, "");  // stand-alone has no server
    EXPECT_EQ(ReadBytes(path),
              "[KEEP]\r\nY=2\r\n"
              "[APPLICATION]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=1024\r\nHEIGHT=738\r\nCONNECT=0\r\n"
              "[LOCAL]\r\nHOSTNAME=\r\nGOGLOBAL=YES\r\nGROUP=NO\r\nSYSDIR=/var/lib/Orvane/data\r\nUSER=ORVANE\r\n"
              "PASSWORD=pw\r\n"
              "[SERVER]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\nGROUP=NO\r\nSYSDIR=\r\nUSER=ORVANE\r\nPASSWORD=pw\r\n");
}

TEST(LocalSettingsFile, SaveAndReadBackByRunMode) {
    TempDir dir;
    // The second argument is the default password, used when the section being read is absent.
    const LocalSettingsFile file(dir / "s.ini", "fromsettings");
    TSystemDef sys;
    sys.ServerName = "dbserver";
    sys.SysDir = "d:/Orvane/Data";
    sys.DbUser = "someone";
    sys.DbPassword = "SECRET";
    sys.GroupMode = 1;
    // Client mode saves to SERVER only, so no LOCAL section is created.
    ASSERT_TRUE(file.SaveSettings(sys, RunMode::Client));
    EXPECT_FALSE(IniFile(dir / "s.ini").SectionExists("LOCAL"));

    TSystemDef read;
    // Preset to 1 to show that ReadSettings overwrites GroupMode and ServerFlag; both read back as
    // 0 here, even though GroupMode 1 was saved.
    read.GroupMode = 1;
    read.ServerFlag = 1;
    EXPECT_EQ(file.ReadSettings(read, RunMode::Client), 1);
    EXPECT_EQ(read.ServerName, "dbserver");
    EXPECT_EQ(read.SysDir, "d:/Orvane/Data");  // paths keep their case
    // USER is upper-cased and PASSWORD lower-cased on reading.
    EXPECT_EQ(read.DbUser, "SOMEONE");
    EXPECT_EQ(read.DbPassword, "secret");
    EXPECT_EQ(read.GroupMode, 0);
    EXPECT_EQ(read.ServerFlag, 0);

    // LOCAL is absent: the defaults, the password from the tool settings.
    EXPECT_EQ(file.ReadSettings(read, RunMode::StandAlone), 1);
    EXPECT_EQ(read.ServerName, "");
    EXPECT_EQ(read.DbUser, "ORVANE");
    EXPECT_EQ(read.DbPassword, "fromsettings");
    EXPECT_EQ(read.GoGlobal, 0);
}

TEST(LocalSettingsFile, ConnectionKind) {
    TempDir dir;
    const auto path = dir / "s.ini";
    const LocalSettingsFile file(path);
    // A missing file reads as kind 0.
    EXPECT_EQ(file.ReadConnectKind(), 0);  // no file yet
    file.StoreConnectKind(1);
    EXPECT_EQ(file.ReadConnectKind(), 1);
    // Kinds 3 and -1 are refused, so the stored 1 stays.
    file.StoreConnectKind(3);
    file.StoreConnectKind(-1);
    EXPECT_EQ(file.ReadConnectKind(), 1);
    // Text that is not a whole number in range reads as 0.
    for (const char* text : {"abc", "", "1.5", "99999999999"}) {
        WriteBytes(path, std::string("[APPLICATION]\r\nCONNECT=") + text + "\r\n");
        EXPECT_EQ(file.ReadConnectKind(), 0) << text;
    }
    // Both programs take any kind but 0 for client mode.
    using enum RunMode;
    for (const auto& [text, runMode] :
         {std::pair{"0", StandAlone}, {"1", Client}, {"2", Client}, {"-1", Client}, {"", StandAlone}}) {
        WriteBytes(path, std::string("[APPLICATION]\r\nCONNECT=") + text + "\r\n");
        EXPECT_EQ(file.ReadRunMode(), runMode) << text;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(file.ReadRunMode(), RunMode::StandAlone);
}

// ReadToolSettings reads rendo.ini from the folder named by RENDO_PROGRAM_DIR. The two variables,
// when set non-empty, take precedence over the file's values, and every variable touched is unset
// at the end.
TEST(ToolSettings, TheEnvironmentOverridesTheProgramFoldersSettingsFile) {
    TempDir dir;
    ::setenv("RENDO_PROGRAM_DIR", dir.Path().c_str(), 1);
    ::unsetenv("RENDO_DB_PASSWORD");
    ::unsetenv("RENDO_DATA_PASSWORD_KEY");
    // No settings file: no built-in password and no built-in key.
    EXPECT_EQ(ReadToolSettings().DefaultDbPassword, "");
    EXPECT_EQ(ReadToolSettings().DataPasswordKey, "");

    // The file's DATABASE PASSWORD and DATA PASSWORD_KEY supply the values while no variable is
    // set.
    WriteBytes(dir / "rendo.ini", "[DATABASE]\r\nPASSWORD=fromfile\r\n[DATA]\r\nPASSWORD_KEY=filekey\r\n");
    EXPECT_EQ(ReadToolSettings().DefaultDbPassword, "fromfile");
    EXPECT_EQ(ReadToolSettings().DataPasswordKey, "filekey");

    ::setenv("RENDO_DB_PASSWORD", "other", 1);
    ::setenv("RENDO_DATA_PASSWORD_KEY", "k3y", 1);
    EXPECT_EQ(ReadToolSettings().DefaultDbPassword, "other");
    EXPECT_EQ(ReadToolSettings().DataPasswordKey, "k3y");

    // A variable set empty counts as unset.
    ::setenv("RENDO_DB_PASSWORD", "", 1);
    ::setenv("RENDO_DATA_PASSWORD_KEY", "", 1);
    EXPECT_EQ(ReadToolSettings().DefaultDbPassword, "fromfile");
    EXPECT_EQ(ReadToolSettings().DataPasswordKey, "filekey");

    // A settings file that cannot be read counts as missing.
    std::filesystem::remove(dir / "rendo.ini");
    std::filesystem::create_directory(dir / "rendo.ini");
    EXPECT_EQ(ReadToolSettings().DefaultDbPassword, "");
    EXPECT_EQ(ReadToolSettings().DataPasswordKey, "");

    ::unsetenv("RENDO_DB_PASSWORD");
    ::unsetenv("RENDO_DATA_PASSWORD_KEY");
    ::unsetenv("RENDO_PROGRAM_DIR");
}

TEST(LocalSettingsFile, UnwritableFileThrowsAndLeavesItAsItWas) {
    TempDir dir;
    // A folder with a child inside, sitting at the file's path, makes the write fail; the check
    // after it shows the failed write leaves that folder in place.
    std::filesystem::create_directories(dir / "s.ini/x");
    TSystemDef sys;
    EXPECT_THROW(LocalSettingsFile(dir / "s.ini").CreateDefaultFile(sys, RunMode::StandAlone), IniFileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "s.ini/x"));
}

}  // namespace
}  // namespace rendo
