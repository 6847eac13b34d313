/*
 * Drives TForm1 and RunWizardProgram over FakeBackend. Most tests click the form's buttons and
 * check pages, captions, the messages recorded by ScriptedUserInterface and the calls logged by
 * the backend. Tests that need the program's real loop use a QTimer poll, which acts once a form
 * is visible and logged on. WizardKeys swaps in QtUserInterface, so that real boxes and progress
 * windows appear and keys go to the focused widget. Screenshots writes the pages and dialogs as
 * images.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/named_mutex.h"
#include "platform/scripted_user_interface.h"
#include "qt_test_app.h"
#include "ui/anime_progress_dialog.h"
#include "ui/bsdi.h"
#include "ui/focus_trace.h"
#include "ui/kikan_panel16.h"
#include "ui/message_box2.h"
#include "ui/program_platform.h"
#include "ui/program_resources.h"
#include "ui/qt_user_interface.h"
#include "ui/wizard_form.h"
#include "ui/wizard_program.h"
#include "ui/x_wizard.h"
#include "wizard_fakes.h"

namespace rendo::ui {
namespace {

using test::FakeBackend;

// Each test gets a fresh runtime folder. The platform works inside it, so named mutexes and caller
// sockets never touch another test's files.
class WizardForm : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApp();
        ASSERT_TRUE(runtime.isValid());
    }

    // FormCreate failing is only an EXPECT, so the form is returned anyway and the test goes on to
    // report what else differs.
    std::unique_ptr<TForm1> Create(QStringList args = {}) {
        auto form = std::make_unique<TForm1>(ctx, backend, platform, std::move(args), "/opt/rendo/rendo-wizard");
        EXPECT_TRUE(form->FormCreate());
        return form;
    }
    std::string LastMessage() const { return ui.Messages().empty() ? std::string() : ui.Messages().back().text; }

    QTemporaryDir runtime{QDir::tempPath() + "/rendo-ui-XXXXXX"};
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    FakeBackend backend;
    LocalProgramPlatform platform{runtime.path().toStdString()};
};

// Fields in order: caller window 123, message 1024, parameter 7 and the caller's file.
const QString kCaller = QStringLiteral("123,1024,7,/work/in/rendo.xml");

TEST_F(WizardForm, PageSetsByKindAndCaller) {
    struct Case {
        const char* kind;
        bool caller;
        QStringList pages;
    } const cases[] = {
        {"RC_G", false, {"page1", "page2", "page4", "page5"}},
        {"RC_G", true, {"page1", "page2", "page5"}},
        {"HJ_G", false, {"page1", "page2", "page4", "page5"}},
        {"HJ", false, {"page1", "page2", "page3", "page9", "page4", "page5"}},
        {"UG_G", false, {"page1", "page2", "page3", "page10", "page4", "page5"}},
        {"SY", true, {"page1", "page2", "page3", "page5"}},
        {"ST", false, {"page1", "page2", "page3", "page4", "page5"}},
        // A kind without an entry of its own keeps every page.
        {"UG", false, {"page1", "page2", "page3", "page10", "page9", "page4", "page5"}},
    };
    // Each case builds a new form from `backend.kind`. For RC_G a caller removes page4, the file
    // page, because the caller's argument already names the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        backend.kind = c.kind;
        auto form = Create(c.caller ? QStringList{kCaller} : QStringList{});
        EXPECT_EQ(form->Wizard1->PageCaptions(), c.pages);
        EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page1");
        // On the first page the Back button is hidden and Button2 carries the Next caption.
        EXPECT_FALSE(form->Button1->isVisibleTo(form.get()));
        EXPECT_EQ(form->Button2->text(), "次へ(&N) >");
    }
}

TEST_F(WizardForm, FormShapeAndPageTexts) {
    auto form = Create();
    EXPECT_EQ(form->size(), QSize(771, 543));
    // Equal minimum and maximum sizes make the 771×543 form fixed in size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->windowTitle(), "連結納税の匠星（平成25年度版 以降） from Orvane財務（減価償却）");
    EXPECT_EQ(form->Memo1a->toPlainText(), "『Orvane財務』から『連結納税の匠星』へデータを連動させるための中間ファイルを作成します。");
    EXPECT_EQ(form->Memo1b->toPlainText(),
              "『Orvane財務』が起動している場合は終了してください。\n\n\n\n\n\n作成を始めるには[次へ]をクリックしてください。");
    EXPECT_EQ(form->Label4a->text(), "連動先となる『連結納税の匠星』で使用する中間ファイルを指定します。");
    EXPECT_EQ(form->Edit4a->text(), "/work/out/rendo.xml");
    EXPECT_EQ(form->btnCancel->text(), "ｷｬﾝｾﾙ");
    EXPECT_NE(form->findChild<QPushButton*>("btnDataSentaku"), nullptr);
    // RC_G has no page3, so the panel that lives on it is never created.
    EXPECT_EQ(form->findChild<QWidget*>("xKikanPanel3a"), nullptr);  // its page is gone

    auto withCaller = Create({kCaller});
    EXPECT_EQ(withCaller->Memo1a->toPlainText(), "『Orvane財務』から『連結納税の匠星』へデータの連動を行います。");
    EXPECT_EQ(withCaller->CallerWnd, 123u);
    EXPECT_EQ(withCaller->CallerMsg, 1024u);
    EXPECT_EQ(withCaller->CallerWParam, 7);
    EXPECT_EQ(withCaller->CallerFile, "/work/in/rendo.xml");
    // With a caller there is no file page, so its edit was never created.
    EXPECT_EQ(withCaller->Edit4a, nullptr);
}

TEST_F(WizardForm, CallerFieldsAreCutAtCommas) {
    // Fields are counted from 1: in "1,2,3,/a/b,c.xml" the fourth is "/a/b". "1,2" has no fourth
    // field and gives "".
    EXPECT_EQ(CallerField("1,2,3,/a/b,c.xml", 4), "/a/b");
    EXPECT_EQ(CallerField("1,2", 4), "");
    // Any line break ends a field, "\r" too (found by fuzzing).
    EXPECT_EQ(CallerField("1,2,x,\r\n", 4), "");
    EXPECT_EQ(CallerField("1,2,3,/a\rb", 4), "/a");
    EXPECT_FALSE(ParseCallerArgument("x,2,3,/f").has_value());
    EXPECT_FALSE(ParseCallerArgument("1,2").has_value());  // missing numbers are not numbers
    // 4294967295 is the largest unsigned 32-bit value and still parses as a window; the parameter
    // is signed, so -1 is kept.
    auto a = ParseCallerArgument("4294967295,0,-1,/f");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Wnd, 4294967295u);
    EXPECT_EQ(a->WParam, -1);
}

TEST_F(WizardForm, WalkWithoutCallerRefusesThenWritesTheFile) {
    auto form = Create();
    form->show();
    // page1 to page2, where Back becomes visible.
    form->Button2->click();
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    EXPECT_TRUE(form->Button1->isVisible());

    // No data chosen yet.
    form->Button2->click();
    EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(LastMessage(),
              "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。");

    // A successful choice fills four rows from the backend's facts, such as "法人", the company-name
    // label and "12期", and marks the data connected.
    form->btnDataSentaku->click();
    ASSERT_EQ(form->listDataInfo->rowCount(), 4);
    EXPECT_EQ(form->listDataInfo->item(0, 1)->text(), "法人");
    EXPECT_EQ(form->listDataInfo->item(1, 0)->text(), "会社名");
    EXPECT_EQ(form->listDataInfo->item(2, 1)->text(), "12期");
    EXPECT_EQ(form->DataConnected, 1);
    form->Button2->click();
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page4");
    // The job's data folder is the path the backend set during the choice.
    EXPECT_EQ(form->Job().DataFolder, "/data/0001");

    struct Refusal {
        const char* name;
        const char* message;
    } const refusals[] = {
        {"", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {"/", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {"/tmp/", "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {"/rendo.xml",
         "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
        // Refused here rather than at Finish, which would close the wizard.
        {"/no-such-folder/out/rendo.xml",
         "指定されたﾌｫﾙﾀﾞが存在しません。\r/no-such-folder/out\r別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
        {"/proc/rendo.xml",
         "指定されたﾌｫﾙﾀﾞにﾌｧｲﾙを作成できません。\r/proc\r別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
    };
    // Each refusal keeps page4, the Next caption and the typed name, and shows its own message.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        form->Edit4a->setText(r.name);
        form->Button2->click();
        EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page4");
        EXPECT_EQ(LastMessage(), r.message);
        EXPECT_EQ(form->Button2->text(), "次へ(&N) >");
        EXPECT_EQ(form->Edit4a->text(), r.name);  // the input is kept
    }
    // The summary's pass cancelled by the operator: the page stays, without a message.
    backend.preview = std::nullopt;
    // Message count kept to prove that the stopped summary pass shows nothing.
    const std::size_t shown = ui.Messages().size();
    form->Edit4a->setText("rendo.xml");
    form->Button2->click();
    EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page4");
    EXPECT_EQ(form->Button2->text(), "次へ(&N) >");
    EXPECT_EQ(ui.Messages().size(), shown);
    backend.preview = QStringList();

    // A bare file name is placed in the documents folder: the summary shows the full path, while
    // the previewed job keeps "rendo.xml".
    form->Edit4a->setText("rendo.xml");
    form->Button2->click();
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page5");
    EXPECT_EQ(form->Button2->text(), "完了(&F)");
    EXPECT_EQ(form->Memo5b->toPlainText(),
              "【連動元情報】\n"
              " 会社名        : 株式会社サンプル商事\n"
              " 会計年度      : 12 期\n"
              " 会計期間      : 2023年 4月 1日 ～ 2024年 3月31日\n"
              "\n"
              "【中間ファイル】\n"
              " " + backend.documents.path() + "/rendo.xml");
    EXPECT_EQ(backend.previewed->Target, "rendo.xml");

    // Back from the last page puts the Next caption back; the next click returns to page5.
    form->Button1->click();
    EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page4");
    EXPECT_EQ(form->Button2->text(), "次へ(&N) >");
    form->Button2->click();

    const std::size_t before = ui.Messages().size();
    // Finishing exports once, shows one message, sets ResultCode to 0 and hides the form.
    form->Button2->click();  // finish
    EXPECT_EQ(backend.exports, 1);
    ASSERT_EQ(ui.Messages().size(), before + 1);
    EXPECT_EQ(LastMessage(), "中間ファイルが作成されました。\r");
    EXPECT_EQ(form->ResultCode, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());  // the progress dialog gave the form back
}

// The data path is set directly without a choice, so the list was never filled. With the list
// empty, Next still refuses, which shows the list decides and not the folder.
TEST_F(WizardForm, ListWithOnlyItsHeaderRefusesEvenWithAFolder) {
    auto form = Create();
    backend.dataPath = "/data/0001";
    form->Button2->click();
    form->Button2->click();
    EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(WizardForm, FailedSelectionEmptiesTheListAndReleases) {
    auto form = Create();
    form->btnDataSentaku->click();
    ASSERT_EQ(form->listDataInfo->rowCount(), 4);
    // A second choice fails after a good one: the list is emptied, the data disconnected, and the
    // release does not update the list.
    backend.selectResult = 0;
    backend.dataPath.clear();
    form->btnDataSentaku->click();
    EXPECT_EQ(form->listDataInfo->rowCount(), 0);
    EXPECT_EQ(form->DataConnected, 0);
    EXPECT_EQ(backend.calls.back(), "AccDatRelease");
}

// Information keeps the form open with ResultCode 1 and no message of its own; Failed closes it
// with ResultCode 2 and a message.
TEST_F(WizardForm, FinishOutcomes) {
    struct Case {
        ExportOutcome exportResult;
        int resultCode;
        bool closes;
        const char* message;
    } const cases[] = {
        {ExportOutcome::Information, 1, false, ""},
        {ExportOutcome::Failed, 2, true, "中間ファイルの作成に失敗しました。\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.exportResult));
        backend.exportResult = c.exportResult;
        // With a caller there is no file page, so two clicks on Next reach page5.
        auto form = Create({kCaller});
        form->show();
        form->btnDataSentaku->click();
        form->Button2->click();
        form->Button2->click();
        ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page5");
        // With a caller the summary was built on leaving the data page, without a file block.
        EXPECT_TRUE(form->Memo5b->toPlainText().startsWith("【連動元情報】"));
        EXPECT_FALSE(form->Memo5b->toPlainText().contains("【中間ファイル】"));
        const std::size_t before = ui.Messages().size();
        form->Button2->click();
        EXPECT_EQ(form->ResultCode, c.resultCode);
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_EQ(ui.Messages().size(), before + (*c.message ? 1 : 0));
        if (*c.message) {
            EXPECT_EQ(LastMessage(), c.message);
        }
    }
}

// A fatal database error while choosing or exporting ends the program: failure is reported and
// what can still be released goes with the close.
TEST_F(WizardForm, FatalDatabaseErrorClosesTheForm) {
    for (const bool whileExporting : {false, true}) {
        SCOPED_TRACE(whileExporting);
        // The previous round left both flags set, so they are cleared before the next form is
        // built.
        ctx.DbFatal = ctx.TerminateRequested = false;
        backend.calls.clear();
        backend.during = {};
        auto form = Create({kCaller});
        form->show();
        // Set by hand, so that the close has a logon record to clear.
        form->LoggedOn = 1;
        // Set from inside SelectData or ExportFile, through `during`, so the form meets the fatal
        // state in the middle of its own step.
        const auto fatal = [this] { ctx.DbFatal = ctx.TerminateRequested = true; };
        if (whileExporting) {
            form->btnDataSentaku->click();
            form->Button2->click();
            form->Button2->click();
            backend.during = fatal;
            form->Button2->click();  // finish
        } else {
            backend.during = fatal;
            form->btnDataSentaku->click();
        }
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->ResultCode, 2);
        EXPECT_EQ(form->LoggedOn, 0);
        // Closing with ResultCode 2 clears LoggedOn and ends by disconnecting the system database.
        EXPECT_EQ(backend.calls.back(), "DisconnectSysDb");
    }
    ctx.DbFatal = ctx.TerminateRequested = false;
}

TEST_F(WizardForm, FileDialogPresetsOnlyAnExistingFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.xml");
    QFile(existing).open(QIODevice::WriteOnly);
    auto form = Create();
    form->Edit4a->setText(dir.filePath("missing.xml"));
    // A queued std::nullopt plays a cancelled dialog. For a name that does not exist the dialog
    // gets no initial name; an existing file is passed as it is, and the chosen file replaces the
    // edit's text.
    ui.QueueFile(std::nullopt);
    form->BitBtn4a->click();
    form->Edit4a->setText(existing);
    ui.QueueFile(std::string("/work/out/chosen.xml"));
    form->BitBtn4a->click();
    ASSERT_EQ(ui.Files().size(), 2u);
    EXPECT_EQ(ui.Files()[0].caption, "中間ﾌｧｲﾙの指定");
    EXPECT_EQ(ui.Files()[0].initialDir, backend.documents.path().toStdString());
    EXPECT_EQ(ui.Files()[0].filter, "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*");
    EXPECT_EQ(ui.Files()[0].defaultExt, "xml");
    EXPECT_EQ(ui.Files()[0].initialName, "");
    EXPECT_EQ(ui.Files()[1].initialName, existing.toStdString());
    EXPECT_EQ(form->Edit4a->text(), "/work/out/chosen.xml");
}

TEST_F(WizardForm, CancelQuestionAndCallerHandOver) {
    test::CallerWindowStandIn caller(runtime.path().toStdString(), 123);
    {
        auto form = Create({kCaller});
        // Building the form sends "ENABLE 0" to the caller.
        EXPECT_EQ(caller.Received(), (std::vector<std::string>{"ENABLE 0"}));
        form->show();
        form->LoggedOn = 1;
        // Answered No, the form stays and ResultCode keeps 2, its value before any ending.
        ui.QueueAnswer(ModalResult::No);
        form->btnCancel->click();
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Information);
        EXPECT_EQ(ui.Messages()[0].buttons, Buttons::Yes | Buttons::No);
        EXPECT_EQ(LastMessage(),
                  "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r");
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->ResultCode, 2);
        // Esc asks the same question.
        ui.QueueAnswer(ModalResult::No);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        ASSERT_EQ(ui.Messages().size(), 2u);
        EXPECT_EQ(ui.Messages()[1].text, ui.Messages()[0].text);
        EXPECT_TRUE(form->isVisible());

        // Answered Yes, the form hides with ResultCode 1 and the logon ends.
        ui.QueueAnswer(ModalResult::Yes);
        form->btnCancel->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->ResultCode, 1);
        EXPECT_EQ(form->LoggedOn, 0);  // the logon record went with the close
        EXPECT_EQ(backend.calls.back(), "DisconnectSysDb");
    }
    // Once the form is destroyed, the caller is brought forward and re-enabled, then receives the
    // POST whose last number is the result 1; hook installs and removals balance to 0.
    EXPECT_EQ(caller.Received(),
              (std::vector<std::string>{"ENABLE 0", "FOREGROUND", "ENABLE 1", "POST 1024 7 1"}));
    EXPECT_EQ(backend.hookInstalls, 0);
}

TEST_F(WizardForm, FrameCloseCountsAsCancelAndReleasesTheData) {
    // Closing the frame counts as Cancel with ResultCode 1 and releases the chosen data through
    // ReleaseData.
    auto form = Create();
    form->show();
    form->btnDataSentaku->click();
    form->close();
    EXPECT_EQ(form->ResultCode, 1);
    EXPECT_EQ(form->DataConnected, 0);
    EXPECT_EQ(backend.calls.back(), "ReleaseData");
}

TEST_F(WizardForm, StartUpFailuresEndWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(FakeBackend&)> arrange;
        QStringList args;
        std::string message;
        int appInfoReads;
    } const cases[] = {
        {"two arguments", [](FakeBackend&) {}, {"1,2,3,/f", "x"},
         "不正な引数が渡されました。\r\rアプリケーションを強制終了します。", 0},
        {"not a number", [](FakeBackend&) {}, {"abc,2,3,/f"},
         "不正な引数が渡されました。\r\rアプリケーションを強制終了します。", 0},
        {"no AppInfo", [](FakeBackend& b) { b.appInfoResult = AppInfoResult::Missing; }, {},
         "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。", 1},
        {"AppInfo value", [](FakeBackend& b) { b.appInfoResult = AppInfoResult::NoOem; }, {},
         "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。", 1},
        {"AppInfo file", [](FakeBackend& b) { b.appInfoResult = AppInfoResult::Failed; }, {},
         "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。", 1},
        {"exporter", [](FakeBackend& b) { b.emptyTarget = true; }, {},
         "起動情報の初期化に失敗しました。アプリケーションを強制終了します。", 1},
        {"version", [](FakeBackend& b) { b.versionOk = false; }, {},
         "このアプリケーションはインストールされている「Orvane財務」のバージョンに対応していません。\r"
         "バージョン:13.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。",
         1},
    };
    // Argument errors end the start before AppInfo is read (0 reads); the later failures come
    // after one read. Every case exits with 2, shows one Error message and frees the program's own
    // mutex.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackend fresh;
        c.arrange(fresh);
        ScriptedUserInterface script;
        AppContext context{script};
        // Each case gets its own backend and UI, but the same platform, so the mutex check below
        // looks in the same runtime folder.
        const ProgramRun run = RunWizardProgram(context, fresh, platform, c.args, "/opt/rendo/rendo-wizard");
        EXPECT_FALSE(run.loopRan);
        EXPECT_EQ(run.exitStatus, 2);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(script.Messages()[0].text, c.message);
        EXPECT_EQ(fresh.appInfoReads, c.appInfoReads);
        EXPECT_FALSE(NamedMutex::Exists(kOwnMutex, runtime.path().toStdString()));  // released at the end
    }
}

TEST_F(WizardForm, RunningCopiesRefuseTheStart) {
    struct Case {
        const char* mutex;
        const char* message;
    } const cases[] = {
        {kCoopMutex, "Palvrin財務が起動しています。同時に起動することは出来ません。"},
        {kCoopToolsMutex, "Palvrin財務ツールが起動しています。同時に起動することは出来ません。"},
        {kOwnMutex, "アプリケーションは既に起動しています。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mutex);
        // `other` only lives for its own iteration, so its mutex is freed before the next case.
        NamedMutex other;
        ASSERT_TRUE(other.Create(c.mutex, runtime.path().toStdString()));
        ScriptedUserInterface script;
        AppContext context{script};
        const ProgramRun run = RunWizardProgram(context, backend, platform, {}, "/opt/rendo/rendo-wizard");
        EXPECT_FALSE(run.formCreated);
        EXPECT_EQ(run.exitStatus, 2);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].kind, MessageKind::Information);
        EXPECT_EQ(script.Messages()[0].text, c.message);
        // The mutex check refuses the start before any AppInfo read and before a form is made.
        EXPECT_EQ(backend.appInfoReads, 0);
    }
}

TEST_F(WizardForm, LogonRefusedEndsTheRunAndReportsFailure) {
    test::CallerWindowStandIn caller(runtime.path().toStdString(), 123);
    backend.logon = LogonDialogOutcome::Cancelled;
    // With a cancelled logon the run still reaches the loop but exits with 2. LoadGengo is never
    // called, and the caller's POST ends with 2.
    const ProgramRun run = RunWizardProgram(ctx, backend, platform, {kCaller}, "/opt/rendo/rendo-wizard");
    EXPECT_TRUE(run.loopRan);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"Logon", "DisconnectSysDb"}));
    EXPECT_EQ(caller.Received(), (std::vector<std::string>{"ENABLE 0", "FOREGROUND", "ENABLE 1", "POST 1024 7 2"}));
}

TEST_F(WizardForm, LogonThenCancelThroughTheRealLoop) {
    test::CallerWindowStandIn caller(runtime.path().toStdString(), 123);
    ui.QueueAnswer(ModalResult::Yes);
    // Cancel once the form is up and the operator has logged on.
    QTimer poll;
    // The poll stops itself before clicking, so Cancel is clicked only once; the queued Yes
    // answers the question that click asks.
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TForm1*>(w);
            if (form != nullptr && form->isVisible() && form->LoggedOn == 1) {
                poll.stop();
                form->btnCancel->click();
            }
        }
    });
    poll.start(10);
    const ProgramRun run = RunWizardProgram(ctx, backend, platform, {kCaller}, "/opt/rendo/rendo-wizard");
    EXPECT_TRUE(run.loopRan);
    EXPECT_EQ(run.exitStatus, 1);
    // A logon that succeeds loads eras before the Cancel ends the logon with two logged calls.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"Logon", "LoadGengo", "DeleteLogonInfo", "DisconnectSysDb"}));
    EXPECT_EQ(ctx.SysDef.AppCaption, "匠星連動コンポーネント");
    ASSERT_FALSE(caller.Received().empty());
    EXPECT_EQ(caller.Received().back(), "POST 1024 7 1");
}

TEST_F(WizardForm, FinishedRunExitsWithZeroAndStoppedRunWithOne) {
    for (const ExportOutcome exportResult : {ExportOutcome::Made, ExportOutcome::Information}) {
        SCOPED_TRACE(static_cast<int>(exportResult));
        FakeBackend fresh;
        fresh.exportResult = exportResult;
        ScriptedUserInterface script;
        // The made-file box, or the cancel question after a stopped export.
        script.QueueAnswer(exportResult == ExportOutcome::Made ? ModalResult::Ok : ModalResult::Yes);
        AppContext context{script};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<TForm1*>(w);
                if (form == nullptr || !form->isVisible() || form->LoggedOn != 1) continue;
                poll.stop();
                // Walks page1 to page2, chooses data, moves to page4, writes the name of an
                // existing folder and moves on to page5 before finishing.
                form->Button2->click();
                form->btnDataSentaku->click();
                form->Button2->click();
                form->Edit4a->setText(fresh.documents.path() + "/out.xml");
                form->Button2->click();
                form->Button2->click();                           // finish
                if (form->isVisible()) form->btnCancel->click();  // stopped: the operator gives up
            }
        });
        poll.start(10);
        const ProgramRun run = RunWizardProgram(context, fresh, platform, {}, "/opt/rendo/rendo-wizard");
        EXPECT_EQ(fresh.exports, 1);
        EXPECT_EQ(run.exitStatus, exportResult == ExportOutcome::Made ? 0 : 1);
    }
}

TEST_F(WizardForm, DialogsTakeFont2OfTheForm) {
    auto form = Create();
    // SystemFonts stays null until InitApplication builds the environment; afterwards both fonts
    // equal the form's font.
    EXPECT_EQ(form->SystemFonts(), nullptr);  // not before the environment is built
    ASSERT_TRUE(form->InitApplication());
    ASSERT_NE(form->SystemFonts(), nullptr);
    EXPECT_EQ(form->SystemFonts()->Font1, form->font());
    EXPECT_EQ(form->SystemFonts()->Font2, form->font());
    QWidget elsewhere;
    elsewhere.setFont(QFont(QStringLiteral("Serif"), 31));
    // Its other parent uses Serif at 31, yet the dialog takes Font2 from the form.
    TBSDI dialog(form.get(), &elsewhere);
    EXPECT_EQ(dialog.font(), form->SystemFonts()->Font2);
}

// The operator at the keyboard: real boxes and progress windows over the wizard, every key sent to
// whatever has the focus then, as a keyboard would send it.
class WizardKeys : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApp();
        ASSERT_TRUE(runtime.isValid());
        // The real UI is tied to the form, so boxes and progress windows open over it; the form
        // must be active before keys are sent.
        form = std::make_unique<TForm1>(ctx, backend, platform, QStringList{}, "/opt/rendo/rendo-wizard");
        ASSERT_TRUE(form->FormCreate());
        qtUi.SetMainForm(form.get());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::qWait(10);  // the first showing's logon
    }
    void TearDown() override { qtUi.SetMainForm(nullptr); }

    // A key where the keyboard sends it, once the events before it are through; none there means
    // the keys are dead.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QCoreApplication::processEvents();
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget takes the keys";
        QTest::keyClick(target, key, mods);
    }
    // The next box is answered with `key` once it is up; what it said is kept.
    void AnswerNextBox(Qt::Key key) {
        // Parented to the form so it goes away with the form even if no box appears. The watch
        // checks every 5 ms, stops at the first box and records its first line. It sends the key
        // to the focused widget if that widget belongs to the box, and otherwise to the box
        // itself.
        auto* watch = new QTimer(form.get());
        watch->setInterval(5);
        QObject::connect(watch, &QTimer::timeout, [this, key, watch] {
            auto* box = qobject_cast<TMessageBox2*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            watch->stop();
            watch->deleteLater();
            said << box->LineLabel(0)->text();
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target != nullptr && target->window() == box ? target : box, key);
        });
        watch->start();
    }
    // The progress a step shows over the wizard while it works, with a box in front of it.
    void ProgressWithBox(const std::string& boxText) {
        // The progress is shown over the form, then a box opens in front of it and is answered
        // with Enter before the progress hides.
        TxAnimeProgressDialog progress;
        progress.CancelBtnShow = false;
        progress.Show(form.get());
        if (!boxText.empty()) {
            AnswerNextBox(Qt::Key_Return);
            ctx.Ui.Message(MessageKind::Information, boxText);
        }
        progress.Hide();
    }
    // Both helpers process pending events first, so changes of activation or focus that are still
    // queued are already applied.
    static QWidget* Active() {
        QCoreApplication::processEvents();
        return QApplication::activeWindow();
    }
    static QString Focus() {
        QCoreApplication::processEvents();
        return FocusName(QApplication::focusWidget());
    }

    QTemporaryDir runtime{QDir::tempPath() + "/rendo-ui-XXXXXX"};
    QtUserInterface qtUi;
    AppContext ctx{qtUi};
    FakeBackend backend;
    LocalProgramPlatform platform{runtime.path().toStdString()};
    std::unique_ptr<TForm1> form;
    QStringList said;
};

TEST_F(WizardKeys, EnterMovesOnAndTheFocusComesBackAfterEveryProgressAndBox) {
    // The export file is in the documents folder, so the final export can write it.
    backend.exportFile = backend.documents.path() + "/rendo.xml";
    form->Edit4a->setText(backend.exportFile);
    Press(Qt::Key_Return);
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    EXPECT_EQ(Focus(), "Form1/btnDataSentaku");

    // Enter asks for a data first; the box gives the keys back to the button.
    AnswerNextBox(Qt::Key_Return);
    Press(Qt::Key_Return);
    EXPECT_EQ(said.value(0), "会計データの選択が行われていません。");
    EXPECT_EQ(Focus(), "Form1/btnDataSentaku");

    // Space opens the choice; the connection's progress (with a box) comes and goes.
    backend.during = [this] { ProgressWithBox("他のユーザーの接続は確認できません。"); };
    Press(Qt::Key_Space);
    ASSERT_EQ(form->listDataInfo->rowCount(), 4);
    EXPECT_EQ(said.value(1), "他のユーザーの接続は確認できません。");
    EXPECT_EQ(Active(), form.get());
    EXPECT_EQ(Focus(), "Form1/Button2");  // the next Enter moves on, never back

    Press(Qt::Key_Return);
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page4");
    EXPECT_EQ(Focus(), "Form1/Button2");
    // Alt+B goes back and leaves the focus on 次へ: Enter moves on again.
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    EXPECT_EQ(Focus(), "Form1/Button2");
    Press(Qt::Key_Return);
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page4");
    // From the file name, Enter moves on as well.
    form->Edit4a->setFocus();
    Press(Qt::Key_Return);
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page5");
    EXPECT_EQ(Focus(), "Form1/Button2");
    EXPECT_EQ(form->Button2->text(), "完了(&F)");

    // Esc asks as ｷｬﾝｾﾙ does; answered no, the keys are back where they were.
    AnswerNextBox(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(said.value(2), "[キャンセル]ボタンが押されました。");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Focus(), "Form1/Button2");

    // Finish with nothing to write: the box over the progress, then the wizard takes keys again.
    form->Memo5b->setFocus();
    backend.exportResult = ExportOutcome::Information;
    backend.during = [this] {
        AnswerNextBox(Qt::Key_Return);
        ctx.Ui.Message(MessageKind::Information, "減価償却資産が登録されていません。");
    };
    Press(Qt::Key_Return);
    EXPECT_EQ(backend.exports, 1);
    EXPECT_EQ(said.value(3), "減価償却資産が登録されていません。");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Active(), form.get());
    EXPECT_EQ(Focus(), "Form1/Memo5b");

    // The last round makes the file: the second export, its box answered with Enter, then the form
    // closes with ResultCode 0.
    backend.during = {};
    backend.exportResult = ExportOutcome::Made;
    AnswerNextBox(Qt::Key_Return);
    Press(Qt::Key_Return);
    EXPECT_EQ(backend.exports, 2);
    EXPECT_EQ(said.value(4), "中間ファイルが作成されました。");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ResultCode, 0);
}

// Writes each page, a message box and the progress dialog as PNG files for a reviewer.
// RENDO_SCREENSHOT_DIR names the folder; without it the images go to a temporary folder.
TEST_F(WizardForm, Screenshots) {
    // `temp` lives to the end of the test, so images saved to it stay valid until then.
    QTemporaryDir temp;
    const QString dir = qEnvironmentVariableIsSet("RENDO_SCREENSHOT_DIR") ? qEnvironmentVariable("RENDO_SCREENSHOT_DIR")
                                                                          : temp.path();
    QDir().mkpath(dir);
    backend.wareki = true;  // the operator reads era dates
    // Rows for the summary page's preview.
    backend.preview = {"様式                           件数      取得価額    当期償却額  期末帳簿価額",
                       "HJK160119 定額法                  3     5,400,000       610,000     3,290,000",
                       "HJK160219 定率法                  2     2,000,000       400,000     1,100,000",
                       "HJK160819 一括償却資産            1       300,000       100,000             -"};
    auto form = Create();
    form->show();
    form->btnDataSentaku->click();
    form->Edit4a->setText(backend.documents.path() + "/連結納税_減価償却.xml");
    // One image per page. Next is clicked after every page but the last, so Finish is never
    // clicked and nothing is exported.
    for (int i = 0; i < form->Wizard1->count(); ++i) {
        const QString page = form->Wizard1->ActivePageCaption();
        QImage shot = form->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(dir + "/wizard-" + page + ".png"));
        if (i + 1 < form->Wizard1->count()) form->Button2->click();
    }
    MessageRequest request;
    request.kind = MessageKind::Confirmation;
    request.buttons = Buttons::Ok | Buttons::Cancel;
    TMessage2InfoRec rec;
    // Three lines are prepared and then filled one by one.
    PrepareMessage2(3, rec);
    rec.Lines[0].Text = "このプログラムで処理できるデータバージョンに達していません。";
    rec.Lines[1].Text = "データバージョン:13.0.0以降のデータを選択して下さい。";
    rec.Lines[2] = {"データ選択画面を開き、別のデータを選択しますか？", 0x0000FF, {}};
    TMessageBox2 box(rec, {});
    box.show();
    EXPECT_TRUE(box.grab().save(dir + "/message-box.png"));
    TxAnimeProgressDialog progress;
    progress.SetCaption("連動データの作成中");
    progress.SetInfoLabel("連動データの作成中です…");
    progress.CommonAVI = 1;
    progress.CancelBtnShow = false;
    progress.Show(form.get());
    EXPECT_TRUE(progress.Handle()->grab().save(dir + "/progress.png"));
    progress.Hide();

    // The file dialog of "参照" in Japanese.
    ASSERT_TRUE(InstallJapaneseTranslations(*QCoreApplication::instance()));
    QtUserInterface qtUi;
    qtUi.SetMainForm(form.get());
    QString accept;
    // A zero-delay timer runs once ChooseFile's modal dialog is up. It saves the image, reads the
    // first button's text and rejects the dialog, so ChooseFile returns no file.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->resize(760, 460);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(dir + "/file-dialog.png"));
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) accept = buttons->buttons().value(0)->text();
        dialog->reject();
    });
    FileRequest file;
    file.caption = "中間ﾌｧｲﾙの指定";
    file.initialDir = backend.documents.path().toStdString();
    file.filter = "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*";
    file.defaultExt = "xml";
    EXPECT_FALSE(qtUi.ChooseFile(file).has_value());
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), "保存(&S)");
    EXPECT_FALSE(accept.isEmpty());
    EXPECT_NE(accept, "&Save");
}

}  // namespace
}  // namespace rendo::ui
