#pragma once
// The logon attempt: checks an operator code and password with the system database's logon
// procedure and, on success, gives the logged-on operator to the context's session record. The
// logon dialog and the headless export both run it.

#include <cstdint>
#include <string>
#include <string_view>

#include "acc/records/acc_result.h"
#include "acc/records/session_info.h"
#include "env/env_context.h"
#include "env/local_settings.h"
#include "env/system_def.h"

namespace rendo {

class TDM;

enum class LogonOutcome {
    LoggedOn,         // NUM 0 or 1
    InvalidCode,      // code below 10, or NUM -1: focus the code edit and stay
    ServerNotSet,     // client mode without host or server folder: stay
    ConnectFailed,    // the system database cannot be connected: stay
    AlreadyLoggedOn,  // NUM -3: stay
    Refused,          // any other NUM: stay
    Failed,           // a database error in the procedure: close with cancel
};

struct LogonResult {
    LogonOutcome Outcome = LogonOutcome::Failed;
    std::int32_t Num = 0;        // the procedure's result when it ran
    TLoggedOnOperator Operator;  // who was let in; empty unless logged on
    AccMessages Messages;        // what the face that asked is to show, in order

    bool Success() const { return Outcome == LogonOutcome::LoggedOn; }
    bool FocusCode() const { return Outcome == LogonOutcome::InvalidCode; }
    bool CloseDialog() const { return Outcome == LogonOutcome::LoggedOn || Outcome == LogonOutcome::Failed; }
};

// Settings of the local settings file the logon reads and writes: the connection settings of a
// run mode, and the stored connection kind. The environment layer's file operations fill it.
class LogonSettingsStore {
public:
    virtual ~LogonSettingsStore() = default;
    // Rereads the section of the run mode (stand-alone "LOCAL", client "SERVER") into the environment record.
    virtual void ReadSettings(RunMode runMode) = 0;
    virtual void StoreConnectKind(int kind) = 0;
};

// The local settings file of the environment record.
class LocalSettingsLogonStore : public LogonSettingsStore {
public:
    explicit LocalSettingsLogonStore(EnvContext& ctx)
        : sys_(ctx.SysDef), file_(ctx.SysDef.IniFile, ctx.Tool.DefaultDbPassword) {}
    void ReadSettings(RunMode runMode) override { file_.ReadSettings(sys_, runMode); }
    void StoreConnectKind(int kind) override { file_.StoreConnectKind(kind); }

private:
    TSystemDef& sys_;
    LocalSettingsFile file_;
};

// How the face lets the operator correct the server settings of client mode: the logon dialog's
// button, unless a face without it names its own way.
struct ServerSettingsHint {
    std::string Enter = "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
    std::string Check = "ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。";
};

// One attempt (the OK button). `opCodeText`: the digits typed (empty: 0). The password goes
// only to the logon procedure; it is never logged or shown. Shows nothing itself.
LogonResult LogonAttempt(TDM& dm, LogonSettingsStore& settings, RunMode runMode, std::string_view opCodeText,
                         std::string_view password, const ServerSettingsHint& hint = {});

}  // namespace rendo
