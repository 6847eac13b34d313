#include "db/embedded_engine.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/known_folders.h"

namespace rendo::db {

EngineFolders ChosenEngineFolders() {
    namespace fs = std::filesystem;
    std::error_code ec;
    EngineFolders f;
    const std::string root = EngineSettingsFolder();
    // Without its settings the engine keeps the system's: every process then opens a database
    // file alone, which is safe, only not shared.
    if (!root.empty() && fs::is_regular_file(fs::path(root) / "firebird.conf", ec)) f.Root = root;
    f.Lock = fs::is_directory(kPackageLockFolder, ec) ? kPackageLockFolder : kEngineDefaultLockFolder;
    return f;
}

void PrepareEmbeddedEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        const EngineFolders f = ChosenEngineFolders();
        if (f.Root.empty())
            ::unsetenv("FIREBIRD");
        else
            ::setenv("FIREBIRD", f.Root.c_str(), 1);
        ::setenv("FIREBIRD_LOCK", f.Lock.c_str(), 1);
    });
}

}  // namespace rendo::db
