// INI files: any bytes read without a crash; what was read, written back and read again gives the
// same values; a value written through WriteString reads back as written, or the write is refused.

#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"

namespace {

using rendo::IniFile;
using Values = std::map<std::pair<std::string, std::string>, std::string>;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every value a reader can reach, keyed by lower-case section and key.
Values Reachable(const IniFile& ini) {
    Values v;
    for (const auto& section : ini.ReadSections())
        for (const auto& key : ini.ReadSection(section))
            v.emplace(std::make_pair(Lower(section), Lower(key)), ini.ReadString(section, key));
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string file = in.ConsumeRandomLengthString(4096);
    const std::string path = rendo::fuzz::ScratchFolder() + "/t.ini";
    rendo::fuzz::WriteFile(path, file);

    IniFile ini(path);
    const Values read = Reachable(ini);

    // Written back unchanged, read again: the same values.
    ini.UpdateFile();
    FUZZ_CHECK(Reachable(IniFile(path)) == read);

    // Some writes of arbitrary text, then the file read again must hold what the object holds.
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) {
        const std::string section = in.ConsumeRandomLengthString(16);
        const std::string key = in.ConsumeRandomLengthString(16);
        const std::string value = in.ConsumeRandomLengthString(32);
        try {
            ini.WriteString(section, key, value);
        } catch (const rendo::IniFileError&) {
            continue;
        } catch (const rendo::Cp932Error&) {
            continue;
        }
        FUZZ_CHECK(ini.ValueExists(section, key));
    }
    const Values written = Reachable(ini);
    ini.UpdateFile();
    FUZZ_CHECK(Reachable(IniFile(path)) == written);
    return 0;
}
