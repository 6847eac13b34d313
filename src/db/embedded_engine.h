#pragma once
// Where the embedded database engine of every program takes its settings and keeps its lock
// files.

#include <string>

namespace rendo::db {

// The machine's one lock folder of the embedded engines, which the package makes for the group
// rendo. Two engines with different lock folders on one database file corrupt it, so every
// process of the machine takes the same one.
inline constexpr const char* kPackageLockFolder = "/var/lib/rendo/lock";
// Without the package: the engine's own default, which the machine's database server and the
// engine's own tools use as well.
inline constexpr const char* kEngineDefaultLockFolder = "/tmp/firebird";

struct EngineFolders {
    std::string Root;  // the engine's settings: databases shared between processes; empty: the system's
    std::string Lock;
};

// The folders this program gives its engine. Variables of the environment do not choose them: an
// account's own lock folder is exactly what corrupts a shared file.
EngineFolders ChosenEngineFolders();

// Points the client library at the chosen folders before it first reads its environment. Every
// call into the library in this layer passes here first; each program's main calls it before it
// starts a thread. Only the first call does anything.
void PrepareEmbeddedEngine();

}  // namespace rendo::db
