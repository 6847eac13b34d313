/*
 * Runs one logon attempt and collects every message for the caller instead of showing it. The
 * operator code must parse as 10 or more, and client mode also needs a server name and folder.
 * Then the system database is reconnected and the LOGONUSERTEST procedure runs in its own
 * transaction. The procedure's NUM picks the outcome. On success, further reads fill in the
 * operator's name and flags, and the session record is set. Exception texts pass through Scrub so
 * the typed password never reaches a message.
 */
#include "acc/road/logon.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "acc/records/app_context.h"
#include "acc/records/error_explanations.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_module.h"
#include "acc/store/data_reads.h"
#include "acc/store/transaction_guard.h"

namespace rendo {

namespace {

// Used both for a code that does not parse to 10 or more and for the procedure's NUM -1.
constexpr const char* kBadCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
constexpr const char* kConnectFailed = "財務システムデータベースの接続処理に失敗しました。";
constexpr const char* kAlreadyLoggedOn =
    "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";

// Builds an OK-only error whose text joins the message and each detail with "\r", while lines
// keeps each one separately; a message with details d1 and d2 gives the text "m\rd1\rd2" and three
// lines.
AccMessage Lines(const std::string& message, const std::vector<std::string>& details) {
    MessageRequest r;
    r.kind = MessageKind::Error;
    r.buttons = Buttons::Ok;
    r.text = message;
    r.lines.push_back({message});
    for (const auto& d : details) {
        r.text += "\r" + d;
        r.lines.push_back({d});
    }
    return Refusal(std::move(r));
}

// A single-text error with no separate lines; its buttons stay at the request's default.
AccMessage Error(const std::string& text) {
    MessageRequest r;
    r.kind = MessageKind::Error;
    r.text = text;
    return Refusal(std::move(r));
}

// A procedure's own exception could echo its input; the password never leaves this unit.
std::string Scrub(std::string text, std::string_view password) {
    // An empty password must return early: it would match at every position, and each pass would
    // insert another mask.
    if (password.empty()) return text;
    // The next search starts after the inserted "****", so "xabab" with password "ab" becomes
    // "x********" and the mask is never searched again.
    for (auto pos = text.find(password); pos != std::string::npos; pos = text.find(password, pos + 4)) {
        text.replace(pos, password.size(), "****");
    }
    return text;
}

// The whole text must be a non-negative decimal number. Text like "12a", "-5", an overflowing
// value or empty text gives 0, which the caller then rejects as below 10.
std::int32_t OperatorNumber(std::string_view digits) {
    std::int32_t v = 0;
    if (digits.empty()) return 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return (ec == std::errc{} && end == digits.data() + digits.size() && v >= 0) ? v : 0;
}

AccMessage ConnectFailure(const db::DbError& e, RunMode runMode, const ServerSettingsHint& hint) {
    // I/O and network failures get a list of likely causes, which differs by run mode. In client
    // mode it includes the face's own hint. Any other code is shown with its GDS code and
    // explanation.
    if (e.GdsCode() == db::kIoError || e.GdsCode() == db::kNetworkError) {
        std::vector<std::string> details;
        if (runMode == RunMode::StandAlone) {
            details = {"１）データファイルが見つからない。", "２）別のプロセスがデータファイルを使用中。"};
        } else {
            details = {"１）サーバー上でFireBirdサービスが起動しているか確認して下さい。", "２）" + hint.Check,
                       "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、このアプリケーション"
                       "がサーバーと通信できる状態か確認して下さい。"};
        }
        return Lines("ログイン処理に失敗しました。以下の理由が考えられます。", details);
    }
    return Lines(kConnectFailed, {"[例外内容]", "(IBXエラーコード:" + std::to_string(e.GdsCode()) + ") " +
                                                    FbErrorExplanation(e.GdsCode(), e.SqlCode())});
}

// The operator row's name and flags; errors leave them empty.
std::string ReadOperator(TDM& dm, std::int32_t loginCode) {
    // The flags are reset before the query, so a missing row or a failed read leaves them false
    // and the name empty.
    auto& ctx = dm.Ctx();
    db::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    std::string name;
    ctx.Session.Jimusho = ctx.Session.Okiniiri = false;
    try {
        TransactionGuard guard(dm.IBTransactionDEF);
        q.SQL.Add("SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR");
        q.SQL.Add("WHERE GROUPID=:GROUPID");
        q.SQL.Add("AND OPCODE=:OPCODE");
        q.ParamByName("GROUPID").SetInteger(ctx.SysDef.GroupId);
        q.ParamByName("OPCODE").SetInteger(loginCode);
        q.Singleton = true;  // by its key
        q.Open();
        // Singleton on the key means at most one row, so the loop runs once or not at all.
        for (; !q.Eof(); q.Next()) {
            name = q.FieldByName("OPNAME").AsString();
            ctx.Session.Jimusho = q.FieldByName("JIMUSHO").AsInteger() == 1;
            ctx.Session.Okiniiri = q.FieldByName("OKINIIRI").AsInteger() == 1;
        }
        q.Close();
        guard.Commit();
    } catch (const std::exception&) {
        q.Close();
        name.clear();
    }
    return name;
}

// Runs as its own query and transaction, so a failure here cannot undo the name and flags that
// ReadOperator already set.
void ReadOperatorFlags(TDM& dm, std::int32_t loginCode) {
    auto& ctx = dm.Ctx();
    db::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    ctx.Session.MyNumberAdm = ctx.Session.Shonin = false;
    try {
        TransactionGuard guard(dm.IBTransactionDEF);
        q.SQL.Add("SELECT MYNUMBER_ADM,SHONIN FROM OPERATOR");
        q.SQL.Add("WHERE (GROUPID=:GROUPID) AND (OPCODE=:OPCODE)");
        q.ParamByName("GROUPID").SetInteger(ctx.SysDef.GroupId);
        q.ParamByName("OPCODE").SetInteger(loginCode);
        q.Singleton = true;  // by its key
        q.Open();
        if (!q.Eof()) {
            ctx.Session.MyNumberAdm = q.FieldByName("MYNUMBER_ADM").AsInteger() == 1;
            ctx.Session.Shonin = q.FieldByName("SHONIN").AsInteger() == 1;
        }
        q.Close();
        guard.Commit();
    } catch (const std::exception&) {  // an older system database has no such columns
        q.Close();
        ctx.Session.MyNumberAdm = ctx.Session.Shonin = false;
    }
}

// Only client mode has a server temporary folder. Leading slashes and backslashes are stripped and
// one "/" is put back: "\Temp" gives "/Temp", and an empty setting gives "/".
std::string ServerTempRoot(const AppContext& ctx) {
    if (ctx.RunMode != RunMode::Client) return {};
    // Paths here have no drive: the root of SysDir's drive is "/".
    std::string dir = ctx.Prd.PrdServerTempDir;
    while (!dir.empty() && (dir.front() == '/' || dir.front() == '\\')) dir.erase(0, 1);
    return "/" + dir;
}

}  // namespace

LogonResult LogonAttempt(TDM& dm, LogonSettingsStore& settings, RunMode runMode, std::string_view opCodeText,
                         std::string_view password, const ServerSettingsHint& hint) {
    auto& ctx = dm.Ctx();
    auto& sd = ctx.SysDef;
    LogonResult result;

    // The run mode and its settings section are set first, so the client checks below see this
    // mode's server name and folder.
    ctx.RunMode = runMode;
    settings.ReadSettings(runMode);

    const auto opNumber = OperatorNumber(opCodeText);
    // Codes 0 to 9 are refused here, including every text OperatorNumber could not read.
    if (opNumber < 10) {
        result.Messages.push_back(Error(kBadCode));
        result.Outcome = LogonOutcome::InvalidCode;
        return result;
    }
    if (runMode == RunMode::Client) {
        if (sd.ServerName.empty()) {
            result.Messages.push_back(
                Error(std::string("データサーバーのコンピュータ名が設定されていません。\r") + hint.Enter));
            result.Outcome = LogonOutcome::ServerNotSet;
            return result;
        }
        if (sd.SysDir.empty()) {
            result.Messages.push_back(
                Error(std::string("データサーバー上のデータパスが設定されていません。\r") + hint.Enter));
            result.Outcome = LogonOutcome::ServerNotSet;
            return result;
        }
    }

    try {
        // Closes any earlier connection, so OpenAccDef connects again with the settings just
        // reread.
        dm.IBDatabaseDEF.Close();
        if (!dm.OpenAccDef(sd.ServerName)) {
            result.Messages.push_back(Lines(kConnectFailed, {}));
            result.Outcome = LogonOutcome::ConnectFailed;
            return result;
        }
    } catch (const db::DbError& e) {
        result.Messages.push_back(ConnectFailure(e, runMode, hint));
        result.Outcome = LogonOutcome::ConnectFailed;
        return result;
    } catch (const std::exception& e) {
        result.Messages.push_back(Lines(kConnectFailed, {"[例外内容]", Scrub(e.what(), password)}));
        result.Outcome = LogonOutcome::ConnectFailed;
        return result;
    }

    const std::string failedText = "ログイン処理に失敗しました。\r" + sd.AppCaption + "を終了します。";
    // Optional so the handlers can tell whether the procedure's transaction is still open and
    // needs rolling back.
    std::optional<TransactionGuard> guard;
    // Once the logon procedure committed, a record exists that a later failure must take back.
    bool recordMade = false;
    TLoggedOnOperator op;
    // Deletes the logon row through DeleteLogonInfo, adds that call's messages to this result and
    // clears the session. It does nothing until recordMade is set.
    auto takeBackRecord = [&] {
        if (!recordMade) return;
        Append(result.Messages, DeleteLogonInfo(dm, op).Messages);
        ctx.Session.LoggedOn = false;
        ctx.Session.Operator = {};
    };
    try {
        guard.emplace(dm.IBTransactionDEF);
        ctx.Session.Operator = {};
        db::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
        q.SQL.Add("SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
        q.ParamByName("PCNAME").SetString(sd.ComputerName);
        q.ParamByName("GROUPID").SetInteger(sd.GroupId);
        q.ParamByName("OPCODE").SetInteger(opNumber);
        q.ParamByName("APPVERSION").SetInteger(2);
        q.ParamByName("PASWORD").SetString(password);
        q.Open();
        // NUM starts at -1, so a procedure that returns no row is treated like a wrong code or
        // password.
        std::int32_t num = -1, loginCode = 0, jobLevel = 0;
        if (!q.Eof()) {
            num = q.FieldByName("NUM").AsInteger();
            loginCode = q.FieldByName("LOGINCODE").AsInteger();
            jobLevel = q.FieldByName("JOBLEVEL").AsInteger();
        }
        q.Close();
        // Committed and released before the operator reads, which run their own transactions.
        // After the reset, the handlers no longer try to roll this transaction back.
        guard->Commit();
        guard.reset();
        result.Num = num;

        switch (num) {
            case 0:
            case 1:
                break;
            case -3:
                result.Messages.push_back(Error(kAlreadyLoggedOn));
                result.Outcome = LogonOutcome::AlreadyLoggedOn;
                return result;
            case -1:
                result.Messages.push_back(Error(kBadCode));
                result.Outcome = LogonOutcome::InvalidCode;
                return result;
            // Other NUM values add no message of their own; the caller only gets Refused and the
            // value in Num.
            default:
                result.Outcome = LogonOutcome::Refused;
                return result;
        }

        // Combines group and login code, for example GroupId 3 and login code 25 give 30025.
        op.Code = sd.GroupId * 10000 + loginCode;
        // From here on, any exception must take back the logon row that the committed procedure
        // left, through takeBackRecord.
        recordMade = true;
        op.LoginCode = loginCode;
        op.Name = ReadOperator(dm, loginCode);
        op.JobLevel = jobLevel;
        ReadOperatorFlags(dm, loginCode);
        ctx.Session.ServerTempRoot = ServerTempRoot(ctx);
        ctx.Session.Operator = op;
        ctx.Session.LoggedOn = true;
        // The connection kind is stored only after a successful logon.
        settings.StoreConnectKind(ConnectKindOfRunMode(runMode));
        result.Operator = std::move(op);
        result.Outcome = LogonOutcome::LoggedOn;
        return result;
    } catch (const db::DbError& e) {
        // A failing rollback is swallowed so that the original database error is the one reported,
        // with its message scrubbed.
        if (guard) {
            try {
                guard->Rollback();
            } catch (const std::exception&) {
            }
        }
        result.Messages.push_back(dm.DbFailure(db::DbError(e.GdsCode(), e.SqlCode(), Scrub(e.Message(), password)),
                                               "TLogonBox.OKBtnClick", ""));
        result.Messages.push_back(Error(failedText));
        takeBackRecord();
    } catch (const std::exception& e) {
        if (guard) {
            try {
                guard->Rollback();
            } catch (const std::exception&) {
            }
        }
        result.Messages.push_back(TDM::ErrorDetail(failedText, Scrub(e.what(), password), "TLogonBox.OKBtnClick"));
        takeBackRecord();
    }
    // Reached only through the handlers; Failed makes CloseDialog true, so the dialog closes with
    // cancel.
    result.Outcome = LogonOutcome::Failed;
    return result;
}

}  // namespace rendo
