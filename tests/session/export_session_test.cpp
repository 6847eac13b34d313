// The export session on real demo databases, without Qt: every road out ends with the data free
// and no logon record.

#include "session/export_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "acc/records/data_password.h"
#include "acc/road/data_opening.h"
#include "acc/road/logon.h"
#include "acc/store/data_module.h"
#include "db/database.h"
#include "demo_builder.h"
#include "export/data_export_error.h"
#include "export/depreciation_export.h"
#include "platform/ini_file.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

// The local settings file, except that storing the connection kind can be made to fail.
class SettingsStore : public LogonSettingsStore {
public:
    explicit SettingsStore(EnvContext& ctx) : inner_(ctx) {}
    void ReadSettings(RunMode runMode) override { inner_.ReadSettings(runMode); }
    void StoreConnectKind(int kind) override {
        if (failStore) throw std::runtime_error("settings file not writable");
        inner_.StoreConnectKind(kind);
    }
    bool failStore = false;

private:
    LocalSettingsLogonStore inner_;
};

class ExportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo = demo::BuildDemoEnvironment(tmp.File("demo" + std::to_string(round)), "Session-Pass-1");
        for (const auto& [name, value] : demo.Variables) setenv(name.c_str(), value.c_str(), 1);
        // The context was made before the demo's program folder was named: read its settings now.
        ctx->Tool = ReadToolSettings();
    }
    void TearDown() override {
        session.reset();
        for (const auto& [name, value] : demo.Variables) unsetenv(name.c_str());
    }

    // Start-up and logon as both faces run them.
    void StartAndLogOn(const std::function<void(SettingsStore&)>& arrange = {}) {
        SessionOptions options;
        options.Settle = std::chrono::milliseconds(0);
        options.Stop = &stop;
        session.reset();
        exporter.reset();
        session = std::make_unique<ExportSession>(*ctx, options);
        ASSERT_EQ(session->ReadAppInfo(), AppInfoResult::Read);
        exporter = session->CreateExporter(demo.ProgramDir + "/rendo-wizard", 0, "");
        ASSERT_TRUE(session->InstalledVersionAccepted());
        ASSERT_FALSE(session->InitApplication().has_value());
        SettingsStore settings(*ctx);
        if (arrange) arrange(settings);
        const LogonResult logon =
            LogonAttempt(*session->DataModule(), settings, RunMode::StandAlone, "10", demo.Password);
        ShowAccMessages(ctx->Ui, logon.Messages);
        if (!logon.Success()) return;
        session->SetLoggedOn(logon.Operator);
        ASSERT_TRUE(session->LoadOperatorSettings());
    }
    // The chooser offers these folders one after another, then gives up.
    void Offer(std::vector<std::string> folders) {
        offers = std::move(folders);
        chooser = [this]() -> std::optional<ChosenData> {
            if (offers.empty()) return std::nullopt;
            ChosenData chosen{offers.front(), {}};
            offers.erase(offers.begin());
            return chosen;
        };
    }
    // The data page's road: the data held is given up, the chooser opens, the choice is selected.
    static bool Choose(ExportSession& s, const ExportSession::Chooser& choose) {
        s.GiveUpForChoice();
        return s.SelectData(choose().value_or(ChosenData{}), choose);
    }
    bool Choose() { return Choose(*session, chooser); }
    void EndSession() {
        session->End();
        session->ForgetExporter();
        exporter.reset();
    }

    // The output file of this round, in a folder of its own.
    std::string Out() {
        const std::string dir = tmp.File("out" + std::to_string(round));
        fs::create_directories(dir);
        return dir + "/out.xml";
    }
    std::string Folder(int data) const { return demo.Data.at(static_cast<std::size_t>(data - 1)).Folder; }
    std::int64_t DataState(int data) const {
        return IniFile(Folder(data) + "/ovacc.ini").ReadInteger("DATASTS", "STATUS", -1);
    }
    std::int64_t LogonRows() {
        return test::QueryInt64(demo.SysDir + "/ovaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST");
    }
    void ExecDat(int data, const std::string& sql) {
        auto db = test::OpenDatabase(Folder(data) + "/ovacc.fdb");
        test::Exec(*db, sql);
    }
    void ExpectAllFreeAndNoLogon(const std::string& label) {
        EXPECT_EQ(LogonRows(), 0) << label;
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(DataState(d), 1) << label << " data " << d;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : ui.Messages()) texts.push_back(m.text);
        return texts;
    }

    test::TempDir tmp;
    demo::DemoEnvironment demo;
    ScriptedUserInterface ui;
    std::unique_ptr<AppContext> ctx = std::make_unique<AppContext>(ui);
    int round = 0;
    volatile std::sig_atomic_t stop = 0;
    std::unique_ptr<ExportSession> session;
    std::unique_ptr<THojinZeiGenkaDataExport> exporter;
    std::vector<std::string> offers;
    ExportSession::Chooser chooser;
};

TEST_F(ExportSessionTest, EveryRoadOutEndsWithTheDataFreeAndNoLogonRecord) {
    const std::string kKindRefused = "このデータは連動できないデータ区分（";
    const std::string kOldData = "このプログラムで処理できるデータバージョンに達していません。";
    const auto oldData = [this] { ExecDat(1, "UPDATE ACCVERSION SET MAJOR=12 WHERE REC=1"); };
    const auto newData = [this] { ExecDat(1, "UPDATE ACCVERSION SET MAJOR=13 WHERE REC=1"); };
    std::string target;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        std::vector<int> offered;
        std::vector<int> answers;  // to the "choose another?" questions
        bool selected;
        ExportOutcome outcome;  // when selected
        std::string firstMessage;
    };
    const Case cases[] = {
        {"made", {}, {}, {1}, {}, true, ExportOutcome::Made, ""},
        {"medical corporation made", {}, {}, {2}, {}, true, ExportOutcome::Made, ""},
        {"no assets: information", {}, {}, {3}, {}, true, ExportOutcome::Information,
         "対象の減価償却資産が登録されていません。"},
        {"output folder missing: failed", [&] { target = tmp.File("no/such/x.xml"); }, {}, {1}, {}, true,
         ExportOutcome::Failed, ""},
        {"individual data refused", [this] { ExecDat(2, "UPDATE ACCDEF1 SET DATATYPE=2 WHERE REC=1"); },
         [this] { ExecDat(2, "UPDATE ACCDEF1 SET DATATYPE=3 WHERE REC=1"); }, {2}, {ModalResult::Cancel}, false,
         ExportOutcome::Failed, kKindRefused},
        {"old data refused", oldData, newData, {1}, {ModalResult::Cancel}, false, ExportOutcome::Failed, kOldData},
        {"old data, another chosen", oldData, newData, {1, 2}, {ModalResult::Ok}, true, ExportOutcome::Made, kOldData},
        {"unreadable data password refused",
         [this] {
             // Reading the company information left the value (empty) in place.
             ExecDat(1, "UPDATE OR INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES('基本設定','データパスワードV2',"
                        "'文字','" + ScrambleText("secret", "another-key") + "') MATCHING (AGROUP,ACODE)");
         },
         [this] { ExecDat(1, "UPDATE ACCREG SET ATEXT='' WHERE AGROUP='基本設定' AND ACODE='データパスワードV2'"); }, {1},
         {ModalResult::Cancel}, false, ExportOutcome::Failed, kDataPasswordUnreadableText},
        {"chooser cancelled", {}, {}, {}, {}, false, ExportOutcome::Failed, ""},
        // Refused after it was connected with the mark: the mark goes with it.
        {"cloud-shared data refused",
         [this] { ExecDat(2, "UPDATE ACCDEF1 SET CLOUD_LINE=1"); },
         [this] { ExecDat(2, "UPDATE ACCDEF1 SET CLOUD_LINE=0"); },
         {2},
         {},
         false,
         ExportOutcome::Failed,
         "クラウド共有データの受信はこのプログラムでは行えません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        ui = ScriptedUserInterface();
        const std::string out = Out();
        StartAndLogOn();
        ASSERT_TRUE(session->LoggedOn());
        target = out;
        if (c.arrange) c.arrange();
        std::vector<std::string> folders;
        for (int d : c.offered) folders.push_back(Folder(d));
        Offer(folders);
        for (int a : c.answers) ui.QueueAnswer(a);

        ASSERT_EQ(Choose(), c.selected);
        if (c.selected) {
            EXPECT_EQ(DataState(c.offered.back()), 2);  // in use while chosen
            EXPECT_EQ(session->Export(session->JobFor(target)), c.outcome);
            EXPECT_EQ(fs::exists(out), c.outcome == ExportOutcome::Made);
        } else {
            session->GiveUpData();
        }
        if (!c.firstMessage.empty()) {
            ASSERT_FALSE(ui.Messages().empty());
            EXPECT_EQ(ui.Messages()[0].text.rfind(c.firstMessage, 0), 0u) << ui.Messages()[0].text;
        }
        EndSession();
        if (c.undo) c.undo();
        ExpectAllFreeAndNoLogon(c.name);
        // No partial file is left beside the target.
        for (const auto& e : fs::directory_iterator(fs::path(out).parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
    }
}

// A face that cannot choose again reports the problem as an error, without the question.
TEST_F(ExportSessionTest, WithoutChoosingAgainProblemsAreErrors) {
    StartAndLogOn();
    session = nullptr;
    SessionOptions options;
    options.ChooseAgain = false;
    options.Settle = std::chrono::milliseconds(0);
    ExportSession quiet(*ctx, options);
    ASSERT_EQ(quiet.ReadAppInfo(), AppInfoResult::Read);
    auto own = quiet.CreateExporter(demo.ProgramDir + "/rendo-export", 0, "");
    ASSERT_FALSE(quiet.InitApplication().has_value());
    SettingsStore settings(*ctx);
    const LogonResult logon = LogonAttempt(*quiet.DataModule(), settings, RunMode::StandAlone, "10", demo.Password);
    ASSERT_TRUE(logon.Success());
    const TLoggedOnOperator op = logon.Operator;
    quiet.SetLoggedOn(op);
    ASSERT_TRUE(quiet.LoadOperatorSettings());
    ExecDat(1, "UPDATE ACCVERSION SET MAJOR=12 WHERE REC=1");
    ui = ScriptedUserInterface();
    Offer({Folder(1)});
    EXPECT_FALSE(Choose(quiet, chooser));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.Messages()[0].text,
              "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" + own->RequiredVersion +
                  "以降のデータを選択して下さい。");
    quiet.End();
    quiet.ForgetExporter();
    ExpectAllFreeAndNoLogon("quiet");
}

// A stop request during the export leaves no file, whole or partial.
TEST_F(ExportSessionTest, StopDuringTheExportLeavesNoFile) {
    StartAndLogOn();
    Offer({Folder(1)});
    ASSERT_TRUE(Choose());
    stop = 1;
    EXPECT_EQ(session->Export(session->JobFor(tmp.File("stopped.xml"))), ExportOutcome::Interrupted);
    EXPECT_FALSE(fs::exists(tmp.File("stopped.xml")));
    EndSession();
    ExpectAllFreeAndNoLogon("stopped");
}

// The summary's pass makes the file that Finish puts in place, so the data is read once and the
// file holds what the data held when the totals were shown; a changed job, a cancel or a release
// leave nothing of it behind.
TEST_F(ExportSessionTest, SummaryPassIsTheFileFinishPutsInPlace) {
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto entries = [](const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    StartAndLogOn();
    Offer({Folder(1)});
    ASSERT_TRUE(Choose());
    const std::string reference = tmp.File("reference.xml");
    ASSERT_EQ(session->Export(session->JobFor(reference)), ExportOutcome::Made);
    const std::string out = Out();
    const std::string dir = fs::path(out).parent_path().string();
    const ExportJob job = session->JobFor(out);
    // Left by a wizard killed on its summary page.
    std::ofstream(dir + "/.out.xml.part-4194303.abcdef") << "<REPORT>";

    session->Prepare(job);
    EXPECT_TRUE(session->Prepared());
    EXPECT_FALSE(exporter->Summary.Forms().empty());
    EXPECT_FALSE(fs::exists(out)) << "the target waits for Finish";
    ASSERT_EQ(entries(dir).size(), 1u) << "the file waits beside the target";
    EXPECT_TRUE(ui.ProgressCancellable());
    // Changed behind the held data: neither the summary shown again nor Finish reads it again.
    ExecDat(1, "UPDATE KS_SISAN SET MEISYOU = 'CHANGED'");
    session->Prepare(job);
    ASSERT_EQ(session->Export(job), ExportOutcome::Made);
    EXPECT_EQ(read(out), read(reference));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.xml"});

    // A target changed after the summary: the kept file goes and the data is read again.
    session->Prepare(job);
    const int repaints = ui.ProcessMessagesCalls();
    ASSERT_EQ(session->Export(session->JobFor(dir + "/other.xml")), ExportOutcome::Made);
    EXPECT_GT(ui.ProcessMessagesCalls(), repaints) << "the display catches up while the file is written";
    EXPECT_NE(read(dir + "/other.xml").find("CHANGED"), std::string::npos);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"other.xml", "out.xml"}));

    // Cancelled: nothing kept, nothing left; Finish then makes the file itself.
    ui.SetProgressCancelled(true);
    EXPECT_THROW(session->Prepare(job), EExportStopped);
    ui.SetProgressCancelled(false);
    EXPECT_FALSE(session->Prepared());
    EXPECT_TRUE(exporter->Summary.Forms().empty());
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"other.xml", "out.xml"}));

    // Released without Finish: the kept file goes with the data.
    fs::remove(out);
    session->Prepare(job);
    EndSession();
    EXPECT_EQ(entries(dir), std::vector<std::string>{"other.xml"});
    ExpectAllFreeAndNoLogon("prepared");
}

// After a fatal database error nothing more is asked and the chosen data is not kept.
TEST_F(ExportSessionTest, FatalErrorEndsTheChoiceWithoutQuestions) {
    StartAndLogOn();
    ExecDat(1, "UPDATE ACCVERSION SET MAJOR=12 WHERE REC=1");
    chooser = [this]() -> std::optional<ChosenData> {
        // As the data module does on a lost connection.
        ctx->DbFatal = ctx->TerminateRequested = true;
        return ChosenData{Folder(1), {}};
    };
    ui.QueueAnswer(ModalResult::Ok);  // would choose again forever
    EXPECT_FALSE(Choose());
    EXPECT_TRUE(session->Terminating());
    for (const auto& m : ui.Messages()) EXPECT_NE(m.kind, MessageKind::Confirmation) << m.text;
    ctx->DbFatal = ctx->TerminateRequested = false;
    EndSession();
    ExpectAllFreeAndNoLogon("fatal");
}

// Marking and unmarking that cannot read or write the information file are not taken for success,
// and say which of the two failed and why.
TEST_F(ExportSessionTest, InformationFileThatCannotBeReadOrWritten) {
    StartAndLogOn();
    TDM& dm = *session->DataModule();
    const std::string info = Folder(1) + "/ovacc.ini";
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* markFailed;
        const char* reason;
    } cases[] = {
        // Nothing can be read from a folder, nor renamed over it.
        {"a folder", [&] { fs::create_directory(info); },
         "データの情報ファイルを読み込めませんでした。\rデータを使用中にできません。", "通常のファイルではありません"},
        // Reads as an empty file, but a dangling link is never followed to make one elsewhere.
        {"a dangling link", [&] { fs::create_symlink(tmp.File("gone/ovacc.ini"), info); },
         "データの使用状態を書き込めませんでした。\rデータを使用中にできません。", "壊れたシンボリックリンク"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(info, info + ".saved");
        c.spoil();
        ui = ScriptedUserInterface();
        EXPECT_FALSE(Shown(ui, dm.fnAccDatConnected("", Folder(1), DataMark::InUse)));
        EXPECT_FALSE(dm.IBDatabaseDAT.Connected());
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages()[0].text.rfind(c.markFailed, 0), 0u) << ui.Messages()[0].text;
        EXPECT_NE(ui.Messages()[0].text.find(c.reason), std::string::npos) << ui.Messages()[0].text;
        fs::remove(info);
        fs::rename(info + ".saved", info);

        ui = ScriptedUserInterface();
        ASSERT_TRUE(Shown(ui, dm.fnAccDatConnected("", Folder(1), DataMark::InUse)));
        EXPECT_EQ(DataState(1), 2);
        fs::rename(info, info + ".saved");
        c.spoil();
        EXPECT_FALSE(Shown(ui, dm.AccDatRelease(Folder(1), DataUnmark::Clear, DataListUpdate::Skip)));
        ASSERT_EQ(ui.Messages().size(), 1u);
        const std::string& told = ui.Messages()[0].text;
        EXPECT_EQ(told.rfind(std::string(kReleaseFailedText) + "\r" + Folder(1) + "\r", 0), 0u) << told;
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        fs::remove(info);
        fs::rename(info + ".saved", info);
        EXPECT_EQ(DataState(1), 2);  // still marked, as reported
        ASSERT_TRUE(Shown(ui, dm.fnAccDatConnected("", Folder(1), DataMark::Leave)));
        EXPECT_TRUE(Shown(ui, dm.AccDatRelease(Folder(1), DataUnmark::Clear, DataListUpdate::Skip)));
    }
    EndSession();
    ExpectAllFreeAndNoLogon("information file");
}

// The logon record made by the logon procedure goes again when a later step of the logon fails.
TEST_F(ExportSessionTest, LogonThatFailsAfterItsRecordTakesTheRecordBack) {
    StartAndLogOn([](SettingsStore& s) { s.failStore = true; });
    EXPECT_FALSE(session->LoggedOn());
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_FALSE(ui.Messages().empty());
    EndSession();
}

// The chooser closed without a choice: the data selected before is taken again, with its facts;
// a choice refused goes back to it as well.
TEST_F(ExportSessionTest, NoChoiceGoesBackToTheDataSelectedBefore) {
    StartAndLogOn();
    Offer({Folder(1)});
    ASSERT_TRUE(Choose());
    EXPECT_EQ(session->Facts().Name, "連動商事株式会社");
    Offer({});
    ASSERT_TRUE(Choose());
    EXPECT_EQ(session->Chosen().DataPath, Folder(1));
    EXPECT_EQ(DataState(1), 2);
    const ExportJob job = session->JobFor("x.xml");
    EXPECT_EQ(job.Facts, session->Facts());
    EXPECT_EQ(job.DataFolder, Folder(1));

    // Data 2 refused after its connection, then no other chosen: data 1 again, data 2 free.
    ExecDat(2, "UPDATE ACCDEF1 SET CLOUD_LINE=1");
    Offer({Folder(2)});
    ASSERT_TRUE(Choose());
    ExecDat(2, "UPDATE ACCDEF1 SET CLOUD_LINE=0");
    EXPECT_EQ(session->Chosen().DataPath, Folder(1));
    EXPECT_EQ(session->Facts().Name, "連動商事株式会社");
    EXPECT_EQ(DataState(1), 2);
    EXPECT_EQ(DataState(2), 1);
    EndSession();
    ExpectAllFreeAndNoLogon("back");
}

// The company database cannot be reached at the end: the in-use state is cleared all the same.
TEST_F(ExportSessionTest, ReleaseWithoutTheCompanyDatabaseClearsTheState) {
    StartAndLogOn();
    Offer({Folder(1)});
    ASSERT_TRUE(Choose());
    EXPECT_EQ(DataState(1), 2);
    session->DataModule()->IBDatabaseDAT.Close();
    fs::rename(Folder(1) + "/ovacc.fdb", Folder(1) + "/ovacc.fdb.away");
    EndSession();
    ExpectAllFreeAndNoLogon("unreachable");
}

}  // namespace
}  // namespace rendo
