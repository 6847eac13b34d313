#include "acc/data_pick_check.h"

#include <cstdint>
#include <stdexcept>

#include "acc/app_context.h"
#include "acc/data_infomation.h"
#include "acc/data_list_rec.h"
#include "acc/data_module.h"
#include "acc/data_recovery.h"
#include "acc/data_verification.h"
#include "platform/text_trim.h"

namespace rendo {

int CheckDataState(TDM& dm, const std::string& folder, bool messages, const std::string& recoverHint) {
    AppContext& ctx = dm.Ctx();
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    if (!dm.FExist(dataFile, ctx.RunMode)) {
        // A server that is gone says nothing about the folder; its loss was reported.
        if (ctx.DbFatal || ctx.RunFatal->load()) return 0;
        if (!messages) return 1;
        ctx.Ui.Message(MessageKind::Warning, kNoDataMessage);
        return 0;
    }
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TDataInfomationRec rec;
    info.ReadIniFile(ctx.SysDef.ServerName, folder, rec);
    const int state = rec.State;
    if (state == DataState::NoData || state == DataState::Damaged || !messages ||
        IsSelectableDataState(ctx.RunMode, state))
        return state;
    const std::int64_t group = std::int64_t(ctx.SysDef.GroupId) * 10000;
    const std::int64_t holder = group > 0 ? rec.OpCode % group : rec.OpCode;
    MessageRequest box;
    box.kind = MessageKind::Warning;
    box.caption = "選択データの状態";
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
    ctx.Ui.ShowMessage(box);
    return state;
}

int CheckDataFolder(TDM& dm, const std::string& folder, bool messages, const PickCheckOptions& options) {
    AppContext& ctx = dm.Ctx();
    if (TrimControls(folder).empty()) {
        if (options.SyoriType == 3) return PickCheck::NoFolder;
        throw std::runtime_error("データフォルダパスが不正です。\r処理を中止します。");
    }
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    if (ctx.RunMode == 0) {
        const int state = CheckDataState(dm, folder, messages, options.RecoverHint);
        if (state == 1) return dm.FExist(dataFile, 0) ? PickCheck::Usable : PickCheck::NoData;
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    if (ctx.RunMode == 1 || ctx.RunMode == 2) {
        const int state = CheckDataState(dm, folder, messages, options.RecoverHint);
        if (state == 1 || state == 2) {
            if (dm.FExist(dataFile, ctx.RunMode)) return PickCheck::Usable;
            if (messages) ctx.Ui.Message(MessageKind::Warning, kNoDataMessage);
            return PickCheck::Refused;
        }
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    ctx.Ui.Message(MessageKind::Error, "製品タイプ不整合のためデータを起動できませんでした。\r");
    return PickCheck::Refused;
}

int CheckPickedData(TDM& dm, const std::string& folder, const PickCheckOptions& options) {
    AppContext& ctx = dm.Ctx();
    int result;
    try {
        result = CheckDataFolder(dm, folder, true, options);
    } catch (const std::exception&) {
        result = VerifyData(dm, ctx.SysDef.ServerName, folder, true, false) == 0 ? PickCheck::Damaged
                                                                                 : PickCheck::Refused;
    }
    if (result == PickCheck::Usable) {
        TDataInfomation info(dm);
        info.RunMode = ctx.RunMode;
        if (!info.IsDataPasswordAuth(folder, options.Password, options.HandOver)) result = PickCheck::Refused;
    }
    return result;
}

}  // namespace rendo
