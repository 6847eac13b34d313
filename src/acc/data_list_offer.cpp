#include "acc/data_list_offer.h"

#include <filesystem>

#include "acc/app_context.h"
#include "acc/data_infomation.h"
#include "acc/data_list.h"
#include "acc/data_module.h"

namespace rendo {

namespace {

bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

// The dialog's check of a chosen folder, without its messages: 1 when the company data is there
// and may be opened.
int CheckDataFolderQuietly(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    if (IsBlank(folder)) return -2;
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    const RunMode runMode = ctx.RunMode;
    if (runMode != RunMode::StandAlone && !IsServerRun(runMode)) return -1;
    if (!dm.FExist(dataFile, runMode)) return 0;
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TDataInfomationRec rec;
    info.ReadIniFile(ctx.SysDef.ServerName, folder, rec);
    if (rec.State == DataState::Damaged) return -3;
    if (runMode == RunMode::StandAlone) return rec.State == DataState::Free ? 1 : -1;
    return rec.State == DataState::Free || rec.State == DataState::InUse ? 1 : -1;
}

// 1 accepted, -1 refused only for its state (in use, locked), else 0.
int Acceptance(TDM& dm, const TDataListRec& row) {
    const auto& ctx = dm.Ctx();
    if (row.DataStatus != 0) return 0;
    if (IsBlankSlotName(row.EntText)) return 0;
    if (ctx.RunMode == RunMode::StandAlone && row.NetDrive == 1 && row.KyoyuLock == 0 && ctx.SysDef.SharedAuto == 0)
        return 0;
    try {
        const int check = CheckDataFolderQuietly(dm, row.LocalPath);
        return check == 1 || check == -1 ? check : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::vector<ExportCandidate> ExportDataCandidates(TDM& dm, std::int32_t majorVersion) {
    auto& ctx = dm.Ctx();
    std::vector<ExportCandidate> rows;
    TDataSentakuListCtl ctl(dm);
    ctl.RunMode = ctx.RunMode;
    if (IsServerRun(ctx.RunMode)) ctl.SetDataPlace(ctx.OpeSettings.DataPlace);
    // The dialog's first load: list order, ascending.
    if (!ctl.Execute(0, 1, "", false)) return rows;
    auto add = [&](const TDataListRec& row) {
        const int acceptance = Acceptance(dm, row);
        if (acceptance != 0) rows.push_back({row, acceptance < 0});
    };
    for (const auto& parent : ctl.DataSentakuRecArray) {
        // The dialog's fixed conditions: data kinds 1 and 3 of the exporter's major version.
        if (parent.DataType != 1 && parent.DataType != 3) continue;
        if (parent.VerMajor != majorVersion) continue;
        add(parent);
        // Children follow their shown parent untested by the filter, but must still be accepted.
        for (const auto& child : parent.Children) add(child);
    }
    return rows;
}

std::vector<TDataListRec> SelectableExportData(TDM& dm, std::int32_t majorVersion) {
    std::vector<TDataListRec> rows;
    for (auto& c : ExportDataCandidates(dm, majorVersion))
        if (!c.Blocked) rows.push_back(std::move(c.Row));
    return rows;
}

}  // namespace rendo
