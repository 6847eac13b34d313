#pragma once
// Recovering a data left "in use" (or locked) by a process that ended without releasing it:
// who may do it, and clearing the marks. The details dialog and `rendo-export --recover` share it.

#include <cstdint>
#include <string>

#include "acc/records/acc_result.h"
#include "platform/run_mode.h"

namespace rendo {

class TDM;
struct AppContext;
struct TDataListRec;

// Whether data in this state may be picked: stand-alone only free data; the client run modes also
// data that another client has open. Other run modes allow nothing.
bool IsSelectableDataState(RunMode runMode, int state);

// Whether the logged-on operator may clear a state that blocks the data's selection: when data
// selection is not restricted per operator, when the operator is an administrator (job level 9),
// or when the operator is the one holding the data (operator codes compared within the group).
// A free data, a folder without data and damaged data have nothing to recover.
bool MayRecoverDataState(const AppContext& ctx, int state, std::int32_t holdingOpCode);

// Clears the marks: state 1 without operator in the folder's information file (stand-alone) and
// DATALOCK 0 in the data-list row. `row`, when given, is the row to write (it is updated);
// otherwise the row of the folder is looked up. False when a write failed; the failures of the
// data list come back with it.
AccStatus RecoverDataState(TDM& dm, const std::string& folder, TDataListRec* row = nullptr);

enum class RecoverOutcome {
    Recovered,     // the marks were cleared
    NotNeeded,     // the data may be picked as it is
    NoData,        // the folder holds no company data
    Damaged,       // damaged data is rebuilt, not recovered
    NotPermitted,  // held by another operator, and this one may not clear it
    Failed,        // reading the state or writing the marks failed
};

// Reads the folder's state and, under the rule above, clears it; failures on the way come back
// with the outcome.
AccResult<RecoverOutcome> RecoverDataIfAllowed(TDM& dm, const std::string& folder);

}  // namespace rendo
