// The operator's session against real system and company databases: logon, settings and eras,
// opening a data with its in-use mark, rights and version, release and logoff.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "acc/acc_registry.h"
#include "acc/app_context.h"
#include "acc/data_info_file.h"
#include "acc/data_infomation.h"
#include "acc/data_module.h"
#include "acc/data_opening.h"
#include "acc/data_password.h"
#include "acc/era_loading.h"
#include "acc/logon.h"
#include "acc/operator_settings.h"
#include "acc/sys_reg.h"
#include "acc/user_list.h"
#include "platform/scripted_user_interface.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

constexpr const char* kPassword = "Pw-7f3k!q";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the connection settings as the dialog would, but from fixed values, and records the
// stored connection kind.
class FixedSettings : public LogonSettingsStore {
public:
    explicit FixedSettings(TSystemDef& sys) : sys_(sys) {}
    void ReadSettings(int runMode) override {
        readModes.push_back(runMode);
        sys_.SysDir = runMode == 0 ? localSysDir : serverSysDir;
        sys_.ServerName = runMode == 0 ? "" : serverName;
    }
    void StoreConnectKind(int kind) override { storedKinds.push_back(kind); }

    std::vector<int> readModes, storedKinds;
    std::string localSysDir, serverName, serverSysDir;

private:
    TSystemDef& sys_;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysDir_ = dir_.MakeDir("sys");
        dataDir_ = dir_.MakeDir("data/0001");
        test::MakeSystemDatabase(sysDir_);
        test::MakeCompanyDatabase(dataDir_);
        auto& sd = ctx_.SysDef;
        sd.SysDir = sysDir_;
        sd.LogDir = dir_.MakeDir("log");
        sd.ComputerName = "PC-ONE";
        sd.DbUser = test::kTestDbUser;
        sd.AppCaption = "匠星連動コンポーネント";
        ctx_.RunMode = 0;
        dm_ = std::make_unique<TDM>(ctx_);
        InstallDataOpeningHooks(*dm_);
        ExecSys("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,JIMUSHO) VALUES(10000,10,'山田 太郎',5,'" +
                std::string(kPassword) + "',1)");
        ExecSys("INSERT INTO OPERATOR(GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD) VALUES(10000,11,'管理者',9,'admin')");
    }
    void TearDown() override {
        dm_.reset();
    }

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
        auto db = test::OpenDatabase(sysDir_ + "/ovaccdef.fdb");
        test::Exec(*db, sql);
    }
    void ExecDat(const std::string& sql) {
        auto db = test::OpenDatabase(dataDir_ + "/ovacc.fdb");
        test::Exec(*db, sql);
    }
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
    LogonResult Logon(const std::string& code, const std::string& password, int runMode = 0) {
        return LogonAttempt(*dm_, settings_, runMode, code, password);
    }
    std::string LogText() {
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

    test::TempDir dir_;
    std::string sysDir_, dataDir_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    std::unique_ptr<TDM> dm_;
    FixedSettings settings_{ctx_.SysDef};
};

class SessionDbTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        settings_.localSysDir = sysDir_;
    }
};

TEST_F(SessionDbTest, WholeSession) {
    // Logon.
    auto r = Logon("10", kPassword);
    ASSERT_TRUE(r.Success()) << static_cast<int>(r.Outcome);
    EXPECT_EQ(ctx_.SysDef.OperatorCode, 100000010);
    EXPECT_EQ(ctx_.SysDef.OperatorName, "山田 太郎");
    EXPECT_EQ(ctx_.SysDef.JobLevel, 5);
    EXPECT_TRUE(ctx_.Session.Jimusho);
    EXPECT_EQ(settings_.storedKinds, std::vector<int>{0});
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010"), 1);

    // Settings and eras: a new operator gets the default row and no last data.
    ASSERT_TRUE(fnGetSysDef(*dm_));
    EXPECT_EQ(ctx_.SysDef.DataPath, "");
    EXPECT_EQ(ctx_.SysDef.VerifyData, 1);
    EXPECT_EQ(ctx_.OpeSettings.SystemVersion.Text(), "13.0.0");
    LoadGengo(*dm_);
    ASSERT_EQ(ctx_.Gengo.Eras().size(), 5u);
    EXPECT_EQ(ctx_.Gengo.Eras().front().Name, "令和");

    // Open with the mark: state 2 with the operator in the folder's information file.
    ctx_.SysDef.DataPath = dataDir_;
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 1));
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
    EXPECT_TRUE(fnGetExistsOpeDefSisetu(*dm_));
    EXPECT_EQ(fnGetDataBaseVer(*dm_), "13.0.0");

    // Release: state 1 without an operator; the data is disconnected.
    EXPECT_TRUE(dm_->AccDatRelease("", 1, 1));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    rec = ReadDataInfoFile(infoPath);
    EXPECT_EQ(rec.State, DataState::Free);
    EXPECT_EQ(rec.OpCode, 0);
    EXPECT_EQ(rec.OpName, "");

    // Settings written back keep the chosen folder.
    ctx_.SysDef.DataPath = dataDir_;
    ASSERT_TRUE(fnPutSysDef(*dm_));

    DeleteLogonInfo(*dm_);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010"), 0);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM SYSDEF WHERE OPCODE=100000010 AND DATADIR='" + dataDir_ + "'"), 1);
    EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().front().text;
    ExpectPasswordNowhere(kPassword);
}

TEST_F(SessionDbTest, LogonOutcomes) {
    struct Case {
        const char* name;
        std::string code;
        std::string password;
        LogonOutcome outcome;
        bool queried;
        const char* message;
    };
    const std::string badCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
    const Case cases[] = {
        {"code 9 refused locally", "9", kPassword, LogonOutcome::InvalidCode, false, badCode.c_str()},
        {"empty code", "", kPassword, LogonOutcome::InvalidCode, false, badCode.c_str()},
        {"wrong password", "10", "wrong", LogonOutcome::InvalidCode, true, badCode.c_str()},
        {"empty password", "10", "", LogonOutcome::InvalidCode, true, badCode.c_str()},
        {"unknown operator", "12", kPassword, LogonOutcome::InvalidCode, true, badCode.c_str()},
    };
    for (const auto& c : cases) {
        ui_ = ScriptedUserInterface{};
        dm_->IBDatabaseDEF.Close();
        auto r = Logon(c.code, c.password);
        EXPECT_EQ(r.Outcome, c.outcome) << c.name;
        EXPECT_TRUE(r.FocusCode()) << c.name;
        EXPECT_FALSE(r.CloseDialog()) << c.name;
        EXPECT_EQ(dm_->IBDatabaseDEF.Connected(), c.queried) << c.name;
        ASSERT_EQ(ui_.Messages().size(), 1u) << c.name;
        EXPECT_EQ(ui_.Messages()[0].text, c.message) << c.name;
        EXPECT_EQ(ctx_.SysDef.OperatorCode, 0) << c.name;
    }
    EXPECT_TRUE(settings_.storedKinds.empty());
    ExpectPasswordNowhere(kPassword);
}

TEST_F(SessionDbTest, SecondLogonFromAnotherComputerIsRefused) {
    ASSERT_TRUE(Logon("10", kPassword).Success());
    // The same computer again replaces its own row (NUM 1): a success like 0.
    auto again = Logon("10", kPassword);
    EXPECT_TRUE(again.Success());
    EXPECT_EQ(again.Num, 1);

    ctx_.SysDef.ComputerName = "PC-TWO";
    ctx_.SysDef.OperatorCode = 0;
    auto r = Logon("10", kPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::AlreadyLoggedOn);
    EXPECT_EQ(r.Num, -3);
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().text,
              "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
    EXPECT_EQ(ctx_.SysDef.OperatorCode, 0);
}

TEST_F(SessionDbTest, ConnectFailuresByRunMode) {
    // Stand-alone without the system database: the I/O variant with the local reasons.
    settings_.localSysDir = dir_.File("nowhere");
    auto r = Logon("10", kPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::ConnectFailed);
    ASSERT_EQ(ui_.Messages().size(), 1u);
    const auto& m = ui_.Messages()[0];
    EXPECT_EQ(m.kind, MessageKind::Error);
    ASSERT_EQ(m.lines.size(), 3u);
    EXPECT_EQ(m.lines[0].text, "ログイン処理に失敗しました。以下の理由が考えられます。");
    EXPECT_EQ(m.lines[1].text, "１）データファイルが見つからない。");

    // Client mode checks its settings before connecting.
    ui_ = ScriptedUserInterface{};
    settings_.serverName = "";
    EXPECT_EQ(Logon("10", kPassword, 1).Outcome, LogonOutcome::ServerNotSet);
    settings_.serverName = "dbhost";
    EXPECT_EQ(Logon("10", kPassword, 1).Outcome, LogonOutcome::ServerNotSet);
    ASSERT_EQ(ui_.Messages().size(), 2u);
    EXPECT_EQ(ui_.Messages()[0].text,
              "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    EXPECT_EQ(ui_.Messages()[1].text,
              "データサーバー上のデータパスが設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    EXPECT_EQ(settings_.readModes.back(), 1);
    ExpectPasswordNowhere(kPassword);
}

TEST_F(SessionDbTest, ProcedureErrorEndsTheLogonWithoutThePassword) {
    // A procedure that fails with the password in its text.
    ExecSys("CREATE EXCEPTION E_TEST 'failed'");
    ExecSys("ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(64), GROUPID INTEGER, OPCODE INTEGER, APPVERSION INTEGER, "
            "PASWORD VARCHAR(64)) RETURNS (NUM INTEGER, LOGINCODE INTEGER, JOBLEVEL INTEGER) AS BEGIN "
            "EXCEPTION E_TEST 'bad password ' || PASWORD; END");
    auto r = Logon("10", kPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::Failed);
    EXPECT_TRUE(r.CloseDialog());
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().text, "ログイン処理に失敗しました。\r匠星連動コンポーネントを終了します。");
    EXPECT_NE(LogText().find("TLogonBox.OKBtnClick"), std::string::npos);
    ExpectPasswordNowhere(kPassword);
}

TEST_F(SessionDbTest, DefaultSysDefRowAndValues) {
    ctx_.SysDef.OperatorCode = 100000010;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ExecSys("DELETE FROM SYSTEMINI");
    ExecSys("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,SSTR) VALUES(10,4,5,6,"
            "'NAME=山田会計事務所' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'JYUSHO=東京都' || ASCII_CHAR(13) || "
            "ASCII_CHAR(10) || 'TEL=03-0000-0000')");
    ASSERT_TRUE(fnGetSysDef(*dm_));
    const auto& s = ctx_.OpeSettings;
    // Theme colours in order, fixed colours and dictionary switches.
    EXPECT_EQ(s.Integer("ColHeaderColor"), static_cast<std::int64_t>(ctx_.Prd.ThemeColors[0]));
    EXPECT_EQ(s.Integer("ActiveColor"), static_cast<std::int64_t>(ctx_.Prd.ThemeColors[7]));
    EXPECT_EQ(s.Integer("NetColor2"), kNetColor);
    EXPECT_EQ(s.Integer("PLineColor1"), kPLineColor);
    EXPECT_EQ(s.Integer("SankakuPlus"), 1);
    EXPECT_EQ(s.Integer("DicTekAuto"), 1);
    EXPECT_EQ(s.Integer("DicTorAuto"), 1);
    EXPECT_EQ(GetSysReg(*dm_, 100000010, "取引先＿自動開く区分", SysRegType::Integer, "9"), "1");
    EXPECT_EQ(s.OfficeName, "山田会計事務所");
    EXPECT_EQ(s.OfficeAddress, "東京都");
    EXPECT_EQ(s.OfficeTel, "03-0000-0000");
    EXPECT_EQ(s.OfficeValues[2], 6);
    EXPECT_EQ(s.NoRestriction, 0);  // row 20 missing
    EXPECT_EQ(s.DataPlace, 0);
    EXPECT_FALSE(s.ShowWareki);  // Western dates until the operator asks for era dates
    // The group-wide verification setting was inserted with its default.
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM SYSREG WHERE OPCODE=100009999"), 1);
}

TEST_F(SessionDbTest, SysDefRowIsCopiedAndFlagsDecoded) {
    ctx_.SysDef.OperatorCode = 100000010;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ExecSys("INSERT INTO SYSDEF(OPCODE,DataDir,Reserve4,ColHeaderGradColor1,ColHeaderGradColor2,FontName) "
            "VALUES(100000010,'/data/0007',5,0,0,'ＭＳ ゴシック')");
    ExecSys("INSERT INTO SYSTEMINI(REC,RESERVE1) VALUES(20,1)");
    PutSysReg(*dm_, GroupWideOpCode(10000), "データ破損チェック区", SysRegType::Integer, "0");
    PutSysReg(*dm_, 100000010, "サーバのデータの場所", SysRegType::Integer, "3");
    PutSysReg(*dm_, 100000010, kShowWarekiKey, SysRegType::Integer, "1");
    ASSERT_TRUE(fnGetSysDef(*dm_));
    const auto& s = ctx_.OpeSettings;
    EXPECT_EQ(ctx_.SysDef.DataPath, "/data/0007");
    EXPECT_TRUE(s.Flag(1));
    EXPECT_FALSE(s.Flag(2));
    EXPECT_TRUE(s.Flag(3));
    EXPECT_EQ(ctx_.SysDef.SharedAuto, 1);
    EXPECT_EQ(s.Integer("ColHeaderGradColor1"), kWhite);
    EXPECT_EQ(s.Integer("ColHeaderGradColor2"), kDefaultGradColor2);
    EXPECT_EQ(s.Find("FontName")->Text, "ＭＳ ゴシック");
    EXPECT_EQ(s.NoRestriction, 1);
    EXPECT_EQ(ctx_.SysDef.VerifyData, 0);
    EXPECT_EQ(s.DataPlace, 3);
    EXPECT_TRUE(s.ShowWareki);

    // Writing back keeps every column, null or not.
    ctx_.SysDef.DataPath = "/data/0008";
    ASSERT_TRUE(fnPutSysDef(*dm_));
    ASSERT_TRUE(fnGetSysDef(*dm_));
    EXPECT_EQ(ctx_.SysDef.DataPath, "/data/0008");
    EXPECT_EQ(ctx_.OpeSettings.Find("FontName")->Text, "ＭＳ ゴシック");
    EXPECT_TRUE(ctx_.OpeSettings.Find("SSTR")->Null);
}

TEST_F(SessionDbTest, LeanSysDefStillLoads) {
    // A customer's system database whose SYSDEF lacks most screen columns.
    ctx_.SysDef.OperatorCode = 100000010;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ExecSys("ALTER TABLE SYSDEF DROP FontName, DROP GridFontName, DROP ZenkaiDrive, DROP SSTR");
    ExecSys("INSERT INTO SYSDEF(OPCODE,DataDir) VALUES(100000010,'/data/0002')");
    ASSERT_TRUE(fnGetSysDef(*dm_));
    EXPECT_EQ(ctx_.SysDef.DataPath, "/data/0002");
    EXPECT_EQ(ctx_.OpeSettings.Find("FontName"), nullptr);
    ASSERT_TRUE(fnPutSysDef(*dm_));
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SessionDbTest, SysRegTypes) {
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'a','整数','x')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'b','文字','')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'c','謎','1')");
    ExecSys("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(1,'d','論理','TRUE')");
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "a", "5"), 0);
    EXPECT_EQ(GetSysReg(*dm_, 1, "b", SysRegType::Text, "z"), " ");
    EXPECT_EQ(GetSysReg(*dm_, 1, "c", SysRegType::Text, "z"), "Data Type Error");
    EXPECT_TRUE(GetSysRegBool(*dm_, 1, "d", false));
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "new", "42"), 42);
    EXPECT_EQ(GetSysRegInteger(*dm_, 1, "new", "7"), 42);  // inserted the first time
}

TEST_F(SessionDbTest, EmptyGengoGivesTheBuiltInEras) {
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ExecSys("DELETE FROM GENGO");
    ExecSys("INSERT INTO GENGO(GNAME,GSIGN,STARTDATE,YEAROFFSET) VALUES('平成','H',DATE '1989-01-08',1989)");
    LoadGengo(*dm_);
    ASSERT_EQ(ctx_.Gengo.Eras().size(), 1u);
    EXPECT_EQ(ctx_.Gengo.Eras()[0].Sign, "H");

    ExecSys("DELETE FROM GENGO");
    LoadGengo(*dm_);
    const auto& eras = ctx_.Gengo.Eras();
    ASSERT_EQ(eras.size(), 5u);
    EXPECT_EQ(eras[0].Name, "令和");
    EXPECT_EQ(eras[4].Name, "明治");
    EXPECT_FALSE(dm_->IBTransactionDEF.InTransaction());

    dm_->IBSQLDEF.SQL.Clear();  // unprepare before the table goes
    dm_->IBDatabaseDEF.Close();
    ExecSys("DROP TABLE GENGO");
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    LoadGengo(*dm_);
    EXPECT_EQ(ctx_.Gengo.Eras().size(), 5u);
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SessionDbTest, RightsAndVersionOfTheData) {
    ctx_.SysDef.OperatorCode = 100000010;
    ctx_.SysDef.JobLevel = 5;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ASSERT_TRUE(fnGetSysDef(*dm_));  // row 20 missing: restricted
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 0));
    EXPECT_FALSE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.SysDef.JobLevel = 9;
    EXPECT_TRUE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.SysDef.JobLevel = 5;
    ctx_.OpeSettings.NoRestriction = 1;
    EXPECT_TRUE(fnGetExistsOpeDefSisetu(*dm_));
    ctx_.OpeSettings.NoRestriction = 0;
    dm_->AccDatRelease(dataDir_, 0, 0);

    ExecDat("DELETE FROM ACCVERSION WHERE REC=1");
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 0));
    EXPECT_EQ(fnGetDataBaseVer(*dm_), "0.0.0");
    EXPECT_FALSE(dm_->IBTransactionDAT.InTransaction());
    EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SessionDbTest, CrashedRunLeavesInUseAndTheNextOpenStillWorks) {
    ctx_.SysDef.OperatorCode = 100000010;
    ctx_.SysDef.OperatorName = "山田 太郎";
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 1));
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
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 1));
    EXPECT_EQ(ReadDataInfoFile(infoPath).OpCode, 100000011);
    dm_->AccDatRelease(dataDir_, 1, 0);
    EXPECT_EQ(ReadDataInfoFile(infoPath).State, DataState::Free);
}

TEST_F(SessionDbTest, ReadIniFileInStandAlone) {
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    // Neither data nor information file.
    auto empty = dir_.MakeDir("data/0002");
    EXPECT_FALSE(info.ReadIniFile("", empty, rec));
    EXPECT_EQ(rec, TDataInfomationRec{});

    // The data without a file: the file is written from the data and reads free.
    ExecDat("UPDATE ACCDEF1 SET ENTTEXT='', SHOUGOU='株式会社テスト', NENDO=12 WHERE REC=1");
    ASSERT_TRUE(info.ReadIniFile("", dataDir_, rec));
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
    ASSERT_TRUE(info.ReadIniFile("", broken, rec));
    EXPECT_EQ(rec.State, DataState::NoData);
}

TEST_F(SessionDbTest, UpdateDataInfomationWritesNameAndMarks) {
    ExecDat("UPDATE ACCDEF1 SET ENTTEXT='旧名' WHERE REC=1");
    TDataInfomation info(*dm_);
    TDataInfomationRec rec;
    rec.DataName = std::string(30, 'A') + "あいうえおか";  // 42 bytes: cut at 40 without halving a character
    rec.UpdateLock = 1;
    rec.ReadOnly = 1;
    ASSERT_TRUE(info.UpdateDataInfomation("", dataDir_, rec));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    TDataInfomationRec back;
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 0));
    ASSERT_TRUE(info.GetDataInfoRec(back));
    EXPECT_EQ(back.DataName, std::string(30, 'A') + "あいうえお");
    EXPECT_EQ(back.UpdateLock, 1);
    EXPECT_EQ(back.ReadOnly, 1);
}

TEST_F(SessionDbTest, DataPasswordIsAskedThroughTheInterface) {
    ctx_.SysDef.OperatorCode = 100000010;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    TDataInfomation info(*dm_);
    // Without a data password nothing is asked.
    EXPECT_TRUE(info.IsDataPasswordAuth(dataDir_));
    EXPECT_TRUE(ui_.Inputs().empty());
    EXPECT_TRUE(info.IsDataPasswordAuth(dir_.File("no-data")));

    // With one: three tries, cancel ends at once; the entry is trimmed.
    dm_->Settings.DataPasswordKey = "test-key";
    ASSERT_TRUE(dm_->fnAccDatConnected("", dataDir_, 0));
    PutAccReg(*dm_, "基本設定", "データパスワードV2", "文字", std::string(ScrambleText("abc123", "test-key")));
    dm_->AccDatRelease(dataDir_, 0, 0);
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
        EXPECT_EQ(info.IsDataPasswordAuth(dataDir_), c.ok) << c.name;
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
        EXPECT_EQ(ui_.Messages().size(), c.ok ? 0u : 1u) << c.name;
        if (!c.ok) {
            EXPECT_EQ(ui_.Messages()[0].lines.at(0).text, refused) << c.name;
        }
        EXPECT_FALSE(dm_->IBDatabaseDAT.Connected()) << c.name;
        ExpectPasswordNowhere("abc123");
    }
}

TEST_F(SessionDbTest, RightToUseTheData) {
    ctx_.SysDef.OperatorCode = 100000010;
    ctx_.SysDef.JobLevel = 5;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    TDataInfomation info(*dm_);
    EXPECT_FALSE(info.IsDataSiyouKengen(dataDir_));
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].lines.at(0).text, "このデータを扱う権限がありません、他のデータを選択して下さい。");

    // Registered for the only branch of the data.
    ExecDat("INSERT INTO OPDEFSISETU(OPCODE,SCODE) VALUES(100000010,' ')");
    ExecDat("INSERT INTO OPLICENSE(OPCODE) VALUES(100000010)");
    EXPECT_TRUE(info.IsDataSiyouKengen(dataDir_));
    // A second branch the operator is not registered for.
    ExecDat("INSERT INTO SISETUMST(SCODE,SNAME,SIWAKECOUNT) VALUES('01','支店',0)");
    EXPECT_FALSE(info.IsDataSiyouKengen(dataDir_));
    EXPECT_FALSE(dm_->IBDatabaseDAT.Connected());
    ctx_.SysDef.JobLevel = 9;
    EXPECT_TRUE(info.IsDataSiyouKengen(dataDir_));
}

TEST_F(SessionDbTest, ReadIniFileInClientModeFromTheDataList) {
    // The system database is connected already (client mode would connect through the server; the
    // free data read from its own database is tested against the server).
    ctx_.SysDef.OperatorCode = 100000010;
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    ASSERT_TRUE(fnGetSysDef(*dm_));
    ctx_.RunMode = 1;
    ctx_.SysDef.ServerName = "127.0.0.1";
    TDataInfomation info(*dm_);
    info.RunMode = 1;
    TDataInfomationRec rec;

    ExecSys("INSERT INTO DATALIST(GROUPID,REC,ENTTEXT,SHOUGOU,PASNAME,DATALOCK,NENDO,VER_MAJOR,VER_TEXT) "
            "VALUES(10000,1,'ロック中','株式会社ロック','" + dataDir_ + "',11,3,13,'21版')");
    ASSERT_TRUE(info.ReadIniFile("", dataDir_, rec));
    EXPECT_EQ(rec.State, DataState::Locked);
    EXPECT_EQ(rec.OpCode, 100000011);
    EXPECT_EQ(rec.OpName, "管理者");
    EXPECT_EQ(rec.DataName, "ロック中");
    EXPECT_EQ(rec.Nendo, 3);
    EXPECT_EQ(rec.EditionName, "21版");
    EXPECT_TRUE(ui_.Messages().empty()) << ui_.Messages().front().text;
}

TEST_F(SessionDbTest, UserList) {
    ASSERT_TRUE(dm_->fnAccDefConnected("", 1));
    TUserList list(*dm_);
    list.FirstEntryName = "選択なし";
    ASSERT_TRUE(list.Execute());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Lines[0], "選択なし");
    EXPECT_EQ(list.Lines[1], "10:山田 太郎");
    EXPECT_EQ(list.Items[2].JobLevelName, "管理者");
    EXPECT_EQ(list.Items[1].Password, "");
    EXPECT_EQ(list.Find(11), 2);
    EXPECT_EQ(list.Find(99), -1);

    list.Quoting = true;
    list.FirstEntryName.clear();
    ExecSys("UPDATE OPERATOR SET SHONIN=1 WHERE OPCODE=11");
    list.ApproversOnly = true;
    ASSERT_TRUE(list.Execute());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Lines[0], "\"11\"\t\"管理者\"");
    EXPECT_EQ(list.Items[0].Shonin, 1);
}

}  // namespace
}  // namespace rendo
