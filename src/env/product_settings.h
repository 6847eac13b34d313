#pragma once
// The library's product settings: copied from AppInfo.ini at start-up, read by the data module,
// the folder layout and the data list.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "env/app_info.h"

namespace rendo {

class MachineRegistry;

struct TProductSettings {
    std::string PrdSince;
    bool PrdOptionBlind = false;
    std::string PrdOptionUrl;
    std::string PrdMakerName;
    std::string PrdMakerUrl;
    std::string PrdAppName;
    std::string PrdHomeDir;
    std::string PrdShareDir;
    std::string PrdServerDir;
    std::string PrdServerTempDir;
    std::string PrdDataDefFile;
    std::string PrdDataFile;
    std::string PrdDataBackupFile;
    std::string PrdInitFile11, PrdInitFile21, PrdInitFile22, PrdInitFile23, PrdInitFile31;
    std::string PrdDataIniFile;
    std::int32_t PrdDataListCnt = 120;
    std::string PrdViewDir;
    std::string PrdFeatureDir;
    std::string PrdCashDir;
    std::string PrdCashBackupFile;
    // Theme colours, 0x00BBGGRR.
    std::array<std::uint32_t, 8> ThemeColors = {0xFFFFFF, 0xF0F0F0, 0x000000, 0xFFF8F0,
                                                0xC0C0C0, 0xE1F0FF, 0x8EC7FF, 0x246BFF};
};

// The last three theme colours of the co-op edition.
inline constexpr std::array<std::uint32_t, 3> kCoopThemeColors = {0xF2FFEE, 0xD6FFC8, 0x008000};

void CopyAppInfo(const TAppInfoRec& info, bool coopEdition, TProductSettings& prd);

// `format` with its first integer conversion (%d, %2d, %.2d, %02d) replaced by `value`; "%%" is
// "%", any other "%" stays as written. Never reads anything but `value`.
std::string FormatOneInteger(std::string_view format, std::int64_t value);

// A value of the installed product `product` (13 …) of edition `edition` (0 the first, 1 "b" …)
// from the machine registry; empty when the key or the value is absent. "rootdir" gives the
// product's data folder below the value.
std::string ReadProductValue(const MachineRegistry& registry, const TAppInfoRec& info, int product, int edition,
                             std::string_view name);
// The same over the machine registry file; empty when that cannot be read.
std::string ReadProductValue(const TAppInfoRec& info, int product, int edition, std::string_view name);

// Versions "a.b.c" (one to three parts) compared as aabbcc; accepted when the installed one is
// above 0 and not below the required one.
std::int64_t VersionNumber(std::string_view version);
bool CheckVersion(std::string_view installed, std::string_view required);

}  // namespace rendo
