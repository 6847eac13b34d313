// Opening a company data: the operator's rights, the data version and the in-use mark a crashed
// run leaves.

#include <gtest/gtest.h>

#include <memory>

#include "acc/data_info_file.h"
#include "acc/data_infomation.h"
#include "acc/data_opening.h"
#include "acc/operator_settings.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using DataOpeningTest = test::SessionFixture;

TEST_F(DataOpeningTest, RightsAndVersionOfTheData) {
    ctx_.SysDef.OperatorCode = 100000010;
    ctx_.SysDef.JobLevel = 5;
    ASSERT_TRUE(dm_->fnAccDefConnected(""));
    ASSERT_TRUE(fnGetSysDef(*dm_));  // row 20 missing: restricted
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, DataMark::Leave));
    EXPECT_FALSE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.SysDef.JobLevel = 9;
    EXPECT_TRUE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.SysDef.JobLevel = 5;
    ctx_.OpeSettings.NoRestriction = 1;
    EXPECT_TRUE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.OpeSettings.NoRestriction = 0;
    dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip);

    ExecDat("DELETE FROM ACCVERSION WHERE REC=1");
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, DataMark::Leave));
    EXPECT_EQ(fnGetDataBaseVer(*dm_), "0.0.0");
    EXPECT_FALSE(dm_->IBTransactionDAT.InTransaction());
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DataOpeningTest, CrashedRunLeavesInUseAndTheNextOpenStillWorks) {
    ctx_.SysDef.OperatorCode = 100000010;
    ctx_.SysDef.OperatorName = "山田 太郎";
    ASSERT_TRUE(dm_->fnAccDefConnected(""));
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, DataMark::InUse));
    // The process ends without releasing.
    dm_.reset();
    auto infoPath = DataInfoFilePath(dataDir_, "ovacc.fdb");
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::InUse);

    dm_ = std::make_unique<TDM>(ctx_);
    InstallDataOpeningHooks(*dm_);
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    ASSERT_TRUE(info.ReadIniFile("", dataDir_, rec));
    EXPECT_EQ(rec.State, DataState::InUse);  // the lists show "使用中"
    ctx_.SysDef.OperatorCode = 100000011;
    ctx_.SysDef.OperatorName = "管理者";
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, DataMark::InUse));
    EXPECT_EQ(ReadDataInfoFile(infoPath).OpCode, 100000011);
    dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip);
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::Free);
}

}  // namespace
}  // namespace rendo
