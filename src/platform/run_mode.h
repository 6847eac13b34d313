#pragma once
// How this process reaches the accounting data: the logon chooses it, every layer reads it.

#include <cstdint>

namespace rendo {

enum class RunMode : std::uint8_t {
    StandAlone = 0,  // the data lie in folders of this computer
    Client = 1,      // the data lie on a database server, reached through its file procedures
    Third = 2,       // the package's third mode; this tool never selects it but honours it
};

// Client and third mode both reach files and folders through the database server.
constexpr bool IsServerRun(RunMode mode) { return mode == RunMode::Client || mode == RunMode::Third; }

}  // namespace rendo
