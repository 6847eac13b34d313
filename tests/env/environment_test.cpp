/*
 * Drives InitEnvironment against a scratch folder tree and checks three things: the TSystemDef it
 * fills, the settings file it creates or rewrites, and the EnvironmentError texts it throws. The
 * fixture points TMPDIR at dir/tmp, clears RENDO_DB_PASSWORD, and gives toolpw as the tool
 * settings' default database password. Each test then changes one input, such as the settings
 * file, TMPDIR or a folder name from AppInfo, before calling InitEnvironment.
 */
#include "env/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "env/local_settings.h"
#include "platform/cp932.h"
#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/scripted_user_interface.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

class Environment : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("RENDO_DB_PASSWORD");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        // TMPDIR must name an existing folder, or WorkDir comes out empty, as the missing-folder
        // test shows.
        MakeFolder(dir / "tmp");
        ctx.AppInfo.HomeDir = "Orvane";
        ctx.AppInfo.AppName = "Zaimu";
        ctx.AppInfo.ZEzeziDataDir = "View";
        // The order is program folder, common application data, documents, system folder; the
        // checks below show which TSystemDef paths come from each.
        folders = {dir / "opt/rendo/bin", dir / "common", dir / "docs", "/usr/lib"};
    }
    // TMPDIR is removed again so later tests in the process do not see the scratch folder.
    void TearDown() override { ::unsetenv("TMPDIR"); }
    // The settings file is HomeDir/AppName.ini under the common data folder.
    std::string SettingsPath() { return dir / "common/Orvane/Zaimu.ini"; }
    void WriteSettings(const std::string& text) {
        MakeFolder(dir / "common/Orvane");
        WriteBytes(SettingsPath(), Utf8ToCp932(text));
    }

    TempDir dir;
    ScriptedUserInterface ui;
    EnvContext ctx{ui, TToolSettings{"toolpw", {}}};
    EnvironmentFolders folders;
};

TEST_F(Environment, BuildsTheFolderLayoutAndCreatesTheSettingsFile) {
    InitEnvironment(ctx, folders);
    const TSystemDef& s = ctx.SysDef;
    // BaseDir is ExeDir's parent, and SqlDir hangs off it. The data, ini and user folders hang off
    // HomeDir, and ViewDir is the work folder plus ZEzeziDataDir.
    EXPECT_EQ(s.ExeDir, dir / "opt/rendo/bin");
    EXPECT_EQ(s.BaseDir, dir / "opt/rendo");
    EXPECT_EQ(s.SqlDir, dir / "opt/rendo/sql");
    EXPECT_EQ(s.DataDir, dir / "common/Orvane");
    EXPECT_EQ(s.IniDir, dir / "common/Orvane/ini");
    EXPECT_EQ(s.UserDataDir, dir / "docs/Orvane");
    EXPECT_EQ(s.WorkDir, dir / "tmp");
    EXPECT_EQ(s.ViewDir, dir / "tmp/View");
    EXPECT_EQ(s.SystemDir, "/usr/lib");
    EXPECT_EQ(s.IniFile, SettingsPath());
    // These four folders are created, not just named.
    for (const auto* d : {&s.IniDir, &s.LogDir, &s.TempDir, &s.UserDataDir}) EXPECT_TRUE(FolderExists(*d)) << *d;
    // The new file's LOCAL section is what was read back.
    const IniFile ini(s.IniFile);
    EXPECT_EQ(ini.ReadString("LOCAL", "SYSDIR"), dir / "common/Orvane/data");
    EXPECT_EQ(ini.ReadString("LOCAL", "HOSTNAME"), "");
    EXPECT_EQ(ini.ReadString("APPLICATION", "WIDTH"), "1024");
    // With no settings file, SysDir defaults to the data folder's data subfolder, and the user
    // defaults to ORVANE.
    EXPECT_EQ(s.SysDir, dir / "common/Orvane/data");
    EXPECT_EQ(s.DbUser, "ORVANE");
    EXPECT_EQ(s.DbPassword, "toolpw");  // the tool settings' default
    EXPECT_EQ(s.ServerName, "");
    EXPECT_EQ(s.GroupId, 10000);
    EXPECT_FALSE(s.ComputerName.empty());
    EXPECT_EQ(s.ExtraFrame, 0);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Environment, ReadsLocalWithItsConversions) {
    WriteSettings(
        "[LOCAL]\r\nHOSTNAME=Host\r\nGOGLOBAL=yes\r\nGROUP=Yes\r\nSYSDIR=\\\\srv\\Data\\sys\r\n"
        "USER=orvane\r\nPASSWORD=MulBet\r\n[SERVER]\r\nUSER=x\r\n");
    // Kept to show that reading a LOCAL section that has values does not rewrite the file.
    const std::string before = ReadBytes(SettingsPath());
    InitEnvironment(ctx, folders);
    // USER is upper-cased and PASSWORD lower-cased; SYSDIR has its backslashes turned to slashes,
    // and GROUP=Yes becomes 1.
    EXPECT_EQ(ctx.SysDef.DbUser, "ORVANE");
    EXPECT_EQ(ctx.SysDef.DbPassword, "mulbet");
    EXPECT_EQ(ctx.SysDef.SysDir, "//srv/Data/sys");
    EXPECT_EQ(ctx.SysDef.GroupMode, 1);
    // Stand-alone: no server, no global work.
    EXPECT_EQ(ctx.SysDef.ServerName, "");
    EXPECT_EQ(ctx.SysDef.GoGlobal, 0);
    EXPECT_EQ(ReadBytes(SettingsPath()), before);
}

TEST_F(Environment, MissingKeysBecomeEmptyValues) {
    WriteSettings("[LOCAL]\r\nHOSTNAME=h\r\n");
    // A LOCAL section with at least one key counts as set up, so absent keys read as empty rather
    // than as the defaults written for a new file.
    InitEnvironment(ctx, folders);
    EXPECT_EQ(ctx.SysDef.DbUser, "");
    EXPECT_EQ(ctx.SysDef.DbPassword, "");
    EXPECT_EQ(ctx.SysDef.SysDir, "");
}

TEST_F(Environment, EmptyLocalSectionIsRewrittenOnceWithDefaults) {
    // A LOCAL section holding only a comment, an empty file, and text without sections are all
    // treated like a missing file: defaults are written, and CONNECT=1 is replaced with 0.
    const char* cases[] = {"[APPLICATION]\r\nCONNECT=1\r\n[LOCAL]\r\n; nothing\r\n\r\n[SERVER]\r\nUSER=S\r\n", "",
                           "\x81\x82 garbage without sections"};
    for (const char* text : cases) {
        MakeFolder(dir / "common/Orvane");
        WriteBytes(SettingsPath(), text);
        InitEnvironment(ctx, folders);
        const IniFile ini(SettingsPath());
        EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "ORVANE") << text;
        EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "0") << text;
        EXPECT_EQ(ctx.SysDef.DbUser, "ORVANE") << text;
        EXPECT_EQ(ctx.SysDef.SysDir, dir / "common/Orvane/data") << text;
    }
}

TEST_F(Environment, TempVariableNamingAMissingFolder) {
    ::setenv("TMPDIR", (dir / "gone").c_str(), 1);
    // With TMPDIR naming a missing folder, the work folder is empty and ViewDir is just a slash
    // plus the view folder name.
    InitEnvironment(ctx, folders);
    EXPECT_EQ(ctx.SysDef.WorkDir, "");
    EXPECT_EQ(ctx.SysDef.ViewDir, "/View");
}

// Each case changes one input before InitEnvironment runs; the message lines are joined with \r.
TEST_F(Environment, FailuresSetTheTextAndThrow) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string text;
    };
    const Case cases[] = {
        {"no data folder", [&] { folders.CommonAppData.clear(); },
         "アプリケーションの初期化に失敗しました。\rを終了します。\rデータフォルダの取得に失敗しました。"},
        {"settings file cannot be written", [&] { std::filesystem::create_directories(SettingsPath() + "/x"); },
         "アプリケーションの初期設定がおこなわれていないため\rを終了します。"},
        {"data folder cannot be made",
         [&] {
             // A file where the data folder should be makes folder creation fail.
             MakeFolder(dir / "common");
             WriteBytes(dir / "common/Orvane", "a file");
         },
         "アプリケーションの初期設定がおこなわれていないため\rを終了します。"},
        // Settings with the database password would land wherever the folder name leads.
        {"home folder climbs out", [&] { ctx.AppInfo.HomeDir = "../../.."; },
         "アプリケーション情報(AppInfo.ini)のフォルダ名が正しくありません。\rHomeDir=../../..\r\"..\" やルートフォルダは指定できません。"},
        {"home folder climbs out and back", [&] { ctx.AppInfo.HomeDir = "Orvane\\..\\..\\x"; },
         "アプリケーション情報(AppInfo.ini)のフォルダ名が正しくありません。\rHomeDir=Orvane\\..\\..\\x\r\"..\" やルートフォルダは指定できません。"},
        {"home folder is the root", [&] { folders.CommonAppData = "/"; ctx.AppInfo.HomeDir = "."; },
         "アプリケーション情報(AppInfo.ini)のフォルダ名が正しくありません。\rHomeDir=.\r\"..\" やルートフォルダは指定できません。"},
        {"view folder climbs out", [&] { ctx.AppInfo.ZEzeziDataDir = "../v"; },
         "アプリケーション情報(AppInfo.ini)のフォルダ名が正しくありません。\rDataDir=../v\r\"..\" やルートフォルダは指定できません。"},
    };
    for (const auto& c : cases) {
        // SetUp runs again to undo the previous case's change to folders or ctx. The common folder
        // is removed at the end, so the next case starts without it.
        SetUp();
        c.arrange();
        try {
            InitEnvironment(ctx, folders);
            ADD_FAILURE() << c.name << ": no EnvironmentError";
        } catch (const EnvironmentError& e) {
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        std::filesystem::remove_all(dir / "common");
    }
}

// The cases fit twice the frame height above 4, with 0 at 4 or below: 5 gives 2 and 8 gives 8.
TEST(ExtraFrame, DependsOnTheFrameHeight) {
    EXPECT_EQ(ExtraFrameFor(4), 0);
    EXPECT_EQ(ExtraFrameFor(3), 0);
    EXPECT_EQ(ExtraFrameFor(5), 2);
    EXPECT_EQ(ExtraFrameFor(8), 8);
}

TEST(Environment2, RunModeTwoUsesTheLogonUserAsComputerName) {
    TempDir dir;
    ScriptedUserInterface ui;
    EnvContext ctx(ui);
    // RunMode::Third takes the logon user as ComputerName, or ANONYMOUS when there is none.
    ctx.RunMode = RunMode::Third;
    ctx.AppInfo.AppName = "Zaimu";
    // ScreenMetrics with 8 as its last value gives ExtraFrame 8, the same as ExtraFrameFor(8).
    InitEnvironment(ctx, {dir / "bin", dir / "common", dir / "docs", "/usr/lib"}, ScreenMetrics{20, 23, 8});
    EXPECT_EQ(ctx.SysDef.ComputerName, ctx.SysDef.LoginUser.empty() ? "ANONYMOUS" : ctx.SysDef.LoginUser);
    EXPECT_EQ(ctx.SysDef.ExtraFrame, 8);
    // With HomeDir left empty, the settings file sits directly in the common folder.
    EXPECT_EQ(ctx.SysDef.IniFile, dir / "common/Zaimu.ini");
}

}  // namespace
}  // namespace rendo
