#pragma once
// The outcomes that cross from the session to the two faces, and the numbers the outside sees for
// them: the result posted to the calling program and the exit status of the command line.

#include <cstdint>

namespace rendo {

// How the export of one data ended.
enum class ExportOutcome : std::int32_t {
    Made = 1,
    Information = 3,  // stopped with an information message (nothing to export)
    Failed = 4,
    Interrupted = 5,  // stopped on request; no file left behind
};

// The result posted to the calling program (its LPARAM) and kept by the wizard form.
enum class CallerResult : std::int32_t { Made = 0, Cancelled = 1, Failed = 2 };

// Exit statuses of the command line.
enum class ExitStatusCode : int { Made = 0, Information = 1, Failed = 2 };

// A step of the shared-data and cloud-share road, and the check after a data was chosen.
enum class StepResult : std::int32_t { Failed = -1, Refused = 0, GoOn = 1 };

// Which way a cloud-share step copies the data.
enum class ShareDirection { Receive, Send };

CallerResult CallerResultFor(ExportOutcome outcome);
ExitStatusCode ExitStatusFor(ExportOutcome outcome);

}  // namespace rendo
