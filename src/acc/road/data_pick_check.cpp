#include "acc/road/data_pick_check.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "acc/records/app_context.h"
#include "acc/records/data_list_rec.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_recovery.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

AccMessage Box(MessageKind kind, const std::string& text) {
    MessageRequest r;
    r.kind = kind;
    r.text = text;
    return Refusal(std::move(r));
}

// A step's value; what it has to tell goes to `messages`.
template <typename T>
T Told(AccMessages& messages, AccResult<T>&& step) {
    Append(messages, std::move(step.Messages));
    return std::move(step.Value);
}

// The company database could not be attached (rather than a refusal or a failure after it).
bool OpeningFailed(const AccMessages& messages) {
    for (const AccMessage& m : messages)
        if (m.Operation == kDatConnectOperation) return true;
    return false;
}

}  // namespace

AccMessage DataStateBox(const AppContext& ctx, const std::string& folder, const TDataInfomationRec& rec,
                        const std::string& recoverHint) {
    const int state = rec.State;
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
    // Nobody holds a damaged data.
    if (state != DataState::Damaged) {
        line("【オペレータ】");
        line("　" + std::to_string(holder));
        line("");
        line("【オペレータ名】");
        line("　" + rec.OpName);
    }
    line("このデータは" + DataStateName(state) + "のため処理が行えません。", 0x0000FF);
    if (!recoverHint.empty()) line(recoverHint, 0x0000FF);
    return Refusal(std::move(box));
}

int CheckDataState(TDM& dm, const std::string& folder, AccMessages& messages, const std::string& recoverHint,
                   PickRefusals refusals, bool handOver, bool* fileThere) {
    AppContext& ctx = dm.Ctx();
    const bool quiet = refusals == PickRefusals::Quiet;
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    const bool there = Told(messages, dm.FileExists(dataFile, ctx.RunMode));
    if (fileThere != nullptr) *fileThere = there;
    if (!there) {
        // A server that is gone says nothing about the folder; its loss was reported.
        if (ctx.DbFatal || ctx.RunFatal->load()) return 0;
        if (quiet) return 1;
        messages.push_back(Box(MessageKind::Warning, kNoDataMessage));
        return 0;
    }
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    info.HandOver = handOver;
    TDataInfomationRec rec;
    Told(messages, info.ReadIniFile(ctx.SysDef.ServerName, folder, rec));
    const int state = rec.State;
    // A damaged data is said too: a folder named on the command line, or a row the list does not
    // show damaged yet, would otherwise be refused without a word.
    if (state == DataState::NoData || quiet || IsSelectableDataState(ctx.RunMode, state)) return state;
    messages.push_back(DataStateBox(ctx, folder, rec, state == DataState::InUse ? recoverHint : std::string()));
    return state;
}

PickCheck CheckDataFolder(TDM& dm, const std::string& folder, AccMessages& messages, const PickCheckOptions& options,
                          PickRefusals refusals) {
    AppContext& ctx = dm.Ctx();
    if (TrimControls(folder).empty()) {
        if (options.SyoriType == 3) return PickCheck::NoFolder;
        throw std::runtime_error("データフォルダパスが不正です。\r処理を中止します。");
    }
    const std::string dataFile = folder + "/" + dm.Settings.DataFile;
    if (ctx.RunMode == RunMode::StandAlone) {
        const int state = CheckDataState(dm, folder, messages, options.RecoverHint, refusals);
        if (state == 1)
            return Told(messages, dm.FileExists(dataFile, RunMode::StandAlone)) ? PickCheck::Usable : PickCheck::NoData;
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    if (IsServerRun(ctx.RunMode)) {
        bool there = false;
        const int state = CheckDataState(dm, folder, messages, options.RecoverHint, refusals, options.HandOver, &there);
        if (state == 1 || state == 2) {
            // The server was asked a moment ago; asking again would only cost a round trip.
            if (there || Told(messages, dm.FileExists(dataFile, ctx.RunMode))) return PickCheck::Usable;
            if (refusals == PickRefusals::Told) messages.push_back(Box(MessageKind::Warning, kNoDataMessage));
            return PickCheck::Refused;
        }
        return state == DataState::Damaged ? PickCheck::Damaged : PickCheck::Refused;
    }
    // Said even to a quiet look: the run mode itself is wrong.
    messages.push_back(Box(MessageKind::Error, "製品タイプ不整合のためデータを起動できませんでした。\r"));
    return PickCheck::Refused;
}

PickResult CheckPickedData(TDM& dm, const std::string& folder, const PickCheckOptions& options,
                           const DataPasswordQuestion& ask) {
    AppContext& ctx = dm.Ctx();
    PickResult result;
    try {
        result.Value = CheckDataFolder(dm, folder, result.Messages, options);
    } catch (const std::exception&) {
        result.Value = result.Take(VerifyData(dm, ctx.SysDef.ServerName, folder, true, false)) == 0
                           ? PickCheck::Damaged
                           : PickCheck::Refused;
    }
    if (result.Usable()) {
        TDataInfomation info(dm);
        info.RunMode = ctx.RunMode;
        // The question is handed what the checks met before it, to be told first.
        DataPasswordQuestion askAfterChecks;
        if (ask)
            askAfterChecks = [&](const AccMessages& before, const InputRequest& box) {
                AccMessages told = std::move(result.Messages);
                result.Messages.clear();
                Append(told, AccMessages(before));
                return ask(told, box);
            };
        info.DataFileKnown = true;  // the checks above found it
        AccStatus auth = info.IsDataPasswordAuth(folder, options.Password, askAfterChecks, options.HandOver);
        result.Unopened = !auth.Value && OpeningFailed(auth.Messages) && !ctx.DbFatal;
        // A database that cannot be opened is put to the verification, as any check that fails on
        // an error: damage found is its box alone, the connection's failure would only repeat it.
        if (result.Unopened && result.Take(VerifyData(dm, ctx.SysDef.ServerName, folder, true, false)) == 0) {
            result.Value = PickCheck::Damaged;
            return result;
        }
        if (!result.Take(std::move(auth))) result.Value = PickCheck::Refused;
    } else if (options.HandOver && dm.IBDatabaseDAT.Connected()) {
        // The state check's attachment, kept for a connection that does not follow.
        Told(result.Messages, dm.AccDatRelease(folder, DataUnmark::Keep, DataListUpdate::Skip));
    }
    return result;
}

}  // namespace rendo
