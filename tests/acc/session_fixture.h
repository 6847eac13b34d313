/*
 * SetUp builds a system database and one company database in a temporary folder and points
 * ctx_.SysDef at them. It then creates the data module with the data-opening hooks and adds
 * operators 10 and 11 to group 10000. FixedSettings answers the logon's settings reads from public
 * fields that tests set, and it records each run mode read and each connection kind stored. Logon
 * runs LogonAttempt and shows its messages on ctx_.Ui. ExecSys uses the module's connection when
 * it is open and a separate attachment otherwise.
 */
#pragma once
// An operator's session over real databases in a temporary folder: a system database with two
// operators, one company data folder, a data module on them and a scripted user interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acc/records/app_context.h"
#include "acc/road/data_opening.h"
#include "acc/road/logon.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo::test {

// Only operator 10 has this password, and ExpectPasswordNowhere searches messages and logs for it.
inline constexpr const char* kOperatorPassword = "Pw-7f3k!q";

// A file that cannot be opened yields an empty string. LogText relies on this when one of the two
// logs does not exist.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the connection settings as the dialog would, but from fixed values, and records the
// stored connection kind.
class FixedSettings : public LogonSettingsStore {
public:
    explicit FixedSettings(TSystemDef& sys) : sys_(sys) {}
    // Stand-alone mode takes the local folder and no server name. Client mode takes the server
    // folder and name, which stay empty unless a test sets them.
    void ReadSettings(RunMode runMode) override {
        readModes.push_back(runMode);
        sys_.SysDir = runMode == RunMode::StandAlone ? localSysDir : serverSysDir;
        sys_.ServerName = runMode == RunMode::StandAlone ? "" : serverName;
    }
    void StoreConnectKind(int kind) override { storedKinds.push_back(kind); }

    std::vector<RunMode> readModes;
    std::vector<int> storedKinds;
    std::string localSysDir, serverName, serverSysDir;

private:
    TSystemDef& sys_;
};

class SessionFixture : public ::testing::Test {
protected:
    // The module is not connected yet, so the operator inserts go through ExecSys's separate
    // attachment to the system database file.
    void SetUp() override {
        sysDir_ = dir_.MakeDir("sys");
        dataDir_ = dir_.MakeDir("data/0001");
        MakeSystemDatabase(sysDir_);
        MakeCompanyDatabase(dataDir_);
        auto& sd = ctx_.SysDef;
        sd.SysDir = sysDir_;
        sd.LogDir = dir_.MakeDir("log");
        sd.ComputerName = "PC-ONE";
        sd.DbUser = kTestDbUser;
        sd.AppCaption = "匠星連動コンポーネント";
        ctx_.RunMode = RunMode::StandAlone;
        // Holding the module in a unique_ptr lets TearDown destroy it explicitly before the other
        // members.
        dm_ = std::make_unique<TDM>(ctx_);
        InstallDataOpeningHooks(*dm_);
        ExecSys("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,JIMUSHO) VALUES(10000,10,'山田 太郎',5,'" +
                std::string(kOperatorPassword) + "',1)");
        ExecSys("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD) VALUES(10000,11,'管理者',9,'admin')");
        settings_.localSysDir = sysDir_;
    }
    void TearDown() override { dm_.reset(); }

    // When the module is connected, the statement runs on the module's own transaction. A
    // transaction is started and committed only if none is active, so a transaction a test left
    // open stays open. Otherwise the statement runs on its own attachment to ovaccdef.fdb.
    void ExecSys(const std::string& sql) {
        if (dm_ && dm_->IBDatabaseDEF.Connected()) {
            db::Query q(dm_->IBDatabaseDEF, dm_->IBTransactionDEF);
            bool started = !dm_->IBTransactionDEF.InTransaction();
            if (started) dm_->IBTransactionDEF.StartTransaction();
            q.SQL.Add(sql);
            q.ExecSQL();
            if (started) dm_->IBTransactionDEF.Commit();
            return;
        }
        auto db = OpenDatabase(sysDir_ + "/ovaccdef.fdb");
        Exec(*db, sql);
    }
    void ExecDat(const std::string& sql) {
        auto db = OpenDatabase(dataDir_ + "/ovacc.fdb");
        Exec(*db, sql);
    }
    // Needs the module connected and returns the first column of the first row as a 64-bit
    // integer.
    std::int64_t CountSys(const std::string& sql) {
        db::Query q(dm_->IBDatabaseDEF, dm_->IBTransactionDEF);
        bool started = !dm_->IBTransactionDEF.InTransaction();
        if (started) dm_->IBTransactionDEF.StartTransaction();
        q.SQL.Add(sql);
        q.Open();
        auto n = q.Fields(0).AsInt64();
        q.Close();
        if (started) dm_->IBTransactionDEF.Commit();
        return n;
    }
    // The attempt as the logon dialog makes it, its messages shown.
    LogonResult Logon(const std::string& code, const std::string& password, RunMode runMode = RunMode::StandAlone) {
        // Showing the result's messages here puts them in ui_.Messages() for the tests to check.
        LogonResult result = LogonAttempt(*dm_, settings_, runMode, code, password);
        ShowAccMessages(ctx_.Ui, result.Messages);
        return result;
    }
    std::string LogText() {
        // Both log file names are read and joined, so a search covers either one.
        return ReadAll(ctx_.SysDef.LogDir + "/ErrFbAccess.log") + ReadAll(ctx_.SysDef.LogDir + "/ErrFbAccess.txt");
    }
    // Nothing the user saw and nothing in the log carries the password.
    void ExpectPasswordNowhere(const std::string& password) {
        for (const auto& m : ui_.Messages()) {
            EXPECT_EQ(m.text.find(password), std::string::npos) << m.text;
            for (const auto& l : m.lines) EXPECT_EQ(l.text.find(password), std::string::npos) << l.text;
        }
        EXPECT_EQ(LogText().find(password), std::string::npos);
    }

    // Members are built in declaration order: dir_ before the paths, ui_ before ctx_, which holds
    // it, and ctx_ before settings_, which binds to ctx_.SysDef.
    TempDir dir_;
    std::string sysDir_, dataDir_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    std::unique_ptr<TDM> dm_;
    // Bound to ctx_.SysDef, so ReadSettings changes the folders the module connects to.
    FixedSettings settings_{ctx_.SysDef};
};

}  // namespace rendo::test
