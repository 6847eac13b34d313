/*
 * Tests the TDM data module against real databases in a temporary folder: the connection strings
 * for each run mode, the error-explanation table, connecting, releasing and dropping the company
 * and system databases, and local file helpers. A failing step returns an AccStatus whose messages
 * are already logged, and Shown passes them to the scripted interface. Report does the same for a
 * bare DbError through DbFailure. A network loss or a consistency-check error puts the context
 * into a fatal state that RunFatal can share. After that, later failures are neither shown nor
 * logged, though the Terminate hook still runs each time.
 */
#include "acc/store/data_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acc/records/error_explanations.h"
#include "acc/store/acc_registry.h"
#include "data_module_fixture.h"
#include "session/shown_messages.h"

namespace rendo {
namespace {

using test::DataModuleFixture;

// A database error put into words and shown at once, as a face does with it.
void Report(DataModuleFixture& f, const db::DbError& error, const std::string& operation, const std::string& message) {
    // DbFailure writes the log lines and any fatal state when it is called; ShowAccMessages then
    // puts its single box before the scripted interface, so one call shows both effects.
    ShowAccMessages(f.ui, {f.dm.DbFailure(error, operation, message)});
}

// Opening text of the box for a failed company-data connection; tests match it as a prefix,
// followed by the detail section.
constexpr const char* kDatFailed =
    "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
    "使用中の可能性がありますので接続パスを確認して下さい。";
// Closing text of every fatal-state box; tests expect it straight after the first sentence of the
// box.
constexpr const char* kRestart =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";

// Counts '\n' only, and each logged error writes a context line and an Error= line that both end
// in a newline, so one error adds 2.
int CountLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(ConnectionString, LocalUnlessClientWithARealHost) {
    using enum RunMode;
    struct Case {
        RunMode runMode;
        const char* host;
        const char* expected;
    } cases[] = {
        {StandAlone, "", "/d/ovacc.fdb"},
        {StandAlone, "server1", "/d/ovacc.fdb"},
        {Client, "127.0.0.1", "/d/ovacc.fdb"},
        {Third, "127.0.0.1", "/d/ovacc.fdb"},
        {Client, "server1", "server1:/d/ovacc.fdb"},
        {Third, "192.0.2.7", "192.0.2.7:/d/ovacc.fdb"},
        {Client, "localhost", "localhost:/d/ovacc.fdb"},
        {Client, "", "/d/ovacc.fdb"},  // no host: this computer's server, by local path
    };
    // On failure the run mode is streamed as its integer value, together with the host, to
    // identify the case.
    for (const Case& c : cases)
        EXPECT_EQ(TDM::ConnectionString(c.runMode, c.host, "/d", "ovacc.fdb"), c.expected)
            << static_cast<int>(c.runMode) << " " << c.host;
}

// Some codes are explained only together with a given SQL code: 335544788 only with -901 and
// 336330817 only with -902. Any other pairing gives the single-space result.
TEST(ErrorExplanations, GivenTextsRangesAndSqlCodeBoundEntries) {
    EXPECT_EQ(FbErrorExplanation(335544344, -902), "（ファイルの入出力エラーが発生しました）");
    EXPECT_EQ(FbErrorExplanation(335544345, -901), "（NO WAIT トランザクションのロックが衝突しています）");
    EXPECT_EQ(FbErrorExplanation(335544333, 0), "（isc 内部のソフトウェア一貫性チェック）");
    EXPECT_EQ(FbErrorExplanation(335544788, -901),
              "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）");
    EXPECT_EQ(FbErrorExplanation(335544788, -551), " ");
    EXPECT_EQ(FbErrorExplanation(336330817, -902), "（ディレクトリ名・データーベスに全角文字は使用できません。）");
    EXPECT_EQ(FbErrorExplanation(336330817, -901), " ");
    // Edges of the covered ranges.
    for (std::int64_t in : {335544321, 335544378, 335544380, 335544386, 335544403, 335544701, 336330766}) {
        const std::string e = FbErrorExplanation(in, 0);
        EXPECT_TRUE(e.starts_with("（") && e.ends_with("）")) << in << " " << e;
    }
    // Codes just outside those ranges, and 0, must give a single space rather than an empty
    // string.
    for (std::int64_t out : {335544320, 335544379, 335544385, 335544387, 335544398, 335544417, 335544440, 335544468,
                             335544505, 335544702, 336330767, 0})
        EXPECT_EQ(FbErrorExplanation(out, 0), " ") << out;
}

TEST(DataModule, ConnectsCompanyDataWithTheParameterListInOrder) {
    DataModuleFixture f;
    f.MakeCompany();
    std::vector<std::string> marked;
    // Records each folder the module asks to mark, so the test can see whether marking happened
    // and for which folder.
    f.dm.Hooks.MarkDataInUse = [&](const std::string&, const std::string& folder) {
        marked.push_back(folder);
        return true;
    };

    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    // DataMark::Leave must not call the marking hook.
    EXPECT_TRUE(marked.empty());
    EXPECT_EQ(f.dm.IBDatabaseDAT.DatabaseName, f.dataDir + "/ovacc.fdb");
    EXPECT_EQ(f.dm.IBDatabaseDAT.Params.Items(),
              (std::vector<std::string>{"user_name=ORVANE", std::string("password=") + test::kSecretPassword,
                                        "lc_ctype=SJIS_0208"}));

    // Empty folder: the data connected last; the mark flag marks the data in use.
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", "", DataMark::InUse)));
    // The empty folder resolved to dataDir, the folder connected last.
    EXPECT_EQ(marked, std::vector<std::string>{f.dataDir});
    EXPECT_TRUE(f.ui.Messages().empty());
}

TEST(DataModule, MissingDatabaseFileIsReportedWithoutVerification) {
    DataModuleFixture f;
    f.MakeCompany();
    int verifications = 0;
    // The comma expression counts the call and returns 1, so any call would be visible in the
    // count.
    f.dm.Hooks.VerifyData = [&](const std::string&, const std::string&, bool, bool) { return ++verifications, 1; };
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));

    // A second folder: the first connection is dropped before the new one is tried.
    const std::string missing = f.tmp.MakeDir("DATA/0002");
    EXPECT_FALSE(Shown(f.ui, f.dm.fnAccDatConnected("", missing, DataMark::Leave)));
    // The earlier connection is gone as well, so after a failed switch nothing is connected.
    EXPECT_FALSE(f.dm.IBDatabaseDAT.Connected());
    // A missing file is reported directly and VerifyData is never asked.
    EXPECT_EQ(verifications, 0);

    ASSERT_EQ(f.ui.Messages().size(), 1u);
    const MessageRequest& m = f.LastMessage();
    EXPECT_EQ(m.kind, MessageKind::Error);
    EXPECT_EQ(m.buttons, Buttons::Ok);
    // The box holds the caller's message, a blank line, the detail header, the error code line,
    // then the driver's text and the explanation after it.
    EXPECT_TRUE(m.text.starts_with(std::string(kDatFailed) + "\r\r[詳細情報]\rIBXエラーコード:335544344\r")) << m.text;
    EXPECT_TRUE(m.text.ends_with("\r（ファイルの入出力エラーが発生しました）")) << m.text;

    const std::string log = f.ReadFile("ErrFbAccess.log");
    EXPECT_EQ(CountLines(log), 2);
    // With no server name the DBName field is ":" followed by the path; Serial, AppVer and DataVer
    // stay empty because nothing set them.
    EXPECT_NE(log.find(",PC01,100010,Serial=,AppVer=,DBName=:" + missing + "/ovacc.fdb,DataVer=\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Error=TDM.fnAccDatConnected [335544344] (-902) （ファイルの入出力エラーが発生しました）,"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(test::kSecretPassword), std::string::npos);
    // After a single error the .txt file matches the .log file line for line.
    EXPECT_EQ(f.ReadFile("ErrFbAccess.txt"), log);
}

// A failed step hands its box back and shows nothing itself; the log lines and the fatal state are
// written where the error arose, before anybody shows the box.
TEST(DataModule, FailuresComeBackLoggedAlready) {
    DataModuleFixture f;
    const std::string missing = f.tmp.MakeDir("DATA/0002");
    // The failure is returned, not shown: the scripted interface stays empty until the caller
    // shows it.
    const AccStatus connected = f.dm.fnAccDatConnected("", missing, DataMark::Leave);
    EXPECT_FALSE(connected.Value);
    EXPECT_TRUE(f.ui.Messages().empty());
    ASSERT_EQ(connected.Messages.size(), 1u);
    const AccMessage& failed = connected.Messages[0];
    EXPECT_EQ(failed.Operation, "TDM.fnAccDatConnected");
    // A file I/O error does not enter the fatal state.
    EXPECT_FALSE(failed.Fatal);
    EXPECT_TRUE(failed.Box.text.starts_with(std::string(kDatFailed) + "\r\r[詳細情報]\rIBXエラーコード:335544344\r"));
    EXPECT_EQ(CountLines(f.ReadFile("ErrFbAccess.log")), 2);

    // The lost connection ends the run at once; what fails after it has nothing to tell.
    const AccMessage lost = f.dm.DbFailure(db::DbError(db::kNetworkError, -902, "net down"), "TDM.X", "msg");
    EXPECT_TRUE(lost.Fatal);
    EXPECT_TRUE(f.ctx.DbFatal);
    EXPECT_TRUE(f.ctx.TerminateRequested);
    // Once the context is fatal, DbFailure marks the next error Fatal and Silent and writes
    // nothing, so the log stays at 4 lines: 2 for the first failure and 2 for the loss.
    const AccMessage after = f.dm.DbFailure(db::DbError(335544344, -902, "io"), "TDM.Y", "msg");
    EXPECT_TRUE(after.Fatal);
    EXPECT_TRUE(after.Silent());
    EXPECT_EQ(CountLines(f.ReadFile("ErrFbAccess.log")), 4);
    EXPECT_TRUE(f.ui.Messages().empty());

    // The caller shows them in the order they arose.
    ShowAccMessages(f.ui, {failed, lost, after});
    // The silent message adds no box, so three messages give two boxes.
    ASSERT_EQ(f.ui.Messages().size(), 2u);
    EXPECT_EQ(f.ui.Messages()[0].text, failed.Box.text);
    EXPECT_EQ(f.ui.Messages()[1].text.rfind("何らかの原因でネットワークが物理的に切断されている", 0), 0u);
}

TEST(DataModule, OtherConnectionFailuresVerifySilently) {
    DataModuleFixture f;
    std::filesystem::create_directories(f.dataDir);
    // A 40000-byte file of 'x' exists but is no database, so the connection fails for a reason
    // other than a missing file.
    std::ofstream(f.dataDir + "/ovacc.fdb") << std::string(40000, 'x');  // not a database
    std::vector<std::pair<bool, bool>> calls;
    f.dm.Hooks.VerifyData = [&](const std::string&, const std::string& folder, bool force, bool silent) {
        EXPECT_EQ(folder, f.dataDir);
        calls.emplace_back(force, silent);
        return 1;
    };
    EXPECT_FALSE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    // Exactly one verification, with force false and silent true.
    EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST(DataModule, SystemDatabaseOpenedOrReported) {
    DataModuleFixture f;
    // Opened: the caller gets the error; connected: reported.
    EXPECT_THROW(f.dm.OpenAccDef(""), db::DbError);
    EXPECT_TRUE(f.ui.Messages().empty());
    EXPECT_FALSE(Shown(f.ui, f.dm.fnAccDefConnected("")));
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_TRUE(f.LastMessage().text.starts_with("システムデータベースの接続処理に失敗しました。\r\r[詳細情報]\r"));

    f.MakeSystem();
    EXPECT_TRUE(Shown(f.ui, f.dm.fnAccDefConnected("")));
    EXPECT_EQ(f.dm.IBDatabaseDEF.DatabaseName, f.ctx.SysDef.SysDir + "/ovaccdef.fdb");
    // A second call while already connected still returns true.
    EXPECT_TRUE(Shown(f.ui, f.dm.fnAccDefConnected("")));  // already connected
}

TEST(DataModule, UpdateConflictUnderNowaitIsReportedAtOnce) {
    DataModuleFixture f;
    const std::string path = f.MakeCompany();
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    PutAccReg(f.dm, "G", "K", "文字", std::string("before"));

    // Another attachment holds an uncommitted update of the same row.
    auto other = test::OpenDatabase(path);
    db::Transaction tr(*other);
    tr.Params.Add("read_committed");
    tr.Params.Add("rec_version");
    // With nowait this attachment's lock on the row is held until tr ends; the test expects
    // PutAccReg to throw while it is held, because a write that waited would block here, since the
    // lock is released only afterwards.
    tr.Params.Add("nowait");
    tr.StartTransaction();
    db::Query q(*other, tr);
    q.SQL.Add("UPDATE ACCREG SET ATEXT=:T WHERE AGROUP='G' AND ACODE='K'");
    q.ParamByName("T").SetString("other");
    // The update stays uncommitted, so the row stays locked for the data module's own transaction.
    q.ExecSQL();

    try {
        PutAccReg(f.dm, "G", "K", "文字", std::string("mine"));
        FAIL() << "no conflict";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.GdsCode(), db::kUpdateConflict);
        EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());  // rolled back by the operation
        Report(f, e, "TDM.PutAccReg", "書き込みに失敗しました。");
    }
    // Releases the other attachment's lock so the final read sees committed data only.
    tr.Rollback();
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_NE(f.LastMessage().text.find("IBXエラーコード:335544336\r"), std::string::npos);
    // Both updates were rolled back, so the first value written remains.
    EXPECT_EQ(std::get<std::string>(GetAccReg(f.dm, "G", "K", "文字", "")), "before");
}

TEST(DataModule, UnknownErrorCodeLogsABlankExplanationAndShowsTheCallersMessage) {
    DataModuleFixture f;
    f.dm.Settings.SerialText = "S-1";
    f.dm.Settings.AppVersionText = "13.0.1";
    f.ctx.SysDef.DataVersionText = "13.0.0";
    f.ctx.SysDef.ServerName = "srv";
    Report(f, db::DbError(123456, -999, "boom"), "TDM.Something", "失敗しました。");

    ASSERT_EQ(f.ui.Messages().size(), 1u);
    // The explanation for an unknown code is a single space, so the box ends in "\r ".
    EXPECT_EQ(f.LastMessage().text, "失敗しました。\r\r[詳細情報]\rIBXエラーコード:123456\rboom\r ");
    const std::string log = f.ReadFile("ErrFbAccess.log");
    // With no database open, DBName is the server name followed by ":" and no path; the Error line
    // puts the blank explanation between the SQL code and the comma, which gives two spaces.
    EXPECT_NE(log.find(",PC01,100010,Serial=S-1,AppVer=13.0.1,DBName=srv:,DataVer=13.0.0\n"
                       "Error=TDM.Something [123456] (-999)  ,boom\n"),
              std::string::npos)
        << log;

    // An empty message is logged only; the text file holds the latest error alone.
    Report(f, db::DbError(335544345, -901, "lock"), "TDM.Other", "");
    EXPECT_EQ(f.ui.Messages().size(), 1u);
    // Two errors give four log lines, because the .log file appends.
    EXPECT_EQ(CountLines(f.ReadFile("ErrFbAccess.log")), 4);
    const std::string txt = f.ReadFile("ErrFbAccess.txt");
    // The .txt file is rewritten each time, so it holds only the last error's two lines.
    EXPECT_EQ(CountLines(txt), 2);
    EXPECT_NE(txt.find("Error=TDM.Other [335544345] (-901)"), std::string::npos);
    // A lock conflict does not enter the fatal state.
    EXPECT_FALSE(f.ctx.DbFatal);
}

TEST(DataModule, NetworkLossEntersTheFatalStateAndSilencesLaterErrors) {
    DataModuleFixture f;
    int terminate = 0;
    f.dm.Hooks.Terminate = [&] { ++terminate; };
    // Network loss ends the run, so the caller's message is replaced by the fixed loss text.
    Report(f, db::DbError(db::kNetworkError, -902, "net down"), "TDM.fnGetAccInfo", "基本情報の取得に失敗しました。\r");

    EXPECT_TRUE(f.ctx.DbFatal);
    EXPECT_TRUE(f.ctx.TerminateRequested);
    EXPECT_EQ(terminate, 1);
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_EQ(f.LastMessage().kind, MessageKind::Error);
    // Loss text, restart text, then the shared-data note that this test expects under the
    // fixture's default run mode.
    EXPECT_EQ(
        f.LastMessage().text,
        std::string(
            "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。") +
            kRestart + "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r");
    const std::string log = f.ReadFile("ErrFbAccess.log");

    // In the fatal state a later error shows nothing and leaves the log unchanged, but it still
    // calls the Terminate hook.
    Report(f, db::DbError(335544344, -902, "io"), "TDM.fnAccDatConnected", "x");
    EXPECT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_EQ(f.ReadFile("ErrFbAccess.log"), log);
    EXPECT_EQ(terminate, 2);
}

// The threads of one run share the fatal state: the first to lose the connection says so, the
// others end silently.
TEST(DataModule, NetworkLossIsToldOncePerRun) {
    DataModuleFixture first, second;
    // After this assignment the second context sees the fatal state the first one enters.
    second.ctx.RunFatal = first.ctx.RunFatal;
    Report(first, db::DbError(db::kNetworkError, -902, "net down"), "TDM.X", "msg");
    Report(second, db::DbError(db::kNetworkError, -902, "net down"), "TDM.Y", "msg");
    EXPECT_EQ(first.ui.Messages().size(), 1u);
    // The second thread's loss shows no box, yet it still sets that context's fatal and terminate
    // flags.
    EXPECT_TRUE(second.ui.Messages().empty());
    EXPECT_TRUE(second.ctx.DbFatal);
    EXPECT_TRUE(second.ctx.TerminateRequested);
}

// Over TCP a dead server arrives as a failed read or write or as a shut-down connection.
TEST(DataModule, ConnectionLossCodesOverTcpAreTheNetworkLoss) {
    // A fresh fixture per code; the second report of each must stay silent, so one box is shown.
    for (const std::int64_t code : {db::kNetworkRead, db::kNetworkWrite, db::kConnectionShutdown}) {
        SCOPED_TRACE(code);
        DataModuleFixture f;
        Report(f, db::DbError(code, -902, "gone"), "TDM.X", "msg");
        Report(f, db::DbError(code, -902, "gone"), "TDM.Y", "msg");
        EXPECT_TRUE(f.ctx.DbFatal);
        EXPECT_TRUE(f.ctx.TerminateRequested);
        ASSERT_EQ(f.ui.Messages().size(), 1u);
        EXPECT_EQ(f.LastMessage().text.rfind("何らかの原因でネットワークが物理的に切断されている", 0), 0u);
    }
}

TEST(DataModule, ConsistencyCheckIsFatalWithItsExplanation) {
    DataModuleFixture f;
    f.ctx.RunMode = RunMode::Client;  // the shared-data note belongs to stand-alone only
    Report(f, db::DbError(db::kConsistencyCheck, -902, "bug"), "TDM.X", "msg");
    EXPECT_TRUE(f.ctx.DbFatal);
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    // A consistency check shows only its explanation and the restart text: no caller message, and
    // no shared-data note in Client mode.
    EXPECT_EQ(f.LastMessage().text, std::string("（isc 内部のソフトウェア一貫性チェック）") + kRestart);
}

TEST(DataModule, ServerFileOperationModeWords) {
    DataModuleFixture f;
    f.ctx.RunMode = RunMode::Client;
    f.ctx.SysDef.ServerName = "localhost";

    // Words outside the six, empty paths and FCOPY without a target never touch the database
    // (there is no server here: any access would show an error). The operations themselves are
    // tested against the server.
    EXPECT_FALSE(Shown(f.ui, f.dm.ServerFileOperation("COPY", "/srv/a", "/srv/b")));
    EXPECT_FALSE(Shown(f.ui, f.dm.ServerFileOperation("FEXIST", "", "")));
    EXPECT_FALSE(Shown(f.ui, f.dm.ServerFileOperation("FCOPY", "/srv/a", "")));
    // 3 is outside the run modes, so DExist returns false without a message.
    EXPECT_FALSE(Shown(f.ui, f.dm.DExist("/srv/data", static_cast<RunMode>(3))));  // no such run mode
    EXPECT_TRUE(f.ui.Messages().empty());
}

TEST(DataModule, ClientModeNeverOpensByTheEmbeddedEngine) {
    DataModuleFixture f;
    f.MakeSystem();
    f.ctx.RunMode = RunMode::Client;
    f.ctx.SysDef.ServerName = "127.0.0.1";
    // The file is there and the embedded engine could open it; in client mode the server on this
    // computer must, and where it does not run (or cannot read the file) that is an error.
    EXPECT_FALSE(Shown(f.ui, f.dm.fnAccDefConnected("")));
    EXPECT_FALSE(f.dm.IBDatabaseDEF.Connected());
    // Client mode marks the connection for the server on this computer even though the file is
    // local.
    EXPECT_TRUE(f.dm.IBDatabaseDEF.LocalServer);
    ASSERT_EQ(f.ui.Messages().size(), 1u);

    f.ctx.RunMode = RunMode::StandAlone;
    EXPECT_TRUE(Shown(f.ui, f.dm.fnAccDefConnected("")));
    // Back in StandAlone the embedded engine opens the same file.
    EXPECT_FALSE(f.dm.IBDatabaseDEF.LocalServer);
}

TEST(DataModule, LogNamesTheServerOnce) {
    DataModuleFixture f;
    f.ctx.RunMode = RunMode::Client;
    f.ctx.SysDef.ServerName = "localhost";
    // The name already carries the server prefix, so the log must not add it again.
    f.dm.IBDatabaseDAT.DatabaseName = "localhost:/srv/DATA/0001/ovacc.fdb";
    Report(f, db::DbError(123456, -999, "boom"), "TDM.Something", "");
    f.ctx.SysDef.ServerName = "127.0.0.1";
    // A bare path gets the current server name in front in the log.
    f.dm.IBDatabaseDAT.DatabaseName = "/srv/DATA/0001/ovacc.fdb";
    Report(f, db::DbError(123456, -999, "boom"), "TDM.Something", "");
    const std::string log = f.ReadFile("ErrFbAccess.log");
    EXPECT_NE(log.find(",DBName=localhost:/srv/DATA/0001/ovacc.fdb,"), std::string::npos) << log;
    EXPECT_NE(log.find(",DBName=127.0.0.1:/srv/DATA/0001/ovacc.fdb,"), std::string::npos) << log;
}

TEST(DataModule, MissingRightForTheInUseCheckIsReportedOnce) {
    DataModuleFixture f;
    f.MakeSystem();
    f.MakeCompany();
    // Neither the owner nor SYSDBA: the database shows it only its own user's attachments.
    f.ctx.SysDef.DbUser = "CLERK";
    EXPECT_FALSE(Shown(f.ui, f.dm.AccDatInConnection(1, "", false, f.dataDir)));
    // The second missing-right failure shows no further box, so the explanation appears once.
    EXPECT_FALSE(Shown(f.ui, f.dm.AccDatInConnection(0, "", false, f.ctx.SysDef.SysDir)));
    ASSERT_EQ(f.ui.Messages().size(), 1u);
    EXPECT_TRUE(f.LastMessage().text.starts_with(
        "データベースの使用情報の取得に失敗しました。\rデータベースユーザーに他のユーザーの接続を見る権限がありません。"))
        << f.LastMessage().text;
}

TEST(DataModule, LocalFileWrappers) {
    using enum RunMode;
    DataModuleFixture f;
    const std::string dir = f.tmp.File("d");
    EXPECT_TRUE(Shown(f.ui, f.dm.MkDir(dir, StandAlone)));
    EXPECT_TRUE(Shown(f.ui, f.dm.DExist(dir, StandAlone)));
    std::ofstream(dir + "/a.txt") << "abc";
    EXPECT_TRUE(Shown(f.ui, f.dm.FileExists(dir + "/a.txt", StandAlone)));
    // FileExists is false for a directory.
    EXPECT_FALSE(Shown(f.ui, f.dm.FileExists(dir, StandAlone)));
    EXPECT_TRUE(Shown(f.ui, f.dm.FCopy(dir + "/a.txt", dir + "/b.txt", StandAlone)));
    EXPECT_TRUE(Shown(f.ui, f.dm.FMove(dir + "/b.txt", dir + "/c.txt", StandAlone)));
    EXPECT_FALSE(Shown(f.ui, f.dm.FileExists(dir + "/b.txt", StandAlone)));
    // RmDir fails while the directory still holds a file.
    EXPECT_FALSE(Shown(f.ui, f.dm.RmDir(dir, StandAlone)));  // not empty
    EXPECT_TRUE(Shown(f.ui, f.dm.FDel(dir + "/a.txt", StandAlone)));
    EXPECT_TRUE(Shown(f.ui, f.dm.FDel(dir + "/c.txt", StandAlone)));
    EXPECT_TRUE(Shown(f.ui, f.dm.RmDir(dir, StandAlone)));
    EXPECT_FALSE(Shown(f.ui, f.dm.DExist(dir, StandAlone)));
    // An unknown run mode makes the wrapper return false.
    EXPECT_FALSE(Shown(f.ui, f.dm.MkDir(dir, static_cast<RunMode>(7))));
    // In StandAlone the name comes back unchanged.
    EXPECT_EQ(Shown(f.ui, f.dm.ServerLongToShortFileName("/a b/c", RunMode::StandAlone)), "/a b/c");
}

TEST(DataModule, ReleaseRunsItsStepsThenDisconnects) {
    DataModuleFixture f;
    f.MakeCompany();
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    std::vector<std::string> steps;
    // The hook runs while the database is still connected; its exception must not stop the
    // release.
    f.dm.Hooks.ReleaseData = [&](const std::string& folder, bool unmark, bool updateList) -> bool {
        EXPECT_TRUE(f.dm.IBDatabaseDAT.Connected());
        steps.push_back(folder + (unmark ? " unmark" : "") + (updateList ? " list" : ""));
        throw std::runtime_error("list row missing");
    };
    EXPECT_TRUE(Shown(f.ui, f.dm.AccDatRelease("", DataUnmark::Clear, DataListUpdate::Update)));
    EXPECT_EQ(steps, std::vector<std::string>{f.dataDir + " unmark list"});
    EXPECT_FALSE(f.dm.IBDatabaseDAT.Connected());
    // The release disconnects and clears the connection parameters even though the hook threw.
    EXPECT_TRUE(f.dm.IBDatabaseDAT.Params.Empty());

    steps.clear();
    // With Keep and Skip the hook is not called at all.
    EXPECT_TRUE(Shown(f.ui, f.dm.AccDatRelease(f.dataDir, DataUnmark::Keep, DataListUpdate::Skip)));
    EXPECT_TRUE(steps.empty());
}

TEST(DataModule, DatabaseInUseSeesOnlyOtherConnections) {
    DataModuleFixture f;
    f.MakeCompany();
    // The owner of the database sees every attachment of it.
    EXPECT_FALSE(Shown(f.ui, f.dm.AccDatInConnection(1, "", false, "  ")));
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    // Without keeping it, our own connection is dropped for the question and comes back after.
    EXPECT_FALSE(Shown(f.ui, f.dm.AccDatInConnection(1, "", false, f.dataDir)));
    // The connection dropped for the question is restored afterwards.
    EXPECT_TRUE(f.dm.IBDatabaseDAT.Connected());
    EXPECT_TRUE(f.ui.Messages().empty()) << f.LastMessage().text;

    // Kept, it counts.
    EXPECT_TRUE(Shown(f.ui, f.dm.AccDatInConnection(1, "", true, f.dataDir)));
}

TEST(DataModule, DropDatabaseRemovesTheFile) {
    DataModuleFixture f;
    const std::string path = f.MakeCompany();
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    EXPECT_TRUE(Shown(f.ui, f.dm.AccDatDropDatabase("", f.dataDir)));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Dropping again fails because the file is gone, and exactly one box reports it.
    EXPECT_FALSE(Shown(f.ui, f.dm.AccDatDropDatabase("", f.dataDir)));
    ASSERT_EQ(f.ui.Messages().size(), 1u);
}

TEST(DataModule, FileManagerDatabaseOnlyWhenItsFileExists) {
    DataModuleFixture f;
    EXPECT_FALSE(Shown(f.ui, f.dm.fnFileManConnected("")));
    // A missing file-manager database gives false without a box.
    EXPECT_TRUE(f.ui.Messages().empty());
    // Any database under that name in SysDir is enough; the company schema is used here.
    test::MakeCompanyDatabase(f.ctx.SysDef.SysDir, false, "ovfileman.fdb");
    EXPECT_TRUE(Shown(f.ui, f.dm.fnFileManConnected("")));
    EXPECT_EQ(f.dm.IBFileMan.DatabaseName, f.ctx.SysDef.SysDir + "/ovfileman.fdb");
}

}  // namespace
}  // namespace rendo
