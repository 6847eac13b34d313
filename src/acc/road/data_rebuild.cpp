/*
 * Rebuilds a company database by a backup and restore through the database server's services,
 * keeping a copy beside the data file to put back if either step throws. RebuildWithRowLock wraps
 * any such rebuild so that, in a server run, the data-list row carries the operator's lock until
 * the rebuild returns.
 */
#include "acc/road/data_rebuild.h"

#include <filesystem>

#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/store/data_module.h"

namespace rendo {

namespace {

// Swaps the last extension, so a/acc.fdb with ".fd_" gives a/acc.fd_.
std::string WithExtension(const std::string& path, const char* ext) {
    return std::filesystem::path(path).replace_extension(ext).string();
}

}  // namespace

AccResult<RebuildResult> RebuildData(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    const RunMode runMode = ctx.RunMode;
    const std::string data = folder + "/" + dm.Settings.DataFile;
    const std::string copy = WithExtension(data, ".fd_");
    const std::string intermediate = WithExtension(data, ".fb_");
    // The services need the file to themselves.
    if (dm.IBDatabaseDAT.Connected() && dm.IBDatabaseDAT.DatabaseName.find(folder) != std::string::npos)
        dm.IBDatabaseDAT.Close();

    AccResult<RebuildResult> result{RebuildResult::Done};
    // A copy left over from an earlier run is deleted first; a failed delete only adds messages.
    result.Take(dm.FDel(copy, runMode));
    if (!result.Take(dm.FCopy(data, copy, runMode))) {
        result.Value = RebuildResult::CopyFailed;
        return result;
    }
    db::ServiceTarget target;
    if (IsServerRun(runMode)) {
        target.host = ctx.SysDef.ServerName;
        target.password = ctx.SysDef.DbPassword;
    }
    target.user = ctx.SysDef.DbUser;
    // In a server run the services get the file's stand-alone path with no host, and the host goes
    // in the target instead.
    const std::string served = runMode == RunMode::StandAlone
                                   ? data
                                   : TDM::ConnectionString(RunMode::StandAlone, "", folder, dm.Settings.DataFile);
    try {
        result.Take(dm.FDel(intermediate, runMode));
        db::BackupDatabase(target, served, WithExtension(served, ".fb_"));
        db::RestoreDatabase(target, WithExtension(served, ".fb_"), served);
    } catch (const std::exception&) {
        // Value stays Failed even if putting the copy back fails too; those failures come back
        // only as messages.
        result.Value = RebuildResult::Failed;
        // The data as it was before.
        result.Take(dm.FDel(data, runMode));
        result.Take(dm.FCopy(copy, data, runMode));
    }
    // Reached on success and on failure alike, so neither side file outlives the call.
    result.Take(dm.FDel(intermediate, runMode));
    result.Take(dm.FDel(copy, runMode));
    return result;
}

RebuildResult RebuildWithRowLock(const AppContext& ctx, TDataSentakuListCtl& list, const TDataListRec& row,
                                 const std::function<RebuildResult()>& rebuild) {
    const bool lock = IsServerRun(ctx.RunMode) && row.DataLock == 0;
    if (!lock) return rebuild();
    // The list keeps the operator's code within the group, as the operator table has it.
    const std::int64_t group = std::int64_t(ctx.SysDef.GroupId) * 10000;
    TDataListRec locked = row;
    // For example, GroupId 3 gives 30000, so operator code 30012 locks the row as 12.
    locked.DataLock =
        static_cast<std::int32_t>(group > 0 ? ctx.Session.Operator.Code % group : ctx.Session.Operator.Code);
    list.UpdateDataListRecord(locked);
    // The destructor clears the lock even when rebuild throws, writing the locked row back with
    // DataLock 0.
    struct Unlock {
        TDataSentakuListCtl& list;
        TDataListRec row;
        ~Unlock() {
            row.DataLock = 0;
            list.UpdateDataListRecord(row);
        }
    } unlock{list, locked};
    return rebuild();
}

}  // namespace rendo
