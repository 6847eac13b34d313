#pragma once
// Rebuilding a company database: a safety copy beside it, a backup to an intermediate file and a
// restore over the data file through the database server's services; the copy is put back when
// that fails.

#include <functional>
#include <string>

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;
struct AppContext;
class TDataSentakuListCtl;
struct TDataListRec;

enum class RebuildResult { Done, CopyFailed, Failed };

// The data must not be in use. What the file operations on the way have to tell comes back in
// order; the face shows it over its progress dialog "再構築中", which stays up meanwhile.
AccResult<RebuildResult> RebuildData(TDM& dm, const std::string& folder);

// Runs `rebuild`; in a client run mode the data-list row carries the logged-on operator's lock
// meanwhile, so that other users see the data taken. A row someone locked already stays as it is.
// The list's failures to lock and unlock stay with the list for its owner to show (TakeFailures).
RebuildResult RebuildWithRowLock(const AppContext& ctx, TDataSentakuListCtl& list, const TDataListRec& row,
                                 const std::function<RebuildResult()>& rebuild);

}  // namespace rendo
