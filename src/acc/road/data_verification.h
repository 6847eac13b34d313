#pragma once
// Verification of company data that cannot be opened: the database server validates the file
// read-only, and damaged data is marked in the data list and in its folder's information file.

#include <cstdint>
#include <string>

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;
struct AppContext;

// 1 intact, 0 damaged. Without force, only when the operator's verification setting is 1; without
// an installed procedure, always 1.
AccResult<int> VerifyData(TDM& dm, const std::string& host, const std::string& folder, bool force, bool silent);

// The host's verification procedure: validates "folder/<data file>", and on damage sets
// LastVerifyFailed, hands back the damage box for the user (unless silent) and marks the data
// damaged.
AccResult<int> DataCheckProc(TDM& dm, const std::string& host, const std::string& folder, bool silent);
// Installs DataCheckProc on the context (the wizard at start-up), and removes it again.
void InstallDataCheckProc(TDM& dm);
void RemoveDataCheckProc(AppContext& ctx);
// Lets fnAccDatConnected verify data it could not open (silently: it has nobody to tell).
void InstallVerifyDataHook(TDM& dm);

// Read-only full validation over the validation service. The company database is disconnected
// for it and reconnected afterwards. The file being in use (335544344) or refused parameters
// (335544325) count as intact; any other failure as damage.
bool ValidateDatabase(TDM& dm, bool tcp, const std::string& host, const std::string& databasePath);

struct TDataListPosition {
    std::int32_t REC = 0;
    std::int32_t ROWNO = 0;
};
// The data-list row of a folder: from the path in stand-alone ("…/DATA/<REC>/<ROWNO>"), from
// DATALIST by PASNAME otherwise. Zeros when there is none.
TDataListPosition FindDataListRec(TDM& dm, const std::string& folder);

}  // namespace rendo
