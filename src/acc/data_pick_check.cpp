/*
 * Decides whether a picked data folder may be opened, collecting the messages that explain a
 * refusal instead of showing them. CheckPickedData calls CheckDataFolder, which turns the run mode
 * and the folder's state from CheckDataState into a PickCheck, and then asks for the data password
 * of a folder found usable. An exception on that path leads to the verification instead, after the
 * messages gathered so far are shown. With no refusal list, states come back without boxes; only
 * the run-mode mismatch is then shown at once.
 */
#include "acc/data_pick_check.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "acc/app_context.h"
#include "acc/data_infomation.h"
#include "acc/data_list_rec.h"
#include "acc/data_module.h"
#include "acc/data_recovery.h"
#include "acc/data_verification.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

MessageRequest Box(MessageKind kind, const std::string& text) {
    MessageRequest r;
    r.kind = kind;
    r.text = text;
    return r;
}

}  // namespace

void ShowRefusals(UserInterface& ui, const std::vector<MessageRequest>& refusals) {
    for (const MessageRequest& r : refusals) ui.ShowMessage(r);
}

// Returns the state read from the information record. A missing data file gives 0 when a warning
// was queued or the server was lost, and 1 when no list was passed, which CheckDataFolder then
// re-tests.
int CheckDataState(TDM& dm, const std::string& folder, std::vector<MessageRequest>* refusals,
                   const std::string& recoverHint) {
    AppContext& ctx = dm.Ctx();
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    if (!dm.FExist(dataFile, ctx.RunMode)) {
        // A server that is gone says nothing about the folder; its loss was reported.
        if (ctx.DbFatal || ctx.RunFatal->load()) return 0;
        if (refusals == nullptr) return 1;
        refusals->push_back(Box(MessageKind::Warning, kNoDataMessage));
        return 0;
    }
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TDataInfomationRec rec;
    info.ReadIniFile(ctx.SysDef.ServerName, folder, rec);
    const int state = rec.State;
    // No box for these: missing and damaged states map to their own PickCheck, a null list asks
    // for no messages, and a selectable state is no refusal.
    if (state == DataState::NoData || state == DataState::Damaged || refusals == nullptr ||
        IsSelectableDataState(ctx.RunMode, state))
        return state;
    // The operator code is shown without its group part: GroupId 3 makes the group 30000, so
    // OpCode 30012 shows as 12; a GroupId of 0 or less leaves the code whole.
    const std::int64_t group = std::int64_t(ctx.SysDef.GroupId) * 10000;
    const std::int64_t holder = group > 0 ? rec.OpCode % group : rec.OpCode;
    MessageRequest box;
    box.kind = MessageKind::Warning;
    box.caption = "選択データの状態";
    // Each line goes into the box's lines with its color and into the plain text, joined by
    // carriage returns.
    auto line = [&](const std::string& text, std::uint32_t color = 0) {
        box.lines.push_back({text, color, {}});
        box.text += (box.text.empty() ? "" : "\r") + text;
    };
    line("【データフォルダ】");
    line("　" + folder);
    line("");
    line("【オペレータ】");
    line("　" + std::to_string(holder));
    line("");
    line("【オペレータ名】");
    line("　" + rec.OpName);
    line("このデータは" + DataStateName(state) + "のため処理が行えません。", 0x0000FF);
    if (state == DataState::InUse) line(recoverHint, 0x0000FF);
    refusals->push_back(std::move(box));
    return state;
}

PickCheck CheckDataFolder(TDM& dm, const std::string& folder, std::vector<MessageRequest>* refusals,
                          const PickCheckOptions& options) {
    AppContext& ctx = dm.Ctx();
    // A blank path is only a missing folder for SyoriType 3; otherwise it throws, and
    // CheckPickedData turns that into a verification.
    if (TrimControls(folder).empty()) {
        if (options.SyoriType == 3) return PickCheck::NoFolder;
        throw std::runtime_error("データフォルダパスが不正です。\r処理を中止します。");
    }
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    if (ctx.RunMode == RunMode::StandAlone) {
        const int state = CheckDataState(dm, folder, refusals, options.RecoverHint);
        // State 1 counts only if the data file is still there; a 0 from a missing file falls to
        // Refused.
        if (state == 1) return dm.FExist(dataFile, RunMode::StandAlone) ? PickCheck::Usable : PickCheck::NoData;
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    if (IsServerRun(ctx.RunMode)) {
        const int state = CheckDataState(dm, folder, refusals, options.RecoverHint);
        // A server run accepts states 1 and 2 but still needs the data file.
        if (state == 1 || state == 2) {
            if (dm.FExist(dataFile, ctx.RunMode)) return PickCheck::Usable;
            if (refusals != nullptr) refusals->push_back(Box(MessageKind::Warning, kNoDataMessage));
            return PickCheck::Refused;
        }
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    // Said whether or not the caller asked for refusals: the run mode itself is wrong.
    const MessageRequest mismatch = Box(MessageKind::Error, "製品タイプ不整合のためデータを起動できませんでした。\r");
    if (refusals != nullptr)
        refusals->push_back(mismatch);
    else
        ctx.Ui.ShowMessage(mismatch);
    return PickCheck::Refused;
}

PickResult CheckPickedData(TDM& dm, const std::string& folder, const PickCheckOptions& options) {
    AppContext& ctx = dm.Ctx();
    PickResult result;
    try {
        result.Check = CheckDataFolder(dm, folder, &result.Refusals, options);
    } catch (const std::exception&) {
        // The verification is a dialogue of its own (it may offer to rebuild the data).
        ShowRefusals(ctx.Ui, result.Refusals);
        // Cleared so messages already shown are not returned again.
        result.Refusals.clear();
        result.Check =
            VerifyData(dm, ctx.SysDef.ServerName, folder, true, false) == 0 ? PickCheck::Damaged : PickCheck::Refused;
    }
    // The password is asked only of an accepted folder; an authentication message is kept even
    // when authentication passes.
    if (result.Usable()) {
        TDataInfomation info(dm);
        info.RunMode = ctx.RunMode;
        auto auth = info.IsDataPasswordAuth(folder, options.Password, options.HandOver);
        if (!auth.Ok) result.Check = PickCheck::Refused;
        if (auth.Refusal) result.Refusals.push_back(std::move(*auth.Refusal));
    }
    return result;
}

}  // namespace rendo
