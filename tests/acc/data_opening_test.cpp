// Opening a company data: the operator's rights, the data version and the in-use mark a crashed
// run leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "acc/list/data_info_file.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_reads.h"
#include "acc/store/operator_settings_store.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using DataOpeningTest = test::SessionFixture;

TEST_F(DataOpeningTest, RightsAndVersionOfTheData) {
    ctx_.Session.Operator.Code = 100000010;
    ctx_.Session.Operator.JobLevel = 5;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));  // row 20 missing: restricted
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    EXPECT_FALSE(Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_)));
    ctx_.Session.Operator.JobLevel = 9;
    EXPECT_TRUE(Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_)));
    ctx_.Session.Operator.JobLevel = 5;
    ctx_.OpeSettings.NoRestriction = 1;
    EXPECT_TRUE(Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_)));
    ctx_.OpeSettings.NoRestriction = 0;
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));

    ExecDat("DELETE FROM ACCVERSION WHERE REC=1");
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    EXPECT_EQ(Shown(ctx_.Ui, fnGetDataBaseVer(*dm_)), "0.0.0");
    EXPECT_FALSE(dm_->IBTransactionDAT.InTransaction());
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(DataOpeningTest, CrashedRunLeavesInUseAndTheNextOpenStillWorks) {
    ctx_.Session.Operator.Code = 100000010;
    ctx_.Session.Operator.Name = "山田 太郎";
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    // The process ends without releasing.
    dm_.reset();
    auto infoPath = DataInfoFilePath(dataDir_, "ovacc.fdb");
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::InUse);

    dm_ = std::make_unique<TDM>(ctx_);
    InstallDataOpeningHooks(*dm_);
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", dataDir_, rec)));
    EXPECT_EQ(rec.State, DataState::InUse);  // the lists show "使用中"
    // Another operator is refused at the mark as at the pick check, whether the mark is a dead
    // run's or was made by another session since the check: only the mark's operator takes it.
    ctx_.Session.Operator.Code = 100000011;
    ctx_.Session.Operator.Name = "管理者";
    auto refused = dm_->fnAccDatConnected("", dataDir_, DataMark::InUse);
    EXPECT_FALSE(refused.Value);
    ASSERT_EQ(refused.Messages.size(), 1u);
    EXPECT_NE(refused.Messages[0].Box.text.find("このデータは使用中のため処理が行えません。"), std::string::npos);
    EXPECT_NE(refused.Messages[0].Box.text.find("山田 太郎"), std::string::npos);
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    EXPECT_EQ(ReadDataInfoFile(infoPath).OpCode, 100000010);

    ctx_.Session.Operator.Code = 100000010;
    ctx_.Session.Operator.Name = "山田 太郎";
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip));
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::Free);
}

// The journal is read once while this process holds the data: lines added behind the mark's back
// (which nobody does while the mark is ours) show that the later steps did not read it again.
TEST_F(DataOpeningTest, JournalCountedOnceWhileTheDataIsHeld) {
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    auto addClosedLines = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            ExecDat("INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU) VALUES (" + std::to_string(i) + ", 1, 1)");
    };
    addClosedLines(1, 3);
    const auto infoPath = DataInfoFilePath(dataDir_, "ovacc.fdb");
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    EXPECT_EQ(ReadDataInfoFile(infoPath).TotalSiwakeCount, 3);
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    addClosedLines(10, 2);
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip));
    const auto released = ReadDataInfoFile(infoPath);
    EXPECT_EQ(released.State, DataState::Free);
    EXPECT_EQ(released.TotalSiwakeCount, 3);
    // Once the mark is gone the next open counts again.
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    EXPECT_EQ(ReadDataInfoFile(infoPath).TotalSiwakeCount, 5);
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip));

    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    info.Journal = TDataInfomation::JournalCount::Skip;
    ASSERT_TRUE(Shown(ctx_.Ui, info.GetDataInfoRec(rec)));
    EXPECT_EQ(rec.TotalSiwakeCount, 0);
    info.Journal = TDataInfomation::JournalCount::Known;
    info.KnownClosedJournal = 7;
    ASSERT_TRUE(Shown(ctx_.Ui, info.GetDataInfoRec(rec)));
    EXPECT_EQ(rec.TotalSiwakeCount, 7);
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    EXPECT_TRUE(ui_.Messages().empty());
}

// The company information, the right and the version read in one transaction when the caller
// asks for it; the transaction ends with the span.
TEST_F(DataOpeningTest, SharedReadsUseOneTransaction) {
    ctx_.Session.Operator.Code = 100000010;
    ctx_.Session.Operator.JobLevel = 9;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    {
        SharedDataReads reads(*dm_);
        ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnGetAccInfo()));
        EXPECT_TRUE(Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_)));
        EXPECT_NE(Shown(ctx_.Ui, fnGetDataBaseVer(*dm_)), "0.0.0");
        EXPECT_TRUE(dm_->IBTransactionDAT.InTransaction());
    }
    EXPECT_FALSE(dm_->IBTransactionDAT.InTransaction());
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    EXPECT_TRUE(ui_.Messages().empty());
}

// Two workstations releasing at once: the row update that meets the other's waits it out, and one
// that cannot get through fails the release with the data-list message, told once.
TEST_F(DataOpeningTest, ReleaseWaitsOutAnotherReleaseOfTheSameRow) {
    ctx_.Session.Operator.Code = 100000010;
    ctx_.SysDef.GroupId = 10000;
    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,PASNAME,NETDRIVE) VALUES(10000,1,'連動商事','" + dataDir_ + "',0)");
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    auto other = test::OpenDatabase(sysDir_ + "/ovaccdef.fdb");
    db::Transaction holding(*other);
    holding.Params.Add("read_committed");
    holding.Params.Add("rec_version");
    holding.Params.Add("nowait");
    auto hold = [&] {
        holding.StartTransaction();
        db::Query q(*other, holding);
        q.SQL.Add("UPDATE DATALIST SET SHOUGOU='他の端末' WHERE REC=1");
        q.ExecSQL();
    };
    auto release = [&] {
        EXPECT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
        return dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Update);
    };

    // The other release commits once this one has met it.
    hold();
    std::thread other_release([&] {
        for (int i = 0; i < 400 && LogText().find("UpdateDataListRecord") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holding.Commit();
    });
    AccStatus waited = release();
    other_release.join();
    EXPECT_NE(LogText().find("UpdateDataListRecord"), std::string::npos);  // it did meet the other
    EXPECT_TRUE(waited.Value);
    EXPECT_TRUE(waited.Messages.empty());
    // Written after the other's: the data's own company name, not the other's text.
    EXPECT_EQ(test::QueryInt64(sysDir_ + "/ovaccdef.fdb", "SELECT COUNT(*) FROM DATALIST WHERE REC=1 AND SHOUGOU='他の端末'"), 0);

    // One that never lets go: the release fails, saying so once.
    hold();
    AccStatus failed = release();
    holding.Rollback();
    EXPECT_FALSE(failed.Value);
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_EQ(failed.Messages[0].Box.text.rfind("データリストの更新に失敗しました。", 0), 0u) << failed.Messages[0].Box.text;
    EXPECT_TRUE(ui_.Messages().empty());
}

}  // namespace
}  // namespace rendo
