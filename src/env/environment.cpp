/*
 * Runs the environment step of start-up. It fills ctx.SysDef with the program, data, work and user
 * folders, derived from the given folders and from HomeDir, ZEzeziDataDir and AppName of
 * ctx.AppInfo, which must therefore be read first. It then creates the working folders and loads
 * the database settings of [LOCAL] from the local settings file, writing that file with defaults
 * when needed. Problems it detects are thrown as EnvironmentError, with a text built by
 * FormatText.
 */
#include "env/environment.h"

#include <exception>
#include <filesystem>

#include "env/local_settings.h"
#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/safe_file.h"
#include "platform/system_names.h"
#include "platform/text_case.h"

namespace rendo {
namespace {

// `dir` + "/" + `name`; an empty `dir` gives "/name" as the same rule always did.
std::string Join(const std::string& dir, const std::string& name) {
    const std::string base = ExcludeTrailingPathDelimiter(dir);
    // Join("/data/", "app") gives "/data/app", and Join("", "app") gives "/app". An empty name
    // gives the folder without its trailing delimiter, so an empty HomeDir makes DataDir the
    // common folder itself.
    return ExcludeTrailingPathDelimiter((base == "/" ? std::string() : base) + "/" + name);
}

[[noreturn]] void Fail(EnvContext&, const std::string& text) { throw EnvironmentError(text); }

// A folder name of the application information, joined below one of the program's folders: it
// must stay there. "../../.." would put the settings (with the database password) anywhere.
bool LeavesItsFolder(const std::string& name) {
    // Any ".." part counts, even one that stays inside: "a/../b" is refused.
    for (const auto& part : std::filesystem::path(NormalisePathDelimiters(name)))
        if (part == "..") return true;
    return false;
}

bool SectionEmpty(const std::string& iniFile) { return IniFile(iniFile).ReadSectionValues("LOCAL").empty(); }

}  // namespace

EnvironmentFolders EnvironmentFolders::FromSystem() {
    return EnvironmentFolders{rendo::ProgramFolder(), CommonAppDataFolder(), DocumentsFolder(),
                              rendo::SystemDirectory()};
}

std::string FormatText(const std::string& format, const std::string& text) {
    std::string out = format;
    // Only the first "%s" is replaced. A format without one comes back unchanged.
    if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text);
    return out;
}

void InitEnvironment(EnvContext& ctx, const EnvironmentFolders& folders, const ScreenMetrics& metrics) {
    TSystemDef& sys = ctx.SysDef;
    const TAppInfoRec& app = ctx.AppInfo;

    sys.AppCaption.clear();
    sys.WindowsMajor = kPlatformMajorVersion;
    sys.MenuHeight = metrics.MenuHeight;
    sys.Reserved = 0;
    sys.CaptionHeight = metrics.CaptionHeight;
    sys.FrameHeight = metrics.FrameHeight;
    // A frame height of 6 gives ExtraFrame 4, while 4 or less gives 0.
    sys.ExtraFrame = ExtraFrameFor(metrics.FrameHeight);

    ctx.ProgramKind = 0;
    sys.AppCaption2 = sys.AppCaption;

    sys.LoginUser = LogonUserName();
    sys.ComputerName = ComputerName(ctx.RunMode, sys.LoginUser);

    sys.ExeDir = ExcludeTrailingPathDelimiter(folders.ProgramFolder);
    // BaseDir is the program folder's parent: for /opt/app/bin the print, help and sql folders are
    // under /opt/app.
    sys.BaseDir = ExtractFileDir(sys.ExeDir);
    sys.PrintDir = Join(sys.BaseDir, "print");
    sys.HelpDir = Join(sys.BaseDir, "help");
    sys.SqlDir = Join(sys.BaseDir, "sql");

    if (folders.CommonAppData.empty()) Fail(ctx, FormatText(kNoDataFolderText, sys.AppCaption));
    sys.DataDir = Join(folders.CommonAppData, app.HomeDir);
    // Checked after joining, so a HomeDir that leaves DataDir at the root, for example when the
    // common folder is "/" and HomeDir is empty, is refused as well.
    if (LeavesItsFolder(app.HomeDir) || std::filesystem::path(sys.DataDir).lexically_normal() == "/")
        Fail(ctx, FormatText(kBadAppInfoFolderText, "HomeDir=" + app.HomeDir));
    if (LeavesItsFolder(app.ZEzeziDataDir))
        Fail(ctx, FormatText(kBadAppInfoFolderText, "DataDir=" + app.ZEzeziDataDir));

    sys.IniDir = Join(sys.DataDir, "ini");
    sys.LogDir = Join(sys.DataDir, "log");
    sys.TempDir = Join(sys.DataDir, "temp");
    sys.WorkDir = TemporaryFolder(sys.WorkDir);
    sys.SystemDir = folders.SystemDirectory;
    sys.UserDataDir = Join(folders.Documents, app.HomeDir);
    sys.ViewDir = Join(sys.WorkDir, app.ZEzeziDataDir);

    // The defaults for SysDir, server, user and password apply until [LOCAL] is read below.
    sys.SysDir = NormalisePathDelimiters(Join(sys.DataDir, "data"));
    sys.ServerName = sys.ComputerName;
    sys.DbUser = kDefaultDbUser;
    sys.DbPassword = ctx.Tool.DefaultDbPassword;

    for (const auto* dir : {&sys.IniDir, &sys.LogDir, &sys.TempDir, &sys.UserDataDir}) MakeFolder(*dir);

    // IniFile is set only for run modes up to Third. In other modes it keeps its earlier value.
    if (ctx.RunMode <= RunMode::Third) sys.IniFile = Join(sys.DataDir, app.AppName + ".ini");

    // ProgramKind was set to 0 above, so this block runs on every call.
    if (ctx.ProgramKind == 0 || ctx.ProgramKind == 2) {
        const LocalSettingsFile settings(sys.IniFile, ctx.Tool.DefaultDbPassword);
        const auto createDefault = [&] {
            try {
                settings.CreateDefaultFile(sys, ctx.RunMode);
            } catch (const std::exception&) {
                Fail(ctx, FormatText(kNotSetUpText, sys.AppCaption));
            }
        };
        try {
            // A missing file is created. A file whose [LOCAL] is empty is rewritten once and
            // refused if it is still empty.
            if (!FileExists(sys.IniFile)) createDefault();
            if (SectionEmpty(sys.IniFile)) {
                createDefault();
                if (SectionEmpty(sys.IniFile)) Fail(ctx, FormatText(kNotSetUpText, sys.AppCaption));
            }
            // The file holds the database password, so it is checked for other users' read access.
            WarnIfReadableByOthers(sys.IniFile, false);
            const IniFile ini(sys.IniFile);
            sys.ServerName = ini.ReadString("LOCAL", "HOSTNAME");
            sys.GoGlobal = UpperAscii(ini.ReadString("LOCAL", "GOGLOBAL")) == "YES" ? 1 : 0;
            sys.GroupMode = UpperAscii(ini.ReadString("LOCAL", "GROUP")) == "YES" ? 1 : 0;
            sys.SysDir = NormalisePathDelimiters(ini.ReadString("LOCAL", "SYSDIR"));
            sys.DbUser = UpperAscii(ini.ReadString("LOCAL", "USER"));
            // The user is upper-cased and the password lower-cased as read.
            sys.DbPassword = LowerAscii(ini.ReadString("LOCAL", "PASSWORD"));
        } catch (const EnvironmentError&) {
            // The texts thrown by Fail pass through unchanged. Only other exceptions become
            // kInitFailedText.
            throw;
        } catch (const std::exception&) {
            // The settings file exists but cannot be read.
            Fail(ctx, FormatText(kInitFailedText, sys.AppCaption));
        }
    }

    // In standalone mode the host and GOGLOBAL read from [LOCAL] are discarded, and GroupId is
    // fixed at 10000.
    if (ctx.RunMode == RunMode::StandAlone) {
        sys.ServerName.clear();
        sys.GoGlobal = 0;
        sys.ServerFlag = 0;
        sys.GroupId = 10000;
    }
}

}  // namespace rendo
