#pragma once
// rendo-export: the wizard's road without a window. Start-up checks, logon, the chosen data
// opened with its in-use mark and checked, the intermediate file written, the data released
// and the logon record deleted on every road out. Messages go to standard error through the
// console user interface; standard output gets only the paths of the files made.

#include <csignal>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::cli {

namespace ExitStatus {
constexpr int Made = 0;
constexpr int Information = 1;  // stopped with information, or interrupted
constexpr int Failed = 2;
}  // namespace ExitStatus

struct ExportRunOptions {
    // Full path of the running program (the file's SYSTEM section names it).
    std::string ExePath;
    // Raised by SIGINT/SIGTERM: the run stops at the next step, releases and deletes its
    // logon record, and leaves no partial file.
    const volatile std::sig_atomic_t* Stop = nullptr;
    // Called at the named steps ("logon", "open", "export", "saved", "release"); tests interrupt
    // the run here.
    std::function<void(std::string_view step)> OnStep;
};

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const ExportRunOptions& options = {});

// Points SIGINT, SIGTERM and SIGHUP at `flag` (set to the signal when one arrives) and keeps the
// database client from shutting the connections down on them.
void InstallStopSignals(volatile std::sig_atomic_t& flag);

// "<REC>_<data code, else data name>_<fiscal year>.xml" with every character that is unsafe in a
// file name (path delimiters, control characters, quotes, wildcards, blanks) replaced by "_".
std::string BatchFileName(int rec, const std::string& dataCode, const std::string& dataName, int fiscalYear);

}  // namespace rendo::cli
