/*
 * Copies another context's records into this one, leaving DM and DataCheckProc as they were.
 */
#include "acc/records/app_context.h"

namespace rendo {

void AppContext::CopyRecordsFrom(const AppContext& other) {
    EnvContext::CopyRecordsFrom(other);
    AccInf = other.AccInf;
    DbFatal = other.DbFatal;
    // Copies the pointer, so both contexts share one fatal flag.
    RunFatal = other.RunFatal;
    TerminateRequested = other.TerminateRequested;
    OpeSettings = other.OpeSettings;
    Session = other.Session;
    Gengo = other.Gengo;
}

}  // namespace rendo
