#pragma once
// The logged-on operator's settings row of the system database (SYSDEF): read into the context's
// record after the logon, written back at the end.

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;

// Loads the logged-on operator's settings into the context (SharedAuto, VerifyData, the settings record
// with the last data folder, the system version). Inserts the default row when the operator has none.
// A failure comes back with its box for the caller to show.
AccStatus fnGetSysDef(TDM& dm);
// Writes the SYSDEF columns back.
AccStatus fnPutSysDef(TDM& dm);

}  // namespace rendo
