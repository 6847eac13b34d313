// rendo-export: the intermediate file without a display.

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "db/embedded_engine.h"
#include "export_command.h"
#include "export_options.h"
#include "platform/core_dumps.h"
#include "platform/stop_signals.h"
#include "standard_options.h"

// Runs rendo-export with no display. It turns off core dumps, answers --help and --version, and
// prepares the engine before any thread starts. It then points the stop signals at one flag and
// hands the arguments to RunExport, whose status becomes the exit status. The program's path comes
// from /proc/self/exe, else argv[0].
int main(int argc, char** argv) {
    // Before anything holds a password.
    rendo::DisableCoreDumps();
    if (const auto status =
            rendo::AnswerStandardOptions(argc, argv, "rendo-export", rendo::cli::ExportHelp(), std::cout))
        return *status;
    // Before any thread: it sets the engine's variables.
    rendo::db::PrepareEmbeddedEngine();
    // Static, so the capture-free OnStep lambda can name it and it outlives every use.
    static volatile std::sig_atomic_t stop = 0;
    rendo::cli::InstallStopSignals(stop);
    rendo::cli::ExportRunOptions options;
    std::error_code ec;
    options.ExePath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) options.ExePath = argv[0];
    options.Stop = &stop;
    options.OnStep = [](std::string_view step) { rendo::PauseAtStepForTest(step, stop); };
    const std::vector<std::string> args(argv + 1, argv + argc);
    return rendo::cli::RunExport(args, std::cout, std::cerr, options);
}
