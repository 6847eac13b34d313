// The machine registry file: any file reads; every sub-key a key lists exists below it, is one
// name (no delimiter) and is listed once; a product's value lookup never crashes.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "env/app_info.h"
#include "env/product_settings.h"
#include "fuzz_support.h"
#include "platform/machine_registry.h"
#include "platform/text_case.h"

using namespace rendo;

namespace {

// Checks the listing rules of one key; it is called for the root, the fuzzed key and every section
// the plain INI reader sees.
void CheckKey(const MachineRegistry& registry, const std::string& key) {
    const auto names = registry.SubKeyNames(key);
    for (std::size_t i = 0; i < names.size(); ++i) {
        FUZZ_CHECK(!names[i].empty());
        FUZZ_CHECK(names[i].find_first_of("\\/") == std::string::npos);
        FUZZ_CHECK(registry.KeyExists(key + "\\" + names[i]));
        // Names compare case-insensitively by ASCII, so "Foo" and "FOO" in one listing fail; each
        // name is checked only against the names before it.
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(LowerAscii(names[j]) != LowerAscii(names[i]));
    }
    // A key that lists any sub-key must itself exist; an empty listing says nothing about whether
    // the key exists.
    if (!names.empty()) FUZZ_CHECK(registry.KeyExists(key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string name = in.ConsumeRandomLengthString(12);
    const std::string path = fuzz::ScratchFolder() + "/registry.ini";
    // The key and name are consumed first, so the file receives every byte left after them.
    fuzz::WriteFile(path, in.ConsumeRemainingBytesAsString());

    MachineRegistry registry(path);
    CheckKey(registry, "");
    CheckKey(registry, key);
    for (const auto& section : IniFile(path).ReadSections()) {
        FUZZ_CHECK(registry.KeyExists(section));
        CheckKey(registry, section);
    }
    const bool exists = registry.KeyExists(key);
    // OpenKey must succeed exactly when the key exists, and once the key is opened, GetKeyNames
    // must list the same names as SubKeyNames.
    FUZZ_CHECK(registry.OpenKey(key) == exists);
    if (exists) FUZZ_CHECK(registry.GetKeyNames() == registry.SubKeyNames(key));
    (void)registry.ReadString(name);

    TAppInfoRec info;
    info.RegKey = key;
    info.ZaimuRegKey = name;
    (void)ReadProductValue(registry, info, 13, 1, "RootDir");
    (void)ReadProductValue(registry, info, 13, 0, name);
    return 0;
}
