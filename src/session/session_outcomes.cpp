/*
 * Turns an export outcome into the two numbers the outside sees: the result posted to the calling
 * program and the command line's exit status. Information and Interrupted both count as cancelled,
 * never as failed.
 */
#include "session/session_outcomes.h"

namespace rendo {

CallerResult CallerResultFor(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::Made:
            return CallerResult::Made;
        case ExportOutcome::Information:
        case ExportOutcome::Interrupted:
            return CallerResult::Cancelled;
        case ExportOutcome::Failed:
            break;
    }
    // Failed and any value outside the listed cases end up here.
    return CallerResult::Failed;
}

ExitStatusCode ExitStatusFor(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::Made:
            return ExitStatusCode::Made;
        case ExportOutcome::Information:
        case ExportOutcome::Interrupted:
            return ExitStatusCode::Information;
        case ExportOutcome::Failed:
            break;
    }
    return ExitStatusCode::Failed;
}

}  // namespace rendo
