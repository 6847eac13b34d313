// The operator's whole session against real system and company databases: logon, settings and
// eras, opening a data with its in-use mark, rights and version, release and logoff.

#include <gtest/gtest.h>

#include <vector>

#include "acc/list/data_info_file.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_opening.h"
#include "acc/road/logon.h"
#include "acc/store/data_reads.h"
#include "acc/store/era_loading.h"
#include "acc/store/operator_settings_store.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using test::kOperatorPassword;

using SessionTest = test::SessionFixture;

TEST_F(SessionTest, WholeSession) {
    // Logon.
    auto r = Logon("10", kOperatorPassword);
    ASSERT_TRUE(r.Success()) << static_cast<int>(r.Outcome);
    EXPECT_EQ(ctx_.Session.Operator.Code, 100000010);
    EXPECT_EQ(ctx_.Session.Operator.Name, "山田 太郎");
    EXPECT_EQ(ctx_.Session.Operator.JobLevel, 5);
    // The logon hands the same operator back to its caller.
    EXPECT_EQ(r.Operator.Code, 100000010);
    EXPECT_EQ(r.Operator.LoginCode, 10);
    EXPECT_EQ(r.Operator.Name, "山田 太郎");
    EXPECT_EQ(r.Operator.JobLevel, 5);
    EXPECT_TRUE(ctx_.Session.Jimusho);
    EXPECT_EQ(settings_.storedKinds, std::vector<int>{0});
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010"), 1);

    // Settings and eras: a new operator gets the default row and no last data.
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    EXPECT_EQ(ctx_.OpeSettings.DataDir(), "");
    EXPECT_EQ(ctx_.SysDef.VerifyData, 1);
    EXPECT_EQ(ctx_.OpeSettings.SystemVersion.Text(), "13.0.0");
    LoadGengo(*dm_);
    ASSERT_EQ(ctx_.Gengo.Eras().size(), 5u);
    EXPECT_EQ(ctx_.Gengo.Eras().front().Name, "令和");

    // Open with the mark: state 2 with the operator in the folder's information file.
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    auto infoPath = DataInfoFilePath(dataDir_, "ovacc.fdb");
    auto rec = ReadDataInfoFile(infoPath);
    EXPECT_EQ(rec.State, DataState::InUse);
    EXPECT_EQ(rec.OpCode, 100000010);
    EXPECT_EQ(rec.OpName, "山田 太郎");
    EXPECT_EQ(rec.VerMajor, 13);
    EXPECT_EQ(rec.EditionName, "21版");

    // Rights (the operator is registered for this data) and version.
    ExecDat("INSERT INTO OPDEFSISETU(OPCODE,SCODE) VALUES(100000010,' ')");
    ExecDat("INSERT INTO OPLICENSE(OPCODE) VALUES(100000010)");
    EXPECT_TRUE(Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_)));
    EXPECT_EQ(Shown(ctx_.Ui, fnGetDataBaseVer(*dm_)), "13.0.0");

    // Release: state 1 without an operator; the data is disconnected.
    EXPECT_TRUE(Shown(ctx_.Ui, dm_->AccDatRelease("", DataUnmark::Clear, DataListUpdate::Update)));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    rec = ReadDataInfoFile(infoPath);
    EXPECT_EQ(rec.State, DataState::Free);
    EXPECT_EQ(rec.OpCode, 0);
    EXPECT_EQ(rec.OpName, "");

    // Settings written back keep the chosen folder.
    ctx_.OpeSettings.SetText("DataDir", dataDir_);
    ASSERT_TRUE(Shown(ctx_.Ui, fnPutSysDef(*dm_)));

    Shown(ctx_.Ui, DeleteLogonInfo(*dm_, ctx_.Session.Operator));
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010"), 0);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM SYSDEF WHERE OPCODE=100000010 AND DATADIR='" + dataDir_ + "'"), 1);
    EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().front().text;
    ExpectPasswordNowhere(kOperatorPassword);
}

}  // namespace
}  // namespace rendo
