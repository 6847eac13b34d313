// Recovering a data left in use: who may clear the state, and clearing it on real databases so the
// data can be opened again.

#include "acc/road/data_recovery.h"

#include <gtest/gtest.h>

#include "acc/list/data_info_file.h"
#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// The table checks MayRecoverDataState against the run mode, the state, the holder written in the
// state and the operator's rights. For example, holder 10 is accepted for operator 100000010
// because 10 is that operator's login without the group. Free, NoData and Damaged are refused even
// with every right. A client may not recover InUse, since InUse is selectable there.
TEST(DataRecoveryRule, WhoMayClearAState) {
    struct Case {
        const char* name;
        RunMode runMode;
        int state;
        std::int32_t holder;
        std::int32_t noRestriction;
        std::int32_t jobLevel;
        bool may;
    };
    // The logged-on operator is 100000010 (group 10000, login 10).
    using enum RunMode;
    const Case cases[] = {
        {"own crashed run", StandAlone, DataState::InUse, 100000010, 0, 5, true},
        {"holder written without the group", StandAlone, DataState::InUse, 10, 0, 5, true},
        {"another operator", StandAlone, DataState::InUse, 100000011, 0, 5, false},
        {"another operator, administrator", StandAlone, DataState::InUse, 100000011, 0, 9, true},
        {"another operator, no restriction", StandAlone, DataState::InUse, 100000011, 1, 5, true},
        {"locked by another, administrator", StandAlone, DataState::Locked, 100000011, 0, 9, true},
        {"operation in progress of own", StandAlone, 6, 100000010, 0, 5, true},
        {"free data", StandAlone, DataState::Free, 100000010, 1, 9, false},
        {"no data", StandAlone, DataState::NoData, 100000010, 1, 9, false},
        {"damaged", StandAlone, DataState::Damaged, 100000010, 1, 9, false},
        {"client: in use is selectable", Client, DataState::InUse, 100000010, 1, 9, false},
        {"client: own lock", Client, DataState::Locked, 100000010, 0, 5, true},
        {"client: another's lock", Third, DataState::Locked, 100000012, 0, 5, false},
    };
    // Each case builds a fresh context, so the job level and NoRestriction of one case do not
    // carry over to the next.
    for (const auto& c : cases) {
        ScriptedUserInterface ui;
        AppContext ctx(ui);
        ctx.RunMode = c.runMode;
        ctx.Session.Operator.Code = 100000010;
        ctx.Session.Operator.JobLevel = c.jobLevel;
        ctx.OpeSettings.NoRestriction = c.noRestriction;
        EXPECT_EQ(MayRecoverDataState(ctx, c.state, c.holder), c.may) << c.name;
    }
    EXPECT_TRUE(IsSelectableDataState(StandAlone, DataState::Free));
    EXPECT_FALSE(IsSelectableDataState(StandAlone, DataState::InUse));
    EXPECT_TRUE(IsSelectableDataState(Client, DataState::InUse));
    // A run mode outside the named ones selects nothing, not even a free data.
    EXPECT_FALSE(IsSelectableDataState(static_cast<RunMode>(3), DataState::Free));
}

// Sets up a system database listing one company data in DATA/0001 and connects the definitions
// database, so each test starts logged on to the system side with the data not yet opened.
class DataRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& sd = ctx_.SysDef;
        sd.SysDir = tmp_.MakeDir("DATA");
        sd.LogDir = tmp_.MakeDir("log");
        sd.DbUser = test::kTestDbUser;
        dataDir_ = sd.SysDir + "/0001";
        test::MakeSystemDatabase(sd.SysDir);
        test::MakeCompanyDatabase(dataDir_);
        auto db = test::OpenDatabase(sd.SysDir + "/ovaccdef.fdb");
        test::Exec(*db, "INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,VER_MAJOR,DATALOCK) "
                        "VALUES(10000,1,'回復商事','回復商事','" + dataDir_ + "',1,13,0)");
        // Closes this setup connection before the data module connects to the same database.
        db.reset();
        InstallDataOpeningHooks(*dm_);
        ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    }

    void LogOnAs(std::int32_t code, const std::string& name, std::int32_t jobLevel = 5) {
        ctx_.Session.Operator.Code = code;
        ctx_.Session.Operator.Name = name;
        ctx_.Session.Operator.JobLevel = jobLevel;
    }
    // A run that opened the data with its in-use mark and ended without releasing it.
    void CrashWhileHolding() {
        ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
        // Destroying the module without AccDatRelease leaves the in-use mark on disk, as a run
        // that ended abruptly would. The new module needs its hooks and its definitions connection
        // again.
        dm_ = std::make_unique<TDM>(ctx_);
        InstallDataOpeningHooks(*dm_);
        ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    }
    std::uint8_t StateOnDisk() const { return ReadDataInfoFile(DataInfoFilePath(dataDir_, "ovacc.fdb")).State; }

    test::TempDir tmp_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    // Held by pointer so that CrashWhileHolding can replace the module mid-test.
    std::unique_ptr<TDM> dm_ = std::make_unique<TDM>(ctx_);
    std::string dataDir_;
};

TEST_F(DataRecoveryTest, CrashedRunIsRecoveredByItsOperatorOnly) {
    LogOnAs(100000010, "山田 太郎");
    CrashWhileHolding();
    ASSERT_EQ(StateOnDisk(), DataState::InUse);

    LogOnAs(100000011, "佐藤 花子");
    // A second operator with default rights is refused, and the state on disk stays InUse.
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, dataDir_)), RecoverOutcome::NotPermitted);
    EXPECT_EQ(StateOnDisk(), DataState::InUse);

    LogOnAs(100000010, "山田 太郎");
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, dataDir_)), RecoverOutcome::Recovered);
    const auto info = ReadDataInfoFile(DataInfoFilePath(dataDir_, "ovacc.fdb"));
    EXPECT_EQ(info.State, DataState::Free);
    EXPECT_EQ(info.OpCode, 0);
    // Once the state is Free there is nothing left to clear.
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, dataDir_)), RecoverOutcome::NotNeeded);
    // After recovery the data opens again with the in-use mark and can be released normally.
    EXPECT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip));
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DataRecoveryTest, OtherOutcomesAndTheDataListLock) {
    LogOnAs(100000011, "管理者", 9);
    // A folder with no company database gives NoData, even for an administrator.
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, tmp_.MakeDir("DATA/0009"))), RecoverOutcome::NoData);

    TDataInfomation info(*dm_);
    TDataInfomationRec damaged;
    damaged.State = DataState::Damaged;
    // A Damaged state is never recovered, whatever the operator's level.
    ASSERT_TRUE(info.WriteInfomation(dataDir_, "", damaged));
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, dataDir_)), RecoverOutcome::Damaged);

    // A lock left in the data-list row is cleared with the state.
    test::Exec(dm_->IBDatabaseDEF, "UPDATE DATALIST SET DATALOCK=12 WHERE REC=1");
    // With the state Locked and DATALOCK=12 in the data-list row, an administrator's recovery
    // clears both: the row's lock goes to 0 while its text stays, and the state on disk becomes
    // Free.
    ASSERT_TRUE(info.WriteState(dataDir_, DataState::Locked));
    EXPECT_EQ(Shown(ctx_.Ui, RecoverDataIfAllowed(*dm_, dataDir_)), RecoverOutcome::Recovered);
    TDataSentakuListCtl ctl(*dm_);
    TDataListRec row;
    row.REC = 1;
    // Reads back the data-list row whose REC was set just above.
    ASSERT_TRUE(ctl.GetDataListRecord(0, row));
    EXPECT_EQ(row.DataLock, 0);
    EXPECT_EQ(row.EntText, "回復商事");
    EXPECT_EQ(StateOnDisk(), DataState::Free);
}

}  // namespace
}  // namespace rendo
