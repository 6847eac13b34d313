#pragma once
// The application context: every process-wide record, created by main() and passed by
// reference. Each record's owner adds it here.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "acc/records/acc_result.h"
#include "acc/records/company_info.h"
#include "acc/records/era_table.h"
#include "acc/records/operator_settings.h"
#include "acc/records/session_info.h"
#include "env/env_context.h"

namespace rendo {

class TDM;

struct AppContext : EnvContext {
    using EnvContext::EnvContext;

    // A context for another thread of the same run, made after the logon: every record of `other`
    // (the logged-on operator included) with this context's own user interface. The data module
    // and the host's verification stay unset: each belongs to the context that made it.
    void CopyRecordsFrom(const AppContext& other);

    // Company information of the connected data.
    TACCINF AccInf;
    // The data module, owned by the application; set while it exists.
    TDM* DM = nullptr;
    // Entered after a lost network connection or an internal consistency error; never left.
    bool DbFatal = false;
    // Shared by the contexts of one run's threads: the first to enter the fatal state says so, the
    // others end without repeating it.
    std::shared_ptr<std::atomic<bool>> RunFatal = std::make_shared<std::atomic<bool>>(false);
    // Set with DbFatal: the application should end.
    bool TerminateRequested = false;
    // The logged-on operator's settings, loaded after logon.
    TOperatorSettings OpeSettings;
    // The logged-on operator and what the logon adds.
    TSessionInfo Session;
    // The era table: built-in until the system database's is loaded.
    EraTable Gengo;
    // The host's data verification (host, folder, silent) -> 1 intact, 0 damaged, with the damage
    // box unless silent; unset outside the wizard's lifetime.
    std::function<AccResult<int>(const std::string& host, const std::string& folder, bool silent)> DataCheckProc;
};

}  // namespace rendo
