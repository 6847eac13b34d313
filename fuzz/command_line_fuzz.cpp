// rendo-export's command line: any argument list ends with a usage message or the start-up
// checks, never on standard output, never past start-up in a program folder without AppInfo.ini,
// and with status 0 only when help was asked for. Arguments are the input cut at NUL bytes.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "export_command.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every folder the program would touch lies in the scratch folder; the program folder is empty.
    const std::string& dir = rendo::fuzz::ScratchFolder();
    for (const char* sub : {"program", "common", "user", "documents", "desktop", "runtime"})
        std::filesystem::create_directories(dir + "/" + sub);
    setenv("RENDO_PROGRAM_DIR", (dir + "/program").c_str(), 1);
    setenv("RENDO_COMMON_APPDATA", (dir + "/common").c_str(), 1);
    setenv("RENDO_USER_APPDATA", (dir + "/user").c_str(), 1);
    setenv("RENDO_DOCUMENTS", (dir + "/documents").c_str(), 1);
    setenv("RENDO_DESKTOP", (dir + "/desktop").c_str(), 1);
    setenv("RENDO_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
    setenv("RENDO_REGISTRY", (dir + "/registry.ini").c_str(), 1);
    unsetenv("RENDO_PASSWORD");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 16; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();
    bool help = false;
    for (const auto& a : args) help = help || a == "--help" || a == "-h";

    std::ostringstream out, err;
    rendo::cli::ExportRunOptions options;
    options.ExePath = rendo::fuzz::ScratchFolder() + "/program/rendo-export";
    bool pastStartUp = false;
    options.OnStep = [&](std::string_view) { pastStartUp = true; };
    const int status = rendo::cli::RunExport(args, out, err, options);

    FUZZ_CHECK(out.str().empty());
    FUZZ_CHECK(!pastStartUp);
    FUZZ_CHECK(status == (help ? rendo::cli::ExitStatus::Made : rendo::cli::ExitStatus::Failed));
    FUZZ_CHECK(!err.str().empty());
    return 0;
}
