#pragma once
// The data the selection dialog would let this tool pick, for work without a display: the rows
// of the data list it shows and would accept.

#include <cstdint>
#include <string>
#include <vector>

#include "acc/records/acc_result.h"
#include "acc/records/data_list_rec.h"

namespace rendo {

class TDM;

// The linkage tool's own conditions: corporate and medical-corporation data of one major version.
inline constexpr std::int32_t kExportMajorDataVersion = 13;

// Rows in list order (parents, each followed by its children) of data kind 1 or 3 and the given
// major version that the dialog would accept: not damaged, not a blank row, not shared data
// still on the shared server (stand-alone, without shared automation), and whose folder holds
// the company database in a usable state (stand-alone: free; client: free or in use).
// Each row's LocalPath is the folder to open. Nothing is shown to the user: failures on the way
// come back with the rows.
AccResult<std::vector<TDataListRec>> SelectableExportData(TDM& dm, std::int32_t majorVersion = kExportMajorDataVersion);

// A row the batch export takes: one the dialog would accept, or one it refuses only for its state
// (in use or locked, for example after a crash), which a batch must count rather than skip.
struct ExportCandidate {
    TDataListRec Row;
    bool Blocked = false;
};
AccResult<std::vector<ExportCandidate>> ExportDataCandidates(TDM& dm,
                                                             std::int32_t majorVersion = kExportMajorDataVersion);

}  // namespace rendo
