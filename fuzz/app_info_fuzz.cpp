// AppInfo.ini: any file gives one of the documented results without throwing, and the product
// settings built from it (file names formatted from the file's own patterns) never crash.

#include <string>

#include "env/app_info.h"
#include "env/product_settings.h"
#include "fuzz_support.h"
#include "platform/ini_file.h"

using namespace rendo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz::ScratchFolder();
    fuzz::WriteFile(folder + "/" + kAppInfoFileName, std::string_view(reinterpret_cast<const char*>(data), size));
    TAppInfoRec info;
    info.OEM = "untouched";
    const AppInfoResult result = ReadAppInfo(folder, info);
    FUZZ_CHECK(result == AppInfoResult::Read || result == AppInfoResult::NoOem || result == AppInfoResult::Failed);
    if (result == AppInfoResult::Read) {
        const IniFile ini(folder + "/" + kAppInfoFileName);
        FUZZ_CHECK(!info.OEM.empty());
        FUZZ_CHECK(info.OEM == ini.ReadString("Application", "OEM"));
        FUZZ_CHECK(info.DataInitFile == ini.ReadString("Zaimu", "DataInitFile"));
    } else {
        // A file that could not be read leaves no half-read record behind.
        FUZZ_CHECK(result == AppInfoResult::Failed ? info.OEM == "untouched" : info.OEM.empty());
    }
    TProductSettings prd;
    CopyAppInfo(info, IsCoopEdition(info), prd);
    if (info.DataInitFile.find('%') == std::string::npos) FUZZ_CHECK(prd.PrdInitFile11 == info.DataInitFile);
    return 0;
}
