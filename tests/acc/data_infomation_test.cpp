// A data's information as the lists show it (information file or data list), its name and marks,
// the data password and the right to use the data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "acc/list/data_info_file.h"
#include "acc/records/company_info.h"
#include "acc/records/data_helpers.h"
#include "acc/records/data_password.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_opening.h"
#include "acc/store/acc_registry.h"
#include "acc/store/operator_settings_store.h"
#include "acc/store/transaction_guard.h"
#include "session/shown_messages.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using DataInfomationTest = test::SessionFixture;

TEST_F(DataInfomationTest, ReadIniFileInStandAlone) {
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    // Neither data nor information file.
    auto empty = dir_.MakeDir("data/0002");
    EXPECT_FALSE(Shown(ctx_.Ui, info.ReadIniFile("", empty, rec)));
    EXPECT_EQ(rec, TDataInfomationRec{});

    // The data without a file: the file is written from the data and reads free.
    ExecDat("UPDATE ACCDEF1 SET ENTTEXT='', SHOUGOU='株式会社テスト', NENDO=12 WHERE REC=1");
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", dataDir_, rec)));
    EXPECT_EQ(rec.State, DataState::Free);
    EXPECT_EQ(rec.CompanyName, "株式会社テスト");
    EXPECT_EQ(rec.DataName, "株式会社テスト");
    EXPECT_EQ(rec.Nendo, 12);
    EXPECT_TRUE(std::filesystem::exists(DataInfoFilePath(dataDir_, "ovacc.fdb")));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());

    // A damaged data file without an information file: state 0, still true.
    auto broken = dir_.MakeDir("data/0003");
    std::ofstream(broken + "/ovacc.fdb") << "not a database";
    ui_.QueueAnswer(ModalResult::Ok);
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", broken, rec)));
    EXPECT_EQ(rec.State, DataState::NoData);
}

TEST_F(DataInfomationTest, UpdateDataInfomationWritesNameAndMarks) {
    ExecDat("UPDATE ACCDEF1 SET ENTTEXT='旧名' WHERE REC=1");
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    rec.DataName = std::string(30, 'A') + "あいうえおか";  // 42 bytes: cut at 40 without halving a character
    rec.UpdateLock = 1;
    rec.ReadOnly = 1;
    ASSERT_TRUE(Shown(ctx_.Ui, info.UpdateDataInfomation("", dataDir_, rec)));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    TDataInfomationRec back;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    ASSERT_TRUE(Shown(ctx_.Ui, info.GetDataInfoRec(back)));
    EXPECT_EQ(back.DataName, std::string(30, 'A') + "あいうえお");
    EXPECT_EQ(back.UpdateLock, 1);
    EXPECT_EQ(back.ReadOnly, 1);
}

TEST_F(DataInfomationTest, DataPasswordIsAskedThroughTheInterface) {
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    TDataInfomation info(*dm_);
    // Without a data password nothing is asked.
    EXPECT_TRUE(Shown(ctx_.Ui, info.IsDataPasswordAuth(dataDir_, {}, AskDataPassword(ctx_.Ui))));
    EXPECT_TRUE(ui_.Inputs().empty());
    EXPECT_TRUE(Shown(ctx_.Ui, info.IsDataPasswordAuth(dir_.File("no-data"), {}, AskDataPassword(ctx_.Ui))));

    // With one: three tries, cancel ends at once; the entry is trimmed.
    dm_->Settings.DataPasswordKey = "test-key";
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    PutAccReg(*dm_, "基本設定", "データパスワードV2", "文字", std::string(ScrambleText("abc123", "test-key")));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    const std::string refused = "このデータに設定されている「パスワード」と一致しませんでした。";
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> entries;
        bool ok;
        std::size_t asked;
    };
    const Case cases[] = {
        {"second try", {"wrong", " abc123 "}, true, 2},
        {"three wrong", {"x1", "x2", "x3", "abc123"}, false, 3},
        {"cancel", {std::nullopt, "abc123"}, false, 1},
    };
    for (const auto& c : cases) {
        ui_ = ScriptedUserInterface{};
        for (const auto& e : c.entries) ui_.QueueInput(e);
        const auto auth = info.IsDataPasswordAuth(dataDir_, {}, AskDataPassword(ctx_.Ui));
        EXPECT_EQ(auth.Value, c.ok) << c.name;
        ASSERT_EQ(ui_.Inputs().size(), c.asked) << c.name;
        EXPECT_EQ(ui_.Inputs()[0].caption, "パスワードの確認");
        EXPECT_TRUE(ui_.Inputs()[0].secret);
        EXPECT_EQ(ui_.Inputs()[0].maxLength, 8u);
        EXPECT_NE(ui_.Inputs()[0].hint.find("3回続けて失敗すると"), std::string::npos);
        EXPECT_FALSE(ui_.Inputs()[0].promptAlert);
        if (c.asked > 1) {
            EXPECT_EQ(ui_.Inputs()[1].prompt, "正しいパスワードを入力して下さい。") << c.name;
            EXPECT_TRUE(ui_.Inputs()[1].promptAlert) << c.name;
        }
        // The refusal comes back to the caller; nothing is shown here.
        EXPECT_TRUE(ui_.Messages().empty()) << c.name;
        EXPECT_EQ(auth.Messages.size(), c.ok ? 0u : 1u) << c.name;
        if (!auth.Messages.empty()) {
            EXPECT_EQ(auth.Messages[0].Box.lines.at(0).text, refused) << c.name;
        }
        EXPECT_FALSE(dm_->IBDatabaseDAT.Connected()) << c.name;
        ExpectPasswordNowhere("abc123");
    }
    // Nobody to ask: refused as a cancelled entry.
    ui_ = ScriptedUserInterface{};
    ui_.QueueInput("abc123");
    const auto unasked = info.IsDataPasswordAuth(dataDir_, {}, {});
    EXPECT_FALSE(unasked.Value);
    EXPECT_EQ(unasked.Messages.size(), 1u);
    EXPECT_TRUE(ui_.Inputs().empty());
}

// A data that passed the password check stays attached for the connection that follows, which
// takes it over with its company information; refused, or released in between, nothing is left
// for a connection to take.
TEST_F(DataInfomationTest, PasswordCheckHandsItsAttachmentToTheConnection) {
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    InstallDataOpeningHooks(*dm_, nullptr);
    dm_->Settings.DataPasswordKey = "test-key";
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    PutAccReg(*dm_, "基本設定", "データパスワードV2", "文字", std::string(ScrambleText("abc123", "test-key")));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    const auto attachment = [&] {
        TransactionGuard guard(dm_->IBTransactionDAT);
        db::Query q(dm_->IBDatabaseDAT, dm_->IBTransactionDAT);
        q.SQL.Add("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        q.Open();
        return q.Fields(0).AsInt64();
    };
    TDataInfomation info(*dm_);
    DataPasswordSupply given{false, "wrong", "--data-password-file"};
    const auto wrong = info.IsDataPasswordAuth(dataDir_, given, {}, true);
    EXPECT_FALSE(wrong.Value);
    EXPECT_EQ(wrong.Messages.size(), 1u);
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());

    given.Given = "abc123";
    ctx_.AccInf = {};
    ASSERT_TRUE(Shown(ctx_.Ui, info.IsDataPasswordAuth(dataDir_, given, {}, true)));
    ASSERT_TRUE(dm_->IBDatabaseDAT.Connected());
    const auto checked = attachment();
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::InUse)));
    EXPECT_TRUE(dm_->TookOverAttachment());
    EXPECT_EQ(attachment(), checked);
    EXPECT_EQ(TrimWide(ctx_.AccInf.DataPassword), "abc123");
    EXPECT_EQ(ReadDataInfoFile(DataInfoFilePath(dataDir_, "ovacc.fdb")).State, DataState::InUse);
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Clear, DataListUpdate::Skip)));
    EXPECT_EQ(ReadDataInfoFile(DataInfoFilePath(dataDir_, "ovacc.fdb")).State, DataState::Free);

    // Taken once: the next connection attaches anew.
    ASSERT_TRUE(Shown(ctx_.Ui, info.IsDataPasswordAuth(dataDir_, given, {}, true)));
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    EXPECT_FALSE(dm_->TookOverAttachment());
    // A release in between gives it up.
    ASSERT_TRUE(Shown(ctx_.Ui, info.IsDataPasswordAuth(dataDir_, given, {}, true)));
    Shown(ctx_.Ui, dm_->AccDatRelease(dataDir_, DataUnmark::Keep, DataListUpdate::Skip));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDatConnected("", dataDir_, DataMark::Leave)));
    EXPECT_FALSE(dm_->TookOverAttachment());
    // The registry is read over the new attachment as well (its kept lookup went with the old one).
    ctx_.AccInf = {};
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnGetAccInfo()));
    EXPECT_EQ(TrimWide(ctx_.AccInf.DataPassword), "abc123");
    EXPECT_TRUE(ui_.Messages().empty());  // the refusal is handed back, not shown
}

TEST_F(DataInfomationTest, RightToUseTheData) {
    ctx_.Session.Operator.Code = 100000010;
    ctx_.Session.Operator.JobLevel = 5;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    TDataInfomation info(*dm_);
    const AccStatus refused = info.IsDataSiyouKengen(dataDir_);
    EXPECT_FALSE(refused.Value);
    // The refusal comes back to the caller; nothing is shown here.
    EXPECT_TRUE(ui_.Messages().empty());
    ASSERT_EQ(refused.Messages.size(), 1u);
    EXPECT_EQ(refused.Messages[0].Box.lines.at(0).text,
              "このデータを扱う権限がありません、他のデータを選択して下さい。");
    EXPECT_TRUE(refused.Messages[0].Operation.empty());  // a refusal, not a failure

    // Registered for the only branch of the data.
    ExecDat("INSERT INTO OPDEFSISETU(OPCODE,SCODE) VALUES(100000010,' ')");
    ExecDat("INSERT INTO OPLICENSE(OPCODE) VALUES(100000010)");
    EXPECT_TRUE(Shown(ctx_.Ui, info.IsDataSiyouKengen(dataDir_)));
    // A second branch the operator is not registered for.
    ExecDat("INSERT INTO SISETUMST(SCODE,SNAME,SIWAKECOUNT) VALUES('01','支店',0)");
    EXPECT_FALSE(Shown(ctx_.Ui, info.IsDataSiyouKengen(dataDir_)));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    ctx_.Session.Operator.JobLevel = 9;
    EXPECT_TRUE(Shown(ctx_.Ui, info.IsDataSiyouKengen(dataDir_)));
}

TEST_F(DataInfomationTest, ReadIniFileInClientModeFromTheDataList) {
    // The system database is connected already (client mode would connect through the server; the
    // free data read from its own database is tested against the server).
    ctx_.Session.Operator.Code = 100000010;
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ASSERT_TRUE(Shown(ctx_.Ui, fnGetSysDef(*dm_)));
    ctx_.RunMode = RunMode::Client;
    ctx_.SysDef.ServerName = "127.0.0.1";
    TDataInfomation info(*dm_);
    info.RunMode = RunMode::Client;
    TDataInfomationRec rec;

    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,SHOUGOU,PASNAME,DATALOCK,NENDO,VER_MAJOR,VER_TEXT) "
            "VALUES(10000,1,'ロック中','株式会社ロック','" + dataDir_ + "',11,3,13,'21版')");
    // A folder registered twice, its first row free: the locked one is found.
    const std::string twice = dir_.File("data/0002");
    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,PASNAME,DATALOCK) VALUES(10000,5,'空き','" + twice + "',0)");
    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,PASNAME,DATALOCK) VALUES(10000,6,'二重','" + twice + "',11)");
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", dataDir_, rec)));
    EXPECT_EQ(rec.State, DataState::Locked);
    EXPECT_EQ(rec.OpCode, 100000011);
    EXPECT_EQ(rec.OpName, "管理者");
    EXPECT_EQ(rec.DataName, "ロック中");
    EXPECT_EQ(rec.Nendo, 3);
    EXPECT_EQ(rec.EditionName, "21版");
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", twice, rec)));
    EXPECT_EQ(rec.State, DataState::Locked);
    EXPECT_EQ(rec.DataName, "二重");
    // A row registered after the list was read, and one whose folder changed since.
    const std::string later = dir_.File("data/0003");
    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,PASNAME,DATALOCK) VALUES(10000,7,'後から','" + later + "',11)");
    ExecSys("UPDATE DATALIST SET PASNAME='" + later + "' WHERE REC=6");
    ASSERT_TRUE(Shown(ctx_.Ui, info.ReadIniFile("", later, rec)));
    EXPECT_EQ(rec.State, DataState::Locked);
    EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().front().text;
}

// In client mode the data files of a whole list are asked of the server a batch of paths per
// statement (a stand-in for the server's file procedure answers here); an empty path is absent.
TEST_F(DataInfomationTest, DataFilesOfAListAskedInBatches) {
    ASSERT_TRUE(Shown(ctx_.Ui, dm_->fnAccDefConnected("")));
    ExecSys("CREATE OR ALTER PROCEDURE FILEOPERATION (\"MODE\" VARCHAR(10), FILEPATH1 VARCHAR(500), "
            "FILEPATH2 VARCHAR(500)) RETURNS (WBOOL INTEGER) AS BEGIN "
            "WBOOL = IIF(\"MODE\" = 'FEXIST' AND FILEPATH1 LIKE '%/有り/%', 1, 0); SUSPEND; END");
    std::vector<std::string> paths;
    std::vector<bool> expected;
    for (int i = 0; i < 450; ++i) {
        const bool there = i % 3 == 0;
        paths.push_back(i % 7 == 6 ? "" : "/srv/" + std::string(there ? "有り" : "無し") + "/" + std::to_string(i));
        expected.push_back(there && !paths.back().empty());
    }
    EXPECT_EQ(Shown(ctx_.Ui, dm_->FilesExist(paths, RunMode::Client)), expected);
    EXPECT_TRUE(Shown(ctx_.Ui, dm_->FilesExist({}, RunMode::Client)).empty());
    EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().front().text;
}

}  // namespace
}  // namespace rendo
