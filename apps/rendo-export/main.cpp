// rendo-export: the intermediate file without a display.

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "export_command.h"

int main(int argc, char** argv) {
    static volatile std::sig_atomic_t stop = 0;
    rendo::cli::InstallStopSignals(stop);
    rendo::cli::ExportRunOptions options;
    std::error_code ec;
    options.ExePath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) options.ExePath = argv[0];
    options.Stop = &stop;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return rendo::cli::RunExport(args, std::cout, std::cerr, options);
}
