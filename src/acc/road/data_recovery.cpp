/*
 * Decides whether a data's state blocks its selection and whether the logged-on operator may clear
 * that state, then clears the marks: the state in the information file and the data-list row's
 * lock. RecoverDataIfAllowed reads the state and applies the other three functions in turn.
 */
#include "acc/road/data_recovery.h"

#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/road/data_infomation.h"
#include "acc/store/data_module.h"

namespace rendo {

namespace {

constexpr std::int32_t kAdministratorJobLevel = 9;

}  // namespace

bool IsSelectableDataState(RunMode runMode, int state) {
    if (runMode == RunMode::StandAlone) return state == DataState::Free;
    if (IsServerRun(runMode)) return state == DataState::Free || state == DataState::InUse;
    return false;
}

bool MayRecoverDataState(const AppContext& ctx, int state, std::int32_t holdingOpCode) {
    if (state == DataState::NoData || state == DataState::Damaged) return false;
    if (IsSelectableDataState(ctx.RunMode, state)) return false;
    // Checked in this order, so an unrestricted setup or an administrator may clear any holder's
    // mark.
    if (ctx.OpeSettings.NoRestriction == 1) return true;
    if (ctx.Session.Operator.JobLevel == kAdministratorJobLevel) return true;
    const std::int64_t group = std::int64_t(ctx.SysDef.GroupId) * 10000;
    if (group <= 0) return holdingOpCode == ctx.Session.Operator.Code;
    // For example, GroupId 2 gives 20000: holder 20005 and operator 40005 both reduce to 5, so
    // this operator may clear the mark.
    return std::int64_t(holdingOpCode) % group == std::int64_t(ctx.Session.Operator.Code) % group;
}

AccStatus RecoverDataState(TDM& dm, const std::string& folder, TDataListRec* rowArg) {
    auto& ctx = dm.Ctx();
    AccStatus result{true};
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    // The state file is written only stand-alone or in a run mode ordered after Third; otherwise
    // Value stays true unless the row write fails.
    if (ctx.RunMode == RunMode::StandAlone || ctx.RunMode > RunMode::Third)
        result.Value = info.WriteState(folder, DataState::Free);

    TDataSentakuListCtl ctl(dm);
    // The list's failures land in the messages returned here.
    ctl.Failures = &result.Messages;
    ctl.RunMode = ctx.RunMode;
    if (IsServerRun(ctx.RunMode)) ctl.SetDataPlace(ctx.OpeSettings.DataPlace);
    TDataListRec found;
    TDataListRec* row = rowArg;
    if (row == nullptr) {
        found.LocalPath = folder;
        // A folder without a data-list row has no lock to clear.
        if (!ctl.GetDataListRecord(1, found)) return result;
        row = &found;
    }
    // A row that is already unlocked is not rewritten.
    if (row->DataLock == 0) return result;
    row->DataLock = 0;
    if (!ctl.UpdateDataListRecord(*row)) result.Value = false;
    return result;
}

AccResult<RecoverOutcome> RecoverDataIfAllowed(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TDataInfomationRec rec;
    AccResult<RecoverOutcome> result{RecoverOutcome::Failed};
    auto outcome = [&result](RecoverOutcome o) {
        result.Value = o;
        // Each return moves the result out with its outcome, carrying the messages taken so far.
        return std::move(result);
    };
    try {
        // A read that fails counts as no data; a read that throws counts as a failure.
        if (!result.Take(info.ReadIniFile(ctx.SysDef.ServerName, folder, rec))) return outcome(RecoverOutcome::NoData);
    } catch (const std::exception&) {
        return outcome(RecoverOutcome::Failed);
    }
    if (rec.State == DataState::NoData) return outcome(RecoverOutcome::NoData);
    if (rec.State == DataState::Damaged) return outcome(RecoverOutcome::Damaged);
    if (IsSelectableDataState(ctx.RunMode, rec.State)) return outcome(RecoverOutcome::NotNeeded);
    if (!MayRecoverDataState(ctx, rec.State, rec.OpCode)) return outcome(RecoverOutcome::NotPermitted);
    const bool recovered = result.Take(RecoverDataState(dm, folder));
    return outcome(recovered ? RecoverOutcome::Recovered : RecoverOutcome::Failed);
}

}  // namespace rendo
