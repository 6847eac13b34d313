/*
 * Verifies a company database with the server's validation service and, when it finds damage,
 * marks the data damaged in the data list and, stand-alone, in its information file. VerifyData
 * goes through the context's DataCheckProc, which InstallDataCheckProc points at DataCheckProc.
 * ValidateDatabase closes the data connection around the service and reopens it. Both installers
 * capture the data module by reference, so it must outlive the hooks.
 */
#include "acc/road/data_verification.h"

#include <charconv>
#include <optional>

#include "acc/records/app_context.h"
#include "acc/records/data_list_rec.h"
#include "acc/road/data_infomation.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/file_paths.h"
#include "platform/text_case.h"

namespace rendo {

namespace {

constexpr std::int64_t kWrongConnectionParams = 335544325;
constexpr const char* kDamagedMessage =
    "データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行っている場合は、"
    "適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";

// Any byte at or below space counts as blank, so control characters and an empty string are blank.
bool IsBlank(const std::string& s) {
    for (unsigned char c : s)
        if (c > ' ') return false;
    return true;
}

std::int32_t NumberOrZero(const std::string& text) {
    std::int32_t v = 0;
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text must parse: "12" gives 12, while "12a" and an empty string give 0.
    return ec == std::errc{} && p == end ? v : 0;
}

// Sets DATA_STATUS 1 on the folder's row; every failure is swallowed, the verdict stands.
void MarkDamagedInDataList(TDM& dm, const std::string& host, const std::string& folder) {
    auto& ctx = dm.Ctx();
    bool connectedHere = false;
    try {
        if (!dm.IBDatabaseDEF.Connected()) {
            // If the definition database cannot be opened, the list stays unmarked.
            if (!dm.OpenAccDef(host)) return;
            connectedHere = true;
        }
        const auto pos = FindDataListRec(dm, folder);
        // A REC of 0 means the folder has no known row, so nothing is updated.
        if (pos.REC > 0) {
            TransactionGuard guard(dm.IBTransactionDEF);
            auto& q = dm.IBSQLDEF;
            q.Close();
            q.SQL.Clear();
            // The group condition keeps another group's row of the same number untouched.
            if (pos.ROWNO > 0) {
                q.SQL.Add("UPDATE CHILD_DATALIST SET DATA_STATUS=1");
                q.SQL.Add("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
                q.ParamByName("ROWNO").SetInteger(pos.ROWNO);
            } else {
                q.SQL.Add("UPDATE DATALIST SET DATA_STATUS=1");
                q.SQL.Add("WHERE REC=:REC AND GROUPID=:GROUPID");
            }
            q.ParamByName("REC").SetInteger(pos.REC);
            q.ParamByName("GROUPID").SetInteger(ctx.SysDef.GroupId);
            q.ExecSQL();
            q.Close();
            guard.Commit();
        }
    } catch (const std::exception&) {
        try {
            dm.IBSQLDEF.Close();
        } catch (const std::exception&) {
        }
    }
    // Only a connection that this call opened is closed, so a caller's open definition database
    // stays open.
    if (connectedHere) dm.IBDatabaseDEF.Close();
}

}  // namespace

AccResult<int> VerifyData(TDM& dm, const std::string& host, const std::string& folder, bool force, bool silent) {
    auto& ctx = dm.Ctx();
    // force bypasses the VerifyData setting; with no check installed, the call returns 1, the
    // intact verdict.
    if (!force && ctx.SysDef.VerifyData != 1) return 1;
    if (!ctx.DataCheckProc) return 1;
    return ctx.DataCheckProc(host, folder, silent);
}

AccResult<int> DataCheckProc(TDM& dm, const std::string& host, const std::string& folder, bool silent) {
    auto& ctx = dm.Ctx();
    // Reset first, so that a previous failure is not reported for this data.
    ctx.SysDef.LastVerifyFailed = 0;
    // In client mode the server validates, whatever host names it.
    const std::string serviceHost = dm.ServiceHost(host);
    std::string path = folder;
    // The slash is added only when missing, so "a" and "a/" both give "a/" followed by the data
    // file.
    if (!path.empty() && path.back() != '/') path += '/';
    path += dm.Settings.DataFile;
    // A non-empty service host makes the validation run over TCP.
    if (ValidateDatabase(dm, !serviceHost.empty(), serviceHost, path)) return 1;

    ctx.SysDef.LastVerifyFailed = 1;
    AccResult<int> result{0};
    if (!silent) {
        MessageRequest r;
        r.kind = MessageKind::Error;
        r.buttons = Buttons::Ok;
        r.text = kDamagedMessage;
        result.Add(Refusal(std::move(r)));
    }
    // This runs even when silent; the list marking and the state write swallow their own failures,
    // so 0 comes back regardless.
    MarkDamagedInDataList(dm, host, folder);
    try {
        if (ctx.RunMode == RunMode::StandAlone) {
            TDataInfomation info(dm);
            info.RunMode = ctx.RunMode;
            info.WriteState(folder, DataState::Damaged);
        }
    } catch (const std::exception&) {
    }
    return result;
}

void InstallDataCheckProc(TDM& dm) {
    dm.Ctx().DataCheckProc = [&dm](const std::string& host, const std::string& folder, bool silent) {
        return DataCheckProc(dm, host, folder, silent);
    };
}

void RemoveDataCheckProc(AppContext& ctx) { ctx.DataCheckProc = nullptr; }

void InstallVerifyDataHook(TDM& dm) {
    dm.Hooks.VerifyData = [&dm](const std::string& host, const std::string& folder, bool force, bool silent) {
        // Only the verdict reaches the hook; the messages are dropped.
        return VerifyData(dm, host, folder, force, silent).Value;
    };
}

bool ValidateDatabase(TDM& dm, bool tcp, const std::string& host, const std::string& databasePath) {
    auto& ctx = dm.Ctx();
    // The validation needs the file to itself.
    const bool wasConnected = dm.IBDatabaseDAT.Connected();
    if (wasConnected) {
        // The queries and both transactions are closed first so that the connection can close;
        // failures here are ignored.
        try {
            dm.IBQACC1.Close();
            dm.IBQACC2.Close();
            dm.IBTransactionDAT.Rollback();
            dm.IBTransactionDATSS.Rollback();
        } catch (const std::exception&) {
        }
        dm.IBDatabaseDAT.Close();
    }
    db::ServiceTarget target;
    if (tcp) target.host = host;
    target.user = ctx.SysDef.DbUser;
    target.password = ctx.SysDef.DbPassword;
    bool intact = false;
    auto verdictOf = [](const db::DbError& e) {
        // An error with either of these codes counts as intact; any other error counts as damage.
        return e.GdsCode() == kWrongConnectionParams || e.GdsCode() == db::kIoError;
    };
    try {
        const auto result = db::ValidateDatabase(target, databasePath);
        if (result.error) {
            intact = verdictOf(*result.error);
        } else {
            intact = true;
            // Any non-blank output line from the validation counts as damage.
            for (const auto& line : result.lines)
                if (!IsBlank(line)) intact = false;
        }
    } catch (const db::DbError& e) {
        intact = verdictOf(e);
    } catch (const std::exception&) {
        intact = false;
    }
    if (wasConnected) {
        try {
            // The connection is reopened only if it was open on entry.
            dm.IBDatabaseDAT.Open();
        } catch (const std::exception&) {  // a damaged file may refuse the reconnection; the verdict stands
        }
    }
    return intact;
}

TDataListPosition FindDataListRec(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    TDataListPosition pos;
    if (IsBlank(folder)) return pos;
    if (ctx.RunMode == RunMode::StandAlone) {
        std::vector<std::string> parts;
        std::string cur;
        // The appended slash flushes the last part; the empty parts produced by doubled slashes
        // are dropped.
        for (char c : NormalisePathDelimiters(folder) + "/") {
            if (c != '/') {
                cur += c;
            } else if (!cur.empty()) {
                parts.push_back(cur);
                cur.clear();
            }
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto u = UpperAscii(parts[i]);
            if (u != "DATA" && u != "CB_DATA") continue;
            // For example, c:/acc/data/12/3 gives REC 12 and ROWNO 3; only the first DATA or
            // CB_DATA part counts, in any letter case.
            if (i + 1 < parts.size()) pos.REC = NumberOrZero(parts[i + 1]);
            if (i + 2 < parts.size()) pos.ROWNO = NumberOrZero(parts[i + 2]);
            break;
        }
        return pos;
    }
    // In other run modes the position comes back untouched.
    if (!IsServerRun(ctx.RunMode)) return pos;
    std::optional<TransactionGuard> guard;
    auto& q = dm.IBSQLDEF;
    try {
        // The guard is created inside the try, so a failure to start the transaction is caught as
        // well.
        guard.emplace(dm.IBTransactionDEF);
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT REC FROM DATALIST");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        q.ParamByName("GROUPID").SetInteger(ctx.SysDef.GroupId);
        q.ParamByName("PASNAME").SetString(UpperAscii(NormalisePathDelimiters(folder)));
        q.Open();
        // When several rows match, the last one read wins.
        for (; !q.Eof(); q.Next()) pos.REC = q.FieldByName("REC").AsInteger();
        q.Close();
        guard->Commit();
    } catch (const std::exception&) {
        try {
            q.Close();
        } catch (const std::exception&) {
        }
    }
    return pos;
}

}  // namespace rendo
