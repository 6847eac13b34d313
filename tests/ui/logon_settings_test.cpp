// The logon and data-server settings dialogs over a real demo environment (system database,
// local settings file, company data), and the wizard program run with the real backend.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "acc/store/data_module.h"
#include "db/database.h"
#include "demo_builder.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "export_command.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/scripted_user_interface.h"
#include "qt_test_app.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"
#include "ui/app_ini_create_box.h"
#include "ui/computer_list.h"
#include "ui/data_sentaku_box.h"
#include "ui/logon_box.h"
#include "ui/production_backend.h"
#include "ui/program_platform.h"
#include "ui/wizard_form.h"
#include "ui/wizard_program.h"
#include "ui/x_wizard.h"
#include "wizard_fakes.h"

namespace rendo::ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBadCode = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";

// Reads a whole file as raw bytes, used to compare settings files before and after a dialog and
// the two export outputs byte for byte. A file that cannot be opened gives an empty string, since
// the stream simply yields no characters.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that builds a fresh demo environment inside a temporary folder for each test and exports
// its variables into the process environment, so the program code finds the demo folders. It then
// loads the app info and environment into ctx. The ScriptedUserInterface records every message the
// code under test shows, so tests assert on its message list.
class DemoSession : public ::testing::Test {
protected:
    // The order matters: the Qt application must exist before any widget, and the variables must
    // be set before ReadAppInfo and InitEnvironment read the folders they name. The caption is set
    // last, after InitEnvironment has filled SysDef.
    void SetUp() override {
        test::TestApp();
        // The dialog takes at most 16 characters of password.
        const demo::ReferenceDatabases references{test::ReferenceSystemDatabase(), test::ReferenceCompanyDatabase()};
        // The demo password is exactly 16 characters, the password box's maxLength, so typing it
        // in full is not cut short.
        demo = demo::BuildDemoEnvironment(tmp.File("demo"), "Demo-Pass-16char", nullptr, &references);
        // Overwrite flag 1 replaces any value an earlier test left behind. TearDown unsets the
        // same names so later tests do not see this demo's folders.
        for (const auto& [name, value] : demo.Variables) setenv(name.c_str(), value.c_str(), 1);
        // An ASSERT here ends SetUp on a failed read, so the test body does not run on an empty
        // AppInfo.
        ASSERT_EQ(ReadAppInfo(ProgramFolder(), ctx.AppInfo), AppInfoResult::Read);
        CopyAppInfo(ctx.AppInfo, false, ctx.Prd);
        InitEnvironment(ctx);
        // The logon dialog's first label is built from this caption, as ControlsAsTheUserSeesThem
        // checks.
        ctx.SysDef.AppCaption = "匠星連動コンポーネント";
    }
    void TearDown() override {
        for (const auto& [name, value] : demo.Variables) unsetenv(name.c_str());
    }

    // Opens the settings file afresh on every call, so it sees what the dialogs have just written.
    // "<missing>" marks an absent key, which keeps it apart from a stored empty string.
    std::string Ini(const char* section, const char* key) const {
        return IniFile(ctx.SysDef.IniFile).ReadString(section, key, "<missing>");
    }
    // The in-use state of the first demo data (1 free).
    std::int64_t DataState() const {
        // -1 means the file or key is absent. Tests expect 1 once the wizard has ended, meaning
        // the data is free again.
        return IniFile(demo.Data.at(0).Folder + "/ovacc.ini").ReadInteger("DATASTS", "STATUS", -1);
    }
    // Queries the system database file directly, so the count does not go through the data
    // module's own connection. The successful logons in these tests expect exactly one row.
    std::int64_t LogonRows() {
        return test::QueryInt64(demo.SysDir + "/ovaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST");
    }

    // Declaration order sets construction order. tmp comes first so the demo can be built inside
    // it, and ui comes before ctx, which is constructed from ui.
    test::TempDir tmp;
    demo::DemoEnvironment demo;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
};

// Adds a data module built on ctx and published as ctx.DM, for tests that construct the logon
// dialog directly.
class LogonDialog : public DemoSession {
protected:
    void SetUp() override {
        DemoSession::SetUp();
        dm = std::make_unique<TDM>(ctx);
        ctx.DM = dm.get();
    }
    void TearDown() override {
        // The system database is closed while the module still exists. ctx.DM is cleared before
        // the module is freed so nothing reaches a dangling pointer, and only then does the base
        // class unset the variables.
        if (dm) dm->IBDatabaseDEF.Close();
        ctx.DM = nullptr;
        dm.reset();
        DemoSession::TearDown();
    }
    std::unique_ptr<TDM> dm;
};

TEST_F(LogonDialog, ControlsAsTheUserSeesThem) {
    TLogonBox box(ctx, *dm, nullptr);
    EXPECT_TRUE(box.Ready);
    EXPECT_EQ(box.Label1->text(), "匠星連動コンポーネント を利用するには、");
    EXPECT_EQ(box.Label2->text(), "オペレータコードとパスワードを入力して下さい。");
    EXPECT_EQ(box.txtOpCode->maxLength(), 9);
    EXPECT_EQ(box.txtPassword->maxLength(), 16);
    EXPECT_EQ(box.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(box.txtGroupID->isVisibleTo(&box));
    EXPECT_FALSE(box.btnUpPassword->isVisibleTo(&box));
    // The code box filters keys. "1a2-3" keeps only its digits, "123", and the next ten digits
    // stop at the 9-character limit, so the text becomes "123456789".
    QTest::keyClicks(box.txtOpCode, "1a2-3");
    EXPECT_EQ(box.txtOpCode->text(), "123");  // digits only
    QTest::keyClicks(box.txtOpCode, "4567890123");
    EXPECT_EQ(box.txtOpCode->text(), "123456789");

    // The stored connection kind preselects the mode; the settings button follows it.
    EXPECT_TRUE(box.btnSA->isChecked());
    // Clicking client both enables the server settings button and switches ctx.RunMode at once,
    // not only when OK is pressed.
    EXPECT_FALSE(box.btnServerSettei->isEnabled());
    EXPECT_EQ(ctx.RunMode, RunMode::StandAlone);
    box.btnCS->click();
    EXPECT_TRUE(box.btnServerSettei->isEnabled());
    EXPECT_EQ(ctx.RunMode, RunMode::Client);

    struct Case {
        const char* stored;
        bool client;
    } const cases[] = {{"1", true}, {"2", true}, {"abc", false}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        IniFile ini(ctx.SysDef.IniFile);
        ini.WriteString("APPLICATION", "CONNECT", c.stored);
        // UpdateFile puts the change on disk. Without it, the new dialog's own IniFile would still
        // read the old value.
        ini.UpdateFile();
        TLogonBox again(ctx, *dm, nullptr);
        EXPECT_EQ(again.btnCS->isChecked(), c.client);
        EXPECT_EQ(again.btnServerSettei->isEnabled(), c.client);
        EXPECT_EQ(ctx.RunMode, c.client ? RunMode::Client : RunMode::StandAlone);
    }
}

TEST_F(LogonDialog, RefusalsKeepTheDialogOpen) {
    struct Case {
        const char* name;
        const char* code;
        std::string password;
        bool client;
        std::string message;
        bool codeFocused;
    } const cases[] = {
        {"code 9 never reaches the database", "9", demo.Password, false, kBadCode, true},
        {"empty code", "", demo.Password, false, kBadCode, true},
        {"wrong password", "10", "Wrong-Pass-123", false, kBadCode, true},
        {"empty password", "10", "", false, kBadCode, true},
        {"unknown operator", "99", demo.Password, false, kBadCode, true},
        {"client without a server", "10", demo.Password, true,
         "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up across cases in the shared ui. Counting them first lets each case
        // assert exactly one new message.
        const std::size_t before = ui.Messages().size();
        TLogonBox box(ctx, *dm, nullptr);
        box.show();
        // Keyboard shortcuts such as F12 and Enter reach the dialog only once it is the active
        // window, so the case stops if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        (c.client ? box.btnCS : box.btnSA)->click();
        box.txtOpCode->setText(c.code);
        box.txtPassword->setText(QString::fromStdString(c.password));
        // Every road to the attempt: the button, F12, Enter in the password.
        if (std::string_view(c.code) == "9") {
            // F12 is the path taken for code 9, the one case also checked to leave the system
            // database unconnected.
            QTest::keyClick(&box, Qt::Key_F12);
        } else if (c.password == "Wrong-Pass-123") {
            box.txtPassword->setFocus();
            QTest::keyClick(box.txtPassword, Qt::Key_Return);
        } else {
            box.OKBtn->setFocus();
            box.OKBtn->click();
        }
        ASSERT_EQ(ui.Messages().size(), before + 1);
        EXPECT_EQ(ui.Messages().back().kind, MessageKind::Error);
        EXPECT_EQ(ui.Messages().back().text, c.message);
        EXPECT_TRUE(box.isVisible());
        // Result 0 means not accepted: the refused attempt neither closes nor accepts the dialog.
        EXPECT_EQ(box.result(), 0);
        // Focus returns to the code box after wrong credentials, but not after the missing-server
        // refusal.
        EXPECT_EQ(box.txtOpCode->hasFocus(), c.codeFocused);
        // Operator code 0 shows the failed attempt set no operator in the session.
        EXPECT_EQ(ctx.Session.Operator.Code, 0);
        // Code 9 must be refused before any connection to the system database is opened.
        if (std::string_view(c.code) == "9") {
            EXPECT_FALSE(dm->IBDatabaseDEF.Connected());
        }
    }
    // The typed passwords went nowhere: no message, no log line.
    for (const auto& m : ui.Messages()) EXPECT_EQ(m.text.find("Wrong-Pass-123"), std::string::npos);
    // Searches every file under the demo root except .fdb database files, such as settings and
    // logs, for the wrong password typed above.
    for (const auto& entry : fs::recursive_directory_iterator(demo.Root)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".fdb") continue;
        EXPECT_EQ(ReadAll(entry.path()).find("Wrong-Pass-123"), std::string::npos) << entry.path();
    }
    // CONNECT is still "0" even after cases that clicked client mode, because the mode is stored
    // only by a successful logon.
    EXPECT_EQ(Ini("APPLICATION", "CONNECT"), "0");  // nothing stored without a logon
}

// Real keystrokes and a single Enter must accept the dialog with no message, connect the system
// database and add exactly one logon row.
TEST_F(LogonDialog, SuccessSetsTheOperatorAndStoresTheMode) {
    TLogonBox box(ctx, *dm, nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClicks(box.txtOpCode, "10");
    box.txtPassword->setFocus();
    QTest::keyClicks(box.txtPassword, QString::fromStdString(demo.Password));
    QTest::keyClick(box.txtPassword, Qt::Key_Return);  // one Enter logs on
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(ui.Messages().empty());
    // The typed code 10 comes back in the session as 10000 * 10000 + 10 = 100000010.
    EXPECT_EQ(ctx.Session.Operator.Code, 10000 * 10000 + 10);
    EXPECT_FALSE(ctx.Session.Operator.Name.empty());
    EXPECT_TRUE(dm->IBDatabaseDEF.Connected());
    // Stand-alone was preselected and kept, so the stored kind stays "0".
    EXPECT_EQ(Ini("APPLICATION", "CONNECT"), "0");
    EXPECT_EQ(LogonRows(), 1);
}

// The real program: cancelling the logon ends the run and tells the caller it failed.
TEST_F(DemoSession, LogonCancelledEndsTheRunWithFailure) {
    // Records each line the program posts back to it, and is built with the same 123 that begins
    // the program argument.
    test::CallerWindowStandIn caller(demo.RuntimeDir, 123);
    ProductionBackend backend(ctx);
    LocalProgramPlatform platform(demo.RuntimeDir);
    bool sawLogon = false;
    QTimer poll;
    // RunWizardProgram blocks in its own event loop, and the timer fires inside that loop. On the
    // first tick that finds the logon dialog modal, it stops itself and clicks Cancel, so it acts
    // only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TLogonBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            sawLogon = true;
            box->CancelBtn->click();
        }
    });
    poll.start(10);
    // The argument is 123, then 1024 and 7, both echoed in the POST line, then the output path.
    // That file must not exist after a cancelled logon.
    const ProgramRun run = RunWizardProgram(ctx, backend, platform, {"123,1024,7," + QString::fromStdString(tmp.File("x.xml"))},
                                            QString::fromStdString(demo.ProgramDir + "/rendo-wizard"));
    EXPECT_TRUE(run.loopRan);
    EXPECT_TRUE(sawLogon);
    ASSERT_FALSE(caller.Received().empty());
    // In these tests the last field of the POST line gives the outcome: 2 after a cancelled logon,
    // 0 after Finish, 1 after Cancel on the summary.
    EXPECT_EQ(caller.Received().back(), "POST 1024 7 2");
    EXPECT_FALSE(fs::exists(tmp.File("x.xml")));
}

// Drives the real program with the real backend: logon, Next to the data page, the data chosen
// from the data list, Next to the summary, then Finish or Cancel there.
struct WizardScript {
    // True clicks Finish on the summary page. False queues a Yes answer and clicks Cancel there
    // instead.
    bool finish = true;
    // Script progress: 0 waiting for logon, 1 logon submitted, 2 choice box about to open, 3 data
    // chosen, 4 summary clicks queued. Each handler acts only at its own step, so no dialog is
    // driven twice.
    int step = 0;
    // Logon rows counted just after the logon reaches the main form; -1 if that moment never came.
    std::int64_t logonRowsWhileOn = -1;
    // Rows in the form's data list after the choice; -1 if never reached. company is filled only
    // when a second row exists.
    int listRows = -1;
    QString company;
    // Caption of the wizard page active after the first Next, read before the choice box opens.
    QString pageAtChoice;
};

// Polls every 20 ms inside the program's event loop and drives whatever is showing, according to
// script.step. The dialog branches return after acting, so the form branch does not also run in
// the same tick.
ProgramRun RunWizardThrough(AppContext& ctx, ScriptedUserInterface& ui, const demo::DemoEnvironment& demo,
                            const QString& argument, WizardScript& script, const std::function<std::int64_t()>& logonRows) {
    ProductionBackend backend(ctx);
    LocalProgramPlatform platform(demo.RuntimeDir);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The fields are set directly, not typed, and OK is clicked only at step 0.
        if (auto* box = qobject_cast<TLogonBox*>(modal); box != nullptr && script.step == 0) {
            script.step = 1;
            box->txtOpCode->setText("10");
            box->txtPassword->setText(QString::fromStdString(demo.Password));
            box->OKBtn->click();
            return;
        }
        if (auto* choice = qobject_cast<TDataSentakuBox*>(modal); choice != nullptr && script.step == 2) {
            script.step = 3;
            // Selects the row whose code column is A001. If no row matches, the current row is
            // left as it was, and F12 then confirms whatever is selected.
            for (int r = 0; r < choice->Model().rowCount(); ++r) {
                if (choice->Model().Text(r, SentakuCol::Code) == "A001") choice->SetCurrentRow(r);
            }
            choice->btnF12->click();
            return;
        }
        // The main form is not modal, so it is looked up among the top-level windows. It is driven
        // only when visible, logged on (LoggedOn 1) and with no modal dialog up.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TForm1*>(w);
            if (form == nullptr || !form->isVisible() || form->LoggedOn != 1 || modal != nullptr) continue;
            if (script.step == 1) {
                script.step = 2;
                script.logonRowsWhileOn = logonRows();
                // The choice box runs modally: outside this timer, which does not fire while busy.
                QTimer::singleShot(0, form, [form, &script] {
                    form->Button2->click();  // page1 -> page2
                    script.pageAtChoice = form->Wizard1->ActivePageCaption();
                    form->btnDataSentaku->click();
                });
            } else if (script.step == 3) {
                script.step = 4;
                // Polling stops before the last clicks, since Finish or Cancel ends the program's
                // loop and nothing more needs driving.
                poll.stop();
                script.listRows = form->listDataInfo->rowCount();
                // Cell (1,1) is read only when row 1 exists, so a short list leaves company empty
                // instead of dereferencing a missing item.
                if (script.listRows > 1) script.company = form->listDataInfo->item(1, 1)->text();
                QTimer::singleShot(0, form, [form, &script, &ui] {
                    form->Button2->click();  // page2 -> summary
                    if (script.finish) {
                        form->Button2->click();  // finish
                    } else {
                        // Queued before the click, so a question that Cancel asks through the
                        // scripted ui is answered Yes.
                        ui.QueueAnswer(ModalResult::Yes);
                        form->btnCancel->click();
                    }
                });
            }
        }
    });
    poll.start(20);
    // Returns when the program's loop ends. By then script holds what the poll saw on the way.
    return RunWizardProgram(ctx, backend, platform, {argument}, QString::fromStdString(demo.ProgramDir + "/rendo-wizard"));
}

// The whole road through the real program writes the file rendo-export writes for the same data,
// tells the caller it was made and leaves no logon record and no data in use.
TEST_F(DemoSession, LogonChooseDataAndFinish) {
    test::CallerWindowStandIn caller(demo.RuntimeDir, 123);
    const std::string file = tmp.File("renketsu.xml");
    WizardScript script;
    // The third field, 1, is echoed back in the POST line, and the fourth is the file the run must
    // write.
    const ProgramRun run = RunWizardThrough(ctx, ui, demo, "123,1024,1," + QString::fromStdString(file), script,
                                            [this] { return LogonRows(); });
    EXPECT_TRUE(run.loopRan);
    EXPECT_EQ(script.step, 4);
    EXPECT_EQ(script.pageAtChoice, "page2");
    EXPECT_EQ(script.logonRowsWhileOn, 1);
    // The demo data is expected to fill four list rows, with the company name at row 1, column 1.
    EXPECT_EQ(script.listRows, 4);
    EXPECT_EQ(script.company, "連動商事株式会社");
    ASSERT_FALSE(caller.Received().empty());
    EXPECT_EQ(caller.Received().back(), "POST 1024 1 0");
    // After the run the logon row is gone and the data state is back to 1, so the program released
    // both.
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_EQ(DataState(), 1);
    // Any message shown during the run fails the test, reported with its text.
    for (const auto& m : ui.Messages()) ADD_FAILURE() << m.text;

    const std::string cliFile = tmp.File("cli.xml");
    std::ostringstream out, err;
    cli::ExportRunOptions options;
    options.ExePath = demo.ProgramDir + "/rendo-export";
    // Runs the export command on the same data for operator 10. The two files must then match byte
    // for byte, and its error stream is printed if it fails.
    ASSERT_EQ(cli::RunExport({"--operator", "10", "--data", demo.Data.at(0).Folder, "--output", cliFile}, out, err,
                             options),
              0)
        << err.str();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadAll(file), ReadAll(cliFile));
}

// Cancelling on the summary page reports "cancelled" and gives the data back.
TEST_F(DemoSession, CancelAtTheSummaryReleasesTheData) {
    test::CallerWindowStandIn caller(demo.RuntimeDir, 123);
    const std::string file = tmp.File("renketsu.xml");
    WizardScript script;
    // Sends the script down the cancel branch on the summary page.
    script.finish = false;
    const ProgramRun run = RunWizardThrough(ctx, ui, demo, "123,1024,7," + QString::fromStdString(file), script,
                                            [this] { return LogonRows(); });
    EXPECT_TRUE(run.loopRan);
    EXPECT_EQ(script.step, 4);
    ASSERT_FALSE(caller.Received().empty());
    EXPECT_EQ(caller.Received().back(), "POST 1024 7 1");
    // A cancel on the summary leaves no file at the given path.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(LogonRows(), 0);
    EXPECT_EQ(DataState(), 1);
}

class SettingsDialog : public DemoSession {};

TEST_F(SettingsDialog, DefaultFileKeepsThePackageWindowPlace) {
    // A leftover ServerName does not reach the new file, whose server host is written empty.
    ctx.SysDef.ServerName = "leftover";
    // Removing the file makes CreateDefaultFile write a fresh one, not update an existing one.
    fs::remove(ctx.SysDef.IniFile);
    TAppIniCreateBox box(ctx, nullptr);
    EXPECT_TRUE(box.CreateDefaultFile());
    const std::pair<const char*, const char*> expected[] = {
        {"TOP", "0"}, {"LEFT", "0"}, {"WIDTH", "1024"}, {"HEIGHT", "738"}, {"CONNECT", "0"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(Ini("APPLICATION", key), value) << key;
    EXPECT_EQ(Ini("LOCAL", "HOSTNAME"), "");
    EXPECT_EQ(Ini("LOCAL", "SYSDIR"), ctx.SysDef.SysDir);
    EXPECT_EQ(Ini("SERVER", "HOSTNAME"), "");
    EXPECT_EQ(Ini("SERVER", "GOGLOBAL"), "NO");
    EXPECT_EQ(Ini("SERVER", "USER"), ctx.SysDef.DbUser);
    box.StoreConnectKind(1);
    EXPECT_EQ(box.ReadConnectKind(), 1);
    // 3 is rejected without changing the stored kind, so an out-of-range kind keeps the previous
    // value, 1.
    box.StoreConnectKind(3);  // not a kind: ignored
    EXPECT_EQ(box.ReadConnectKind(), 1);
}

TEST_F(SettingsDialog, ConfirmWritesTheSectionOfTheRunMode) {
    // Given without a leading slash. With no SYSDIR read yet, the dialog shows it as
    // "/Orvane/Data".
    ctx.Prd.PrdServerDir = "Orvane/Data";
    {
        IniFile ini(ctx.SysDef.IniFile);
        // A database password is stored first, because in client mode the user and password boxes
        // are hidden and so are not typed.
        ini.WriteString("SERVER", "PASSWORD", "dbpass");
        ini.UpdateFile();
    }
    {
        ctx.RunMode = RunMode::StandAlone;
        TAppIniCreateBox box(ctx, nullptr);
        box.show();
        // In stand-alone mode the typed host is written to neither section.
        box.txtHostName->setText("ignored-in-standalone");
        box.btnOK->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_EQ(Ini("LOCAL", "HOSTNAME"), "");
        EXPECT_EQ(Ini("SERVER", "HOSTNAME"), "");
    }
    {
        ctx.RunMode = RunMode::Client;
        TAppIniCreateBox box(ctx, nullptr);
        box.show();
        // No folder read yet: the product's server folder, as the server sees it.
        EXPECT_EQ(box.txtDataPath->text(), "/Orvane/Data");
        EXPECT_FALSE(box.txtDataPath->isEnabled());
        EXPECT_FALSE(box.txtUserName->isVisibleTo(&box));
        EXPECT_FALSE(box.txtPassWord->isVisibleTo(&box));
        box.txtHostName->setText("DataServer1");
        box.btnOK->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        // The typed "DataServer1" is stored lower-cased.
        EXPECT_EQ(Ini("SERVER", "HOSTNAME"), "dataserver1");
        EXPECT_EQ(Ini("SERVER", "SYSDIR"), "/Orvane/Data");
        EXPECT_EQ(Ini("SERVER", "GOGLOBAL"), "NO");
        EXPECT_EQ(Ini("SERVER", "USER"), ctx.SysDef.DbUser);
    }
    for (const auto& m : ui.Messages()) ADD_FAILURE() << m.text;
}

// OK without a change writes back what was read: a folder is never made up from an empty box.
TEST_F(SettingsDialog, OkWithoutAChangeKeepsTheServerFolder) {
    ctx.RunMode = RunMode::Client;
    {
        IniFile ini(ctx.SysDef.IniFile);
        ini.WriteString("SERVER", "HOSTNAME", "srv");
        ini.WriteString("SERVER", "SYSDIR", "/var/lib/rendo-server/demo/SYS");
        ini.WriteString("SERVER", "PASSWORD", "dbpass");
        ini.UpdateFile();
    }
    // Snapshot of the whole file. For each product folder (empty, the same or a different one), OK
    // must leave the file byte-identical.
    const std::string before = ReadAll(ctx.SysDef.IniFile);
    for (const char* serverDir : {"", "/var/lib/rendo-server/demo/SYS", "/srv/elsewhere"}) {
        SCOPED_TRACE(serverDir);
        ctx.Prd.PrdServerDir = serverDir;
        TAppIniCreateBox box(ctx, nullptr);
        box.show();
        // The place shown is the folder OK keeps.
        EXPECT_EQ(box.txtDataPath->text(), "/var/lib/rendo-server/demo/SYS");
        box.btnOK->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_EQ(ReadAll(ctx.SysDef.IniFile), before);
    }
    for (const auto& m : ui.Messages()) ADD_FAILURE() << m.text;
}

TEST_F(SettingsDialog, RefusalsLeaveTheFileAlone) {
    ctx.RunMode = RunMode::Client;
    // Each refused OK must leave the file unchanged and the dialog open, with a Yes-only error
    // message.
    const std::string before = ReadAll(ctx.SysDef.IniFile);
    struct Case {
        const char* name;
        const char* host;
        std::string user, password;
        const char* message;
    } const cases[] = {
        {"blank host", "  ", "ORVANE", "x", "コンピュータ名が指定されていません。\r入力してください。"},
        {"blank user", "srv", "", "x", "データベースのユーザーが指定されていません。\r入力してください。"},
        {"blank password", "srv", "ORVANE", "", "データベースのパスワードが指定されていません。\r入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAppIniCreateBox box(ctx, nullptr);
        box.show();
        box.txtHostName->setText(c.host);
        box.txtUserName->setText(QString::fromStdString(c.user));
        box.txtPassWord->setText(QString::fromStdString(c.password));
        box.btnOK->click();
        EXPECT_TRUE(box.isVisible());
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back().text, c.message);
        EXPECT_EQ(ui.Messages().back().kind, MessageKind::Error);
        EXPECT_EQ(ui.Messages().back().buttons, Buttons::Yes);
        EXPECT_EQ(ReadAll(ctx.SysDef.IniFile), before);
    }
}

TEST_F(SettingsDialog, ShowingReadsTheServerSectionAndItsFolder) {
    ctx.Prd.PrdServerDir = "Orvane/Data";
    struct Case {
        const char* sysdir;
        const char* shown;
    } const cases[] = {{"/srv/orvane", "/srv/orvane"}, {"", "/Orvane/Data"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysdir);
        IniFile ini(ctx.SysDef.IniFile);
        ini.WriteString("SERVER", "HOSTNAME", "srv9");
        ini.WriteString("SERVER", "SYSDIR", c.sysdir);
        ini.UpdateFile();
        TAppIniCreateBox box(ctx, nullptr);
        box.show();
        EXPECT_EQ(box.txtDataPath->text(), c.shown);
        EXPECT_EQ(box.findChild<QComboBox*>(), nullptr);  // no drives on a server here
        EXPECT_EQ(box.txtHostName->text(), "srv9");
        // Cancel keeps the values read when the dialog was shown, so SysDef.ServerName holds
        // "srv9".
        box.btnCancel->click();
        // Cancelled, the record keeps what was read.
        EXPECT_EQ(ctx.SysDef.ServerName, "srv9");
    }
    EXPECT_EQ(ui.Messages().size(), 0u);
}

TEST_F(SettingsDialog, BrowseOffersKnownComputersAndKeepsTyping) {
    const std::string hosts = tmp.File("hosts");
    std::ofstream(hosts) << "127.0.0.1\tlocalhost\n# comment host\n192.168.1.5  dataserver  ds.local # the server\n"
                            "::1 ip6-localhost\n10.0.0.7 DataServer\n";
    // Own name first, then every name after the address on non-comment lines, with inline comments
    // dropped. "DataServer" is not added after "dataserver", so repeats are matched regardless of
    // case.
    EXPECT_EQ(KnownComputerNames("mypc", QString::fromStdString(hosts)),
              (QStringList{"mypc", "localhost", "dataserver", "ds.local", "ip6-localhost"}));
    // An empty own name is left out, and an unreadable hosts file still yields localhost.
    EXPECT_EQ(KnownComputerNames("", "/nonexistent/hosts"), QStringList{"localhost"});

    TAppIniCreateBox box(ctx, nullptr);
    box.show();
    QString prompt;
    std::optional<QString> answer = QStringLiteral("dataserver");
    // Both the name source and the browse dialog are replaced by lambdas, so no real list appears.
    // Browse returns the chosen name, or nothing for a cancelled list.
    box.ComputerNames = [] { return QStringList{"a", "dataserver"}; };
    box.Browse = [&](QWidget*, const QString& p, const QStringList&) {
        prompt = p;
        return answer;
    };
    box.txtHostName->setText("typed");
    box.btnCompShow->click();
    EXPECT_EQ(box.txtHostName->text(), "dataserver");
    EXPECT_EQ(prompt,
              "サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリストに無い場合は、[ｷｬﾝｾﾙ]を押して"
              "コンピュータ名を入力して下さい。");
    // With no answer, the typed host stays, so cancelling the list keeps what the user wrote.
    answer.reset();
    box.txtHostName->setText("typed");
    box.btnCompShow->click();
    EXPECT_EQ(box.txtHostName->text(), "typed");
}

// The dialogs as PNG files for a reviewer (RENDO_SCREENSHOT_DIR, else a temporary folder).
TEST_F(LogonDialog, Screenshots) {
    QTemporaryDir temp;
    // Uses the folder named by RENDO_SCREENSHOT_DIR when set. Otherwise the images go to a
    // temporary folder that is removed when the test ends.
    const QString dir = qEnvironmentVariableIsSet("RENDO_SCREENSHOT_DIR") ? qEnvironmentVariable("RENDO_SCREENSHOT_DIR")
                                                                          : temp.path();
    QDir().mkpath(dir);
    TLogonBox box(ctx, *dm, nullptr);
    box.show();
    box.txtOpCode->setText("10");
    box.txtPassword->setText("secret");
    EXPECT_TRUE(box.grab().save(dir + "/logon.png"));
    ctx.RunMode = RunMode::Client;
    ctx.Prd.PrdServerDir = "Orvane/Data";
    // The server settings dialog is the logon dialog's own AppIniCreateBox member. It is shown
    // after ctx is switched to client mode with a product folder set.
    box.AppIniCreateBox->show();
    box.AppIniCreateBox->txtHostName->setText("dataserver");
    EXPECT_TRUE(box.AppIniCreateBox->grab().save(dir + "/server-settings.png"));
}

}  // namespace
}  // namespace rendo::ui
