#pragma once
// The application context: every process-wide record, created by main() and passed by
// reference. Each record's owner adds it here.

#include "acc/company_info.h"
#include "env/env_context.h"

namespace rendo {

class TDM;

struct AppContext : EnvContext {
    using EnvContext::EnvContext;

    // Company information of the connected data.
    TACCINF AccInf;
    // The data module, owned by the application; set while it exists.
    TDM* DM = nullptr;
    // Entered after a lost network connection or an internal consistency error; never left.
    bool DbFatal = false;
    // Set with DbFatal: the application should end.
    bool TerminateRequested = false;
};

}  // namespace rendo
