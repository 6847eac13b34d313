// Logon through the system database's procedure: outcomes, refusals and connection failures,
// and the password kept out of messages and logs.

#include <gtest/gtest.h>

#include "acc/road/logon.h"
#include "session_fixture.h"

namespace rendo {
namespace {

using test::kOperatorPassword;

using LogonTest = test::SessionFixture;

// Every case fails with the same bad-code message, keeps focus on the code field and leaves the
// dialog open. The queried field records whether the system database got connected, which never
// happens for code 9 or an empty code.
TEST_F(LogonTest, LogonOutcomes) {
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
        {"code 9 refused locally", "9", kOperatorPassword, LogonOutcome::InvalidCode, false, badCode.c_str()},
        {"empty code", "", kOperatorPassword, LogonOutcome::InvalidCode, false, badCode.c_str()},
        {"wrong password", "10", "wrong", LogonOutcome::InvalidCode, true, badCode.c_str()},
        {"empty password", "10", "", LogonOutcome::InvalidCode, true, badCode.c_str()},
        {"unknown operator", "12", kOperatorPassword, LogonOutcome::InvalidCode, true, badCode.c_str()},
    };
    for (const auto& c : cases) {
        // A fresh interface and a closed connection for each case make the message count and
        // Connected() reflect that case alone.
        ui_ = ScriptedUserInterface{};
        dm_->IBDatabaseDEF.Close();
        auto r = Logon(c.code, c.password);
        EXPECT_EQ(r.Outcome, c.outcome) << c.name;
        EXPECT_TRUE(r.FocusCode()) << c.name;
        EXPECT_FALSE(r.CloseDialog()) << c.name;
        EXPECT_EQ(dm_->IBDatabaseDEF.Connected(), c.queried) << c.name;
        ASSERT_EQ(ui_.Messages().size(), 1u) << c.name;
        EXPECT_EQ(ui_.Messages()[0].text, c.message) << c.name;
        EXPECT_EQ(ctx_.Session.Operator.Code, 0) << c.name;
        EXPECT_EQ(r.Operator.Code, 0) << c.name;
    }
    // No refused attempt stores a connection kind.
    EXPECT_TRUE(settings_.storedKinds.empty());
    ExpectPasswordNowhere(kOperatorPassword);
}

TEST_F(LogonTest, SecondLogonFromAnotherComputerIsRefused) {
    // The first logon from PC-ONE registers operator 10.
    ASSERT_TRUE(Logon("10", kOperatorPassword).Success());
    // The same computer again replaces its own row (NUM 1): a success like 0.
    auto again = Logon("10", kOperatorPassword);
    EXPECT_TRUE(again.Success());
    EXPECT_EQ(again.Num, 1);

    // Changing the computer name and clearing the session operator makes the next attempt come
    // from another computer. The procedure answers NUM -3, which maps to AlreadyLoggedOn.
    ctx_.SysDef.ComputerName = "PC-TWO";
    ctx_.Session.Operator.Code = 0;
    auto r = Logon("10", kOperatorPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::AlreadyLoggedOn);
    EXPECT_EQ(r.Num, -3);
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().text,
              "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
    EXPECT_EQ(ctx_.Session.Operator.Code, 0);
}

TEST_F(LogonTest, ConnectFailuresByRunMode) {
    // Stand-alone without the system database: the I/O variant with the local reasons.
    settings_.localSysDir = dir_.File("nowhere");
    auto r = Logon("10", kOperatorPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::ConnectFailed);
    ASSERT_EQ(ui_.Messages().size(), 1u);
    const auto& m = ui_.Messages()[0];
    EXPECT_EQ(m.kind, MessageKind::Error);
    // The message has a heading and then reasons; only the heading and the first reason are
    // checked.
    ASSERT_EQ(m.lines.size(), 3u);
    EXPECT_EQ(m.lines[0].text, "ログイン処理に失敗しました。以下の理由が考えられます。");
    EXPECT_EQ(m.lines[1].text, "１）データファイルが見つからない。");

    // Client mode checks its settings before connecting.
    ui_ = ScriptedUserInterface{};
    settings_.serverName = "";
    // An empty server name gives the first message. Once the name is set, the server data path is
    // still empty, so the second attempt gives the second message. Both attempts end as
    // ServerNotSet.
    EXPECT_EQ(Logon("10", kOperatorPassword, RunMode::Client).Outcome, LogonOutcome::ServerNotSet);
    settings_.serverName = "dbhost";
    EXPECT_EQ(Logon("10", kOperatorPassword, RunMode::Client).Outcome, LogonOutcome::ServerNotSet);
    ASSERT_EQ(ui_.Messages().size(), 2u);
    EXPECT_EQ(ui_.Messages()[0].text,
              "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    EXPECT_EQ(ui_.Messages()[1].text,
              "データサーバー上のデータパスが設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
    // The settings were last read in client mode.
    EXPECT_EQ(settings_.readModes.back(), RunMode::Client);
    ExpectPasswordNowhere(kOperatorPassword);
}

TEST_F(LogonTest, ProcedureErrorEndsTheLogonWithoutThePassword) {
    // A procedure that fails with the password in its text.
    ExecSys("CREATE EXCEPTION E_TEST 'failed'");
    // The replaced procedure raises an exception whose text includes the PASWORD parameter. The
    // checks below show that this text reaches neither the shown message nor the log.
    ExecSys("ALTER PROCEDURE LOGONUSERTEST (PCNAME VARCHAR(64), GROUPID INTEGER, OPCODE INTEGER, APPVERSION INTEGER, "
            "PASWORD VARCHAR(64)) RETURNS (NUM INTEGER, LOGINCODE INTEGER, JOBLEVEL INTEGER) AS BEGIN "
            "EXCEPTION E_TEST 'bad password ' || PASWORD; END");
    auto r = Logon("10", kOperatorPassword);
    EXPECT_EQ(r.Outcome, LogonOutcome::Failed);
    // Unlike a refusal, a procedure failure closes the dialog. Its message ends with the
    // application caption set in the fixture.
    EXPECT_TRUE(r.CloseDialog());
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().text, "ログイン処理に失敗しました。\r匠星連動コンポーネントを終了します。");
    EXPECT_NE(LogText().find("TLogonBox.OKBtnClick"), std::string::npos);
    ExpectPasswordNowhere(kOperatorPassword);
}

}  // namespace
}  // namespace rendo
