#include "acc/road/data_list_offer.h"

#include <filesystem>

#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_pick_check.h"
#include "acc/store/data_module.h"

namespace rendo {

namespace {

bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

// The dialog's check of a chosen folder, without its messages: Usable when the company data is
// there and may be opened. `hasData`: whether the folder's data file exists.
PickCheck CheckDataFolderQuietly(TDM& dm, const std::string& folder, bool hasData, AccMessages& failures) {
    auto& ctx = dm.Ctx();
    if (IsBlank(folder)) return PickCheck::NoFolder;
    const RunMode runMode = ctx.RunMode;
    if (runMode != RunMode::StandAlone && !IsServerRun(runMode)) return PickCheck::Refused;
    if (!hasData) return PickCheck::NoData;
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TDataInfomationRec rec;
    Append(failures, info.ReadIniFile(ctx.SysDef.ServerName, folder, rec).Messages);
    if (rec.State == DataState::Damaged) return PickCheck::Damaged;
    if (runMode == RunMode::StandAlone) return rec.State == DataState::Free ? PickCheck::Usable : PickCheck::Refused;
    return rec.State == DataState::Free || rec.State == DataState::InUse ? PickCheck::Usable : PickCheck::Refused;
}

// Whether the row is looked at all: its folder is then checked.
bool Considered(const TDM& dm, const TDataListRec& row) {
    const auto& ctx = dm.Ctx();
    if (row.DataStatus != 0) return false;
    if (IsBlankSlotName(row.EntText)) return false;
    return !(ctx.RunMode == RunMode::StandAlone && row.NetDrive == 1 && row.KyoyuLock == 0 &&
             ctx.SysDef.SharedAuto == 0);
}

// 1 accepted, -1 refused only for its state (in use, locked), else 0.
int Acceptance(TDM& dm, const TDataListRec& row, bool hasData, AccMessages& failures) {
    if (!Considered(dm, row)) return 0;
    try {
        switch (CheckDataFolderQuietly(dm, row.LocalPath, hasData, failures)) {
            case PickCheck::Usable:
                return 1;
            case PickCheck::Refused:
                return -1;
            default:
                return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

AccResult<std::vector<ExportCandidate>> ExportDataCandidates(TDM& dm, std::int32_t majorVersion) {
    auto& ctx = dm.Ctx();
    AccResult<std::vector<ExportCandidate>> result;
    std::vector<ExportCandidate>& rows = result.Value;
    TDataSentakuListCtl ctl(dm);
    ctl.Failures = &result.Messages;
    ctl.RunMode = ctx.RunMode;
    if (IsServerRun(ctx.RunMode)) ctl.SetDataPlace(ctx.OpeSettings.DataPlace);
    // The dialog's first load: list order, ascending.
    if (!ctl.Execute(0, 1, "", false)) return result;
    std::vector<const TDataListRec*> offered;
    for (const auto& parent : ctl.DataSentakuRecArray) {
        // The dialog's fixed conditions: data kinds 1 and 3 of the exporter's major version.
        if (parent.DataType != 1 && parent.DataType != 3) continue;
        if (parent.VerMajor != majorVersion) continue;
        offered.push_back(&parent);
        // Children follow their shown parent untested by the filter, but must still be accepted.
        for (const auto& child : parent.Children) offered.push_back(&child);
    }
    // The data files of all rows at once: in client mode one question to the server per batch of
    // rows, not one per row.
    std::vector<std::string> files;
    for (const TDataListRec* row : offered)
        files.push_back(Considered(dm, *row) && !IsBlank(row->LocalPath) ? row->LocalPath + "/" + dm.Settings.DataFile
                                                                         : std::string());
    const std::vector<bool> exists = result.Take(dm.FilesExist(files, ctx.RunMode));
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const int acceptance = Acceptance(dm, *offered[i], exists[i], result.Messages);
        if (acceptance != 0) rows.push_back({*offered[i], acceptance < 0});
    }
    return result;
}

AccResult<std::vector<TDataListRec>> SelectableExportData(TDM& dm, std::int32_t majorVersion) {
    AccResult<std::vector<TDataListRec>> result;
    for (auto& c : result.Take(ExportDataCandidates(dm, majorVersion)))
        if (!c.Blocked) result.Value.push_back(std::move(c.Row));
    return result;
}

}  // namespace rendo
