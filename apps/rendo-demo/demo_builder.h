#pragma once
// The stand-alone demo environment: program folder with AppInfo.ini, machine registry file,
// local settings, a system database with operators, eras and the data list, and three company
// data folders, all below one folder and all built from the reference schema.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace rendo::demo {

inline constexpr int kDemoOperator = 10;
inline constexpr int kDemoGroup = 10000;
inline constexpr const char* kHomeDir = "Orvane";
inline constexpr const char* kAppName = "OrvaneZaimu";
inline constexpr const char* kDemoDataPassword = "demo0003";

// One company data of the demo.
struct DemoData {
    int Rec = 0;
    std::string Code;
    std::string Name;
    std::string Folder;
    int DataType = 1;
    bool HasAssets = true;
};

// A client-mode demo: its system database and data folders live in a folder of a data root of the
// Firebird server on this computer (scripts/firebird-server.sh), and the local settings connect
// through that server.
struct DemoServer {
    std::string Host = "localhost";
    std::string Folder;    // the server-side folder; must not exist or be empty
    std::string User = "ORVANE";
    std::string Password;  // the package user's password on the server; secret
};

struct DemoEnvironment {
    std::string Root;
    std::string ServerFolder;  // client-mode demo only
    std::string ProgramDir;
    std::string CommonAppData;
    std::string DataDir;  // CommonAppData/HomeDir: settings, logs, the system database folder
    std::string SysDir;
    std::string Registry;
    std::string RuntimeDir;
    std::string Documents;
    std::string ExportFile;  // the last intermediate file the linkage settings remember
    std::string Password;    // the demo operator's; secret
    std::vector<DemoData> Data;
    // Data-list rows that show the selection dialog's cases (busy, damaged, other kind, missing
    // folder, older version); none of them is offered for export.
    std::vector<DemoData> SelectionRows;
    // The demo's second data place (client mode) and its data.
    std::string SecondPlaceDir;
    // The data password of DATA/0003; demo data, told in the README.
    std::string DataPassword;
    // NAME, value of every variable the programs need (RENDO_PASSWORD included).
    std::vector<std::pair<std::string, std::string>> Variables;
};

// Builds the environment in `dir`, which must not exist or be empty. `password` empty: a random
// one. With `server`, the databases go to the server's folder and the local settings say client
// mode. Throws std::runtime_error (or the database error) on failure.
// Empty reference databases (user ORVANE, optional columns) that a demo copies instead of building
// its own: tests keep one pair per process. Without them a demo builds its company database once and
// copies it for every data.
struct ReferenceDatabases {
    std::string System;
    std::string Company;
};

DemoEnvironment BuildDemoEnvironment(const std::string& dir, const std::string& password = {},
                                     const DemoServer* server = nullptr,
                                     const ReferenceDatabases* references = nullptr);

// The defaults of a client-mode demo in `dir`: the folder named like `dir` in the first data root
// of the server's config, the password RENDO_SERVER_PASSWORD or the one
// scripts/firebird-server.sh keeps in /etc/rendo/server-password. Throws std::runtime_error when
// either is missing.
DemoServer DefaultDemoServer(const std::string& dir);

// A value quoted for a POSIX shell.
std::string ShellQuote(const std::string& value);

// rendo-demo's command line: "init [--server] DIR [--server-folder PATH]". Exit status 0 built,
// 2 refused or failed.
int RunDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo::demo
