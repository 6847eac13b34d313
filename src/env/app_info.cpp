/*
 * Loads AppInfo.ini from the program folder into a TAppInfoRec, one field per key, across its
 * edition, company, folder and file-name sections. Values go into a local record that is moved
 * into info only when the whole read succeeds, so a failure leaves info as it was. A file without
 * OEM resets info instead. Numeric keys pass through ReadNumber.
 */
#include "env/app_info.h"

#include <exception>
#include <filesystem>
#include <limits>

#include "platform/file_paths.h"
#include "platform/ini_file.h"

namespace rendo {
namespace {

std::int32_t ReadNumber(const IniFile& ini, const char* section, const char* key, std::int32_t def) {
    // ReadInteger gives 64 bits. A value outside int32, such as 3000000000, yields def rather than
    // a wrapped number.
    const std::int64_t v = ini.ReadInteger(section, key, def);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return def;
    return static_cast<std::int32_t>(v);
}

}  // namespace

AppInfoResult ReadAppInfo(const std::string& programFolder, TAppInfoRec& info) {
    const std::string name = IncludeTrailingPathDelimiter(programFolder) + kAppInfoFileName;
    std::error_code ec;
    // With the error_code overload, exists does not throw. A path it cannot check also reports
    // Missing.
    if (!std::filesystem::exists(name, ec)) return AppInfoResult::Missing;
    try {
        const IniFile ini(name);
        TAppInfoRec r;
        r.OEM = ini.ReadString("Application", "OEM");
        // Without OEM the file names no edition: info is reset to its defaults, with DataListCnt
        // back at 120.
        if (r.OEM.empty()) {
            info = TAppInfoRec{};
            return AppInfoResult::NoOem;
        }
        r.Since = ini.ReadString("Application", "Since");
        r.RegKey = ini.ReadString("Application", "RegKey");
        r.VerMajorDiff = ReadNumber(ini, "Application", "VerMajorDiff", 0);
        r.VerMinorDiff = ReadNumber(ini, "Application", "VerMinorDiff", 0);
        r.VerRevDiff = ReadNumber(ini, "Application", "VerRevDiff", 0);
        r.VerTest = ini.ReadString("Application", "VerTest");
        r.OptionBlind = ReadNumber(ini, "Application", "OptionBlind", 0);
        r.OptionURL = ini.ReadString("Application", "OptionURL");
        r.DivuzuziBlind = ReadNumber(ini, "Application", "DivuzuziBlind", 0);

        r.CompanyName = ini.ReadString("Company", "Name");
        r.ZipCode = ini.ReadString("Company", "ZipCode");
        r.Addr = ini.ReadString("Company", "Addr");
        r.TEL = ini.ReadString("Company", "TEL");
        r.FAX = ini.ReadString("Company", "FAX");
        r.Mail = ini.ReadString("Company", "Mail");
        r.URL = ini.ReadString("Company", "URL");

        r.AppName = ini.ReadString("Zaimu", "AppName");
        r.AppTitle = ini.ReadString("Zaimu", "AppTitle");
        r.AppTitle_CL = ini.ReadString("Zaimu", "AppTitle_CL");
        r.ZaimuRegKey = ini.ReadString("Zaimu", "RegKey");
        r.HomeDir = ini.ReadString("Zaimu", "HomeDir");
        r.ShareDir = ini.ReadString("Zaimu", "ShareDir");
        r.ServerDir = ini.ReadString("Zaimu", "ServerDir");
        r.ServerTempDir = ini.ReadString("Zaimu", "ServerTempDir");
        r.DataDefFile = ini.ReadString("Zaimu", "DataDefFile");
        r.DataFile = ini.ReadString("Zaimu", "DataFile");
        r.DataBackupFile = ini.ReadString("Zaimu", "DataBackupFile");
        r.DataInitFile = ini.ReadString("Zaimu", "DataInitFile");
        r.DataIniFile = ini.ReadString("Zaimu", "DataIniFile");
        // The default of 120 when the key is missing matches the struct's own default.
        r.DataListCnt = ReadNumber(ini, "Zaimu", "DataListCnt", 120);

        r.ZEzeziAppTitle = ini.ReadString("ZEzezi", "AppTitle");
        r.ZEzeziDataDir = ini.ReadString("ZEzezi", "DataDir");
        r.WriteDirFmt = ini.ReadString("ZEzezi", "WriteDirFmt");

        r.FeatureAppTitle = ini.ReadString(kFeatureSection, "AppTitle");
        r.FeatureRegKey = ini.ReadString(kFeatureSection, "RegKey");
        r.FeatureHomeDir = ini.ReadString(kFeatureSection, "HomeDir");

        r.DivuzuziAppTitle = ini.ReadString("Divuzuzi", "AppTitle");
        r.DivuzuziRegKey = ini.ReadString("Divuzuzi", "RegKey");
        r.DivuzuziDataDir = ini.ReadString("Divuzuzi", "DataDir");
        r.DivuzuziDataBackupFile = ini.ReadString("Divuzuzi", "DataBackupFile");
        info = std::move(r);
        return AppInfoResult::Read;
    } catch (const std::exception&) {
        return AppInfoResult::Failed;
    }
}

// An exact, case-sensitive match against kCoopOem.
bool IsCoopEdition(const TAppInfoRec& info) { return info.OEM == kCoopOem; }

}  // namespace rendo
