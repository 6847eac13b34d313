#pragma once
// AppInfo.ini: the accounting package's edition, registry key, folders and file names.

#include <cstdint>
#include <string>

namespace rendo {

struct TAppInfoRec {
    // [Application]
    std::string OEM;
    std::string Since;
    std::string RegKey;
    std::int32_t VerMajorDiff = 0;
    std::int32_t VerMinorDiff = 0;
    std::int32_t VerRevDiff = 0;
    std::string VerTest;
    std::int32_t OptionBlind = 0;
    std::string OptionURL;
    std::int32_t DivuzuziBlind = 0;
    // [Company]
    std::string CompanyName;
    std::string ZipCode, Addr, TEL, FAX, Mail;
    std::string URL;
    // [Zaimu]
    std::string AppName;
    std::string AppTitle;
    std::string AppTitle_CL;
    std::string ZaimuRegKey;
    std::string HomeDir;
    std::string ShareDir;
    std::string ServerDir;
    std::string ServerTempDir;
    std::string DataDefFile;
    std::string DataFile;
    std::string DataBackupFile;
    std::string DataInitFile;  // a name with one %d
    std::string DataIniFile;
    std::int32_t DataListCnt = 120;
    // [ZEzezi]
    std::string ZEzeziAppTitle;
    std::string ZEzeziDataDir;
    std::string WriteDirFmt;
    // The analysis feature's section
    std::string FeatureAppTitle, FeatureRegKey, FeatureHomeDir;
    // [Divuzuzi]
    std::string DivuzuziAppTitle, DivuzuziRegKey;
    std::string DivuzuziDataDir;
    std::string DivuzuziDataBackupFile;
};

// Section of the analysis feature in AppInfo.ini.
inline constexpr const char* kFeatureSection = "Bunseki";
inline constexpr const char* kAppInfoFileName = "AppInfo.ini";
// The OEM value of the co-op edition.
inline constexpr const char* kCoopOem = "RavelonData";

// What reading AppInfo.ini found.
enum class AppInfoResult : std::int32_t { Read = 1, Missing = 0, NoOem = -1, Failed = -10 };

// Reads <programFolder>/AppInfo.ini into `info`. Never throws.
AppInfoResult ReadAppInfo(const std::string& programFolder, TAppInfoRec& info);

bool IsCoopEdition(const TAppInfoRec& info);

}  // namespace rendo
