// Whose window a box belongs to: every box and progress of the Qt interface is owned by the
// window the operator works in (the open modal dialog, else the wizard), so that showing one never
// brings another window forward. One family of dialogs per test, over a demo environment.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "acc/records/app_context.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_module.h"
#include "acc/store/operator_settings_store.h"
#include "demo_builder.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "platform/known_folders.h"
#include "qt_test_app.h"
#include "session/shown_messages.h"
#include "support/temp_dir.h"
#include "ui/app_ini_create_box.h"
#include "ui/data_place_box.h"
#include "ui/data_sentaku_box.h"
#include "ui/data_syosai_info_box.h"
#include "ui/logon_box.h"
#include "ui/message_box2.h"
#include "ui/qt_user_interface.h"

namespace rendo::ui {
namespace {

namespace fs = std::filesystem;

// Waits for the next box of the Qt interface, notes whose it is and closes it as Esc would (or
// with the answer given).
class BoxWatch {
public:
    explicit BoxWatch(int answer = 2) : answer_(answer) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    QPointer<QWidget> owner;
    QString title;
    int seen = 0;

private:
    void Look() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        const bool ours = qobject_cast<TMessageBox2*>(box) != nullptr || box->objectName() == "InputBox";
        if (!ours) return;
        ++seen;
        owner = box->parentWidget();
        title = box->windowTitle();
        timer_.stop();
        box->done(answer_);  // 2: Esc of the library box, and not OK of an input box
    }
    int answer_;
    QTimer timer_;
};

class BoxOwner : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::TestApp();
        tmp_ = new test::TempDir();
        demo_ = new demo::DemoEnvironment(demo::BuildDemoEnvironment(tmp_->File("demo"), "Demo-Pass-16char"));
    }
    static void TearDownTestSuite() {
        delete demo_;
        delete tmp_;
    }
    void SetUp() override {
        for (const auto& [name, value] : demo_->Variables) setenv(name.c_str(), value.c_str(), 1);
        ctx.Tool = ReadToolSettings();
        ASSERT_EQ(ReadAppInfo(ProgramFolder(), ctx.AppInfo), AppInfoResult::Read);
        CopyAppInfo(ctx.AppInfo, false, ctx.Prd);
        InitEnvironment(ctx);
        ctx.SysDef.AppCaption = "匠星連動コンポーネント";
        dm = std::make_unique<TDM>(ctx);
        ctx.DM = dm.get();
        InstallDataOpeningHooks(*dm);
        main.setGeometry(60, 60, 771, 543);
        main.show();
        ui.SetMainForm(&main);
    }
    void TearDown() override {
        ui.SetMainForm(nullptr);
        if (dm) dm->IBDatabaseDEF.Close();
        ctx.DM = nullptr;
        dm.reset();
        for (const auto& [name, value] : demo_->Variables) unsetenv(name.c_str());
    }
    void LogOn() {
        ASSERT_TRUE(Shown(ctx.Ui, dm->fnAccDefConnected("")));
        ctx.Session.Operator.Code = demo::kDemoGroup * 10000 + demo::kDemoOperator;
        ctx.Session.Operator.JobLevel = 5;
        ASSERT_TRUE(Shown(ctx.Ui, fnGetSysDef(*dm)));
    }
    // Shown as the operator meets it: modal over the wizard.
    static void ShowModalNow(QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    }
    static int RowOf(TDataSentakuBox& box, const char* code) {
        for (int r = 0; r < box.Model().rowCount(); ++r)
            if (box.Model().index(r, SentakuCol::Code).data().toString() == QString::fromUtf8(code)) return r;
        return -1;
    }

    static test::TempDir* tmp_;
    static demo::DemoEnvironment* demo_;
    QtUserInterface ui;
    AppContext ctx{ui};
    std::unique_ptr<TDM> dm;
    QWidget main;
};

test::TempDir* BoxOwner::tmp_ = nullptr;
demo::DemoEnvironment* BoxOwner::demo_ = nullptr;

TEST_F(BoxOwner, WizardBoxesAndProgressBelongToTheWizard) {
    {
        BoxWatch watch;
        ctx.Ui.Message(MessageKind::Warning, "会計データの選択が行われていません。");
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(watch.owner, &main);
    }
    // The progress: owned by the wizard, no border icons, the wizard disabled under it.
    ctx.Ui.ShowProgress("接続中", "会計データに接続中です…");
    QDialog* progress = ui.Progress().Handle();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->parentWidget(), &main);
    const Qt::WindowFlags flags = progress->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowSystemMenuHint));
    // Framed by itself, so that no window manager adds buttons; the caption is its own.
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_EQ(progress->findChild<QLabel*>("CaptionLabel")->text(), QStringLiteral("接続中"));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(progress->isEnabled());
    EXPECT_EQ(progress->findChild<QPushButton*>("CancelButton"), nullptr);
    // Esc neither closes it nor cancels the work.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(ctx.Ui.ProgressCancelled());
    {
        // A box during the progress is usable although its owner is disabled.
        BoxWatch watch;
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isEnabled());
        });
        ctx.Ui.Message(MessageKind::Warning, "共有データから受信中…");
        EXPECT_EQ(watch.owner, &main);
    }
    ctx.Ui.HideProgress();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(BoxOwner, CancellableProgressShowsItsButtonAndHonoursIt) {
    QDialog over(&main);
    over.resize(500, 400);
    ShowModalNow(over);
    ctx.Ui.ShowCancellableProgress("更新中", "データリストの更新中…");
    QDialog* progress = ui.Progress().Handle();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->parentWidget(), &over);  // over the dialog that asked for it
    EXPECT_FALSE(over.isEnabled());
    auto* cancel = progress->findChild<QPushButton*>("CancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(ctx.Ui.ProgressCancelled());
    // A press waiting in the queue is seen by the next poll; Esc is the same press.
    QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    EXPECT_TRUE(ctx.Ui.ProgressCancelled());
    ctx.Ui.HideProgress();
    EXPECT_TRUE(over.isEnabled());

    ctx.Ui.ShowCancellableProgress("更新中", "データリストの更新中…");
    EXPECT_FALSE(ctx.Ui.ProgressCancelled());
    QTest::keyClick(ui.Progress().Handle(), Qt::Key_Escape);
    EXPECT_TRUE(ctx.Ui.ProgressCancelled());
    ctx.Ui.HideProgress();
}

// Connecting a data runs off the display's thread: the progress keeps animating meanwhile, the
// wizard stays blocked, and a box the connection raises is shown over the wizard and answered.
TEST_F(BoxOwner, ConnectionLeavesTheDisplayPainting) {
    LogOn();
    const std::thread::id display = std::this_thread::get_id();
    int paints = 0;
    bool sawModalProgress = false;
    QString shownText;
    struct PaintCount : QObject {
        int* count;
        explicit PaintCount(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QDialog* progress = ui.Progress().Handle();
        if (progress == nullptr || !progress->isVisible()) return;
        if (auto* anime = progress->findChild<QWidget*>("Animate"); anime != nullptr && shownText.isEmpty()) {
            anime->installEventFilter(&counter);
            shownText = progress->findChild<QLabel*>("InfoLabel")->text();
        }
        if (QApplication::activeModalWidget() == progress && !main.isEnabled()) sawModalProgress = true;
    });
    look.start();
    ui.Progress().CommonAVI = 1;  // the painted animation: no frame strip in the test

    bool offDisplay = false;
    bool connected = false;
    int answer = -1;
    BoxWatch watch;
    ctx.Ui.RunLongStep([&] {
        offDisplay = std::this_thread::get_id() != display;
        ctx.Ui.ShowProgress("接続中", "会計データに接続中です…");
        connected = Shown(ctx.Ui, dm->fnAccDatConnected("", demo_->Data.front().Folder, DataMark::Leave)) &&
                    Shown(ctx.Ui, dm->fnGetAccInfo());
        std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a slow server
        answer = ctx.Ui.Message(MessageKind::Confirmation, "データの接続に失敗しました。", Buttons::Ok | Buttons::Cancel);
    });
    look.stop();
    EXPECT_TRUE(offDisplay);
    EXPECT_TRUE(connected);
    EXPECT_EQ(shownText, QStringLiteral("会計データに接続中です…"));
    EXPECT_TRUE(sawModalProgress);
    EXPECT_GE(paints, 3);  // the animation went on: a frame every 80 ms
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.owner, &main);
    EXPECT_EQ(answer, ModalResult::Cancel);
    ASSERT_NE(ui.Progress().Handle(), nullptr);  // the caller hides it when its road goes on
    ctx.Ui.HideProgress();
    EXPECT_TRUE(main.isEnabled());
    Shown(ctx.Ui, dm->AccDatRelease("", DataUnmark::Keep, DataListUpdate::Skip));
    ui.Progress().CommonAVI = 0;

    // A failure of the step reaches the caller on the display's thread.
    EXPECT_THROW(ctx.Ui.RunLongStep([] { throw std::runtime_error("lost"); }), std::runtime_error);
}

TEST_F(BoxOwner, LogonBoxesBelongToTheLogon) {
    TLogonBox box(ctx, *dm, &main);
    ShowModalNow(box);
    box.btnSA->click();
    box.txtOpCode->setText("9");
    BoxWatch watch;
    box.OKBtn->click();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.owner, &box);
    EXPECT_EQ(watch.title, "エラー");
    box.reject();
}

TEST_F(BoxOwner, ServerSettingsBoxesBelongToTheSettingsDialog) {
    ctx.RunMode = RunMode::Client;
    TLogonBox logon(ctx, *dm, &main);
    ShowModalNow(logon);
    TAppIniCreateBox& box = *logon.AppIniCreateBox;
    ShowModalNow(box);
    box.txtHostName->setText("  ");
    BoxWatch watch;
    box.btnOK->click();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.owner, &box);
    box.reject();
    logon.reject();
}

TEST_F(BoxOwner, SelectionDetailsAndPlacesBoxesBelongToTheirDialog) {
    LogOn();
    TDataSentakuBox box(ctx, *dm, ctx.Session.Operator, &main);
    box.SetSyoriParams({"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=13", "FormStyle=2"});
    box.Prepare();
    ShowModalNow(box);

    // The state box of the data left in use.
    const int inUse = RowOf(box, "U001");
    ASSERT_GE(inUse, 0);
    box.SetCurrentRow(inUse);
    {
        BoxWatch watch;
        box.SelectCurrent();
        EXPECT_EQ(watch.seen, 1);
        EXPECT_EQ(watch.owner, &box);
    }

    // The details: an empty display name asks the company-name question over the details.
    const int corp = RowOf(box, "A001");
    ASSERT_GE(corp, 0);
    box.SetCurrentRow(corp);
    QPointer<QWidget> questionOwner;
    QWidget* details = nullptr;
    // The details come up after the data is verified, which lets the display catch up: wait for them.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TDataSyosaiInfoBox*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        poll.stop();
        details = d;
        d->edtDataName->clear();
        BoxWatch watch;
        d->btnOK->click();
        questionOwner = watch.owner;
        d->btnCancel->click();
    });
    poll.start();
    box.btnInfo->click();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(questionOwner, details);

    // The places: the name of a new place is asked over the places dialog.
    TDataPlaceBox& places = *box.PlaceBox();
    places.FillGrid();
    int freeRow = -1;
    for (int r = 0; r < places.Grid->rowCount() && freeRow < 0; ++r)
        if (places.Grid->item(r, 1)->text().isEmpty()) freeRow = r;
    ASSERT_GE(freeRow, 0);
    ShowModalNow(places);
    places.Grid->setCurrentCell(freeRow, 1);
    BoxWatch watch;
    places.btnF2->click();
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.owner, &places);
    EXPECT_EQ(watch.title, "新規作成");
    places.reject();
    box.reject();
}

// The refresh's progress disables the dialog while it runs; once it is gone the list takes F12
// and Enter again at once, without moving to another row first.
TEST_F(BoxOwner, ListTakesF12RightAfterTheRefresh) {
    LogOn();
    TDataSentakuBox box(ctx, *dm, ctx.Session.Operator, &main);
    box.SetSyoriParams({"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=13", "FormStyle=2"});
    box.Prepare();
    ShowModalNow(box);
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.SetCurrentRow(RowOf(box, "A001"));
    {
        BoxWatch watch(ModalResult::Ok);
        box.btnRefresh->click();
        EXPECT_EQ(watch.seen, 1);
    }
    EXPECT_EQ(ui.Progress().Handle(), nullptr);
    EXPECT_EQ(box.btnF12->text(), "F12:選択");
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &box);
    ASSERT_EQ(QApplication::focusWidget(), box.DataGrid);
    box.SetCurrentRow(RowOf(box, "A001"));
    QTest::keyClick(box.DataGrid, Qt::Key_F12);
    EXPECT_EQ(box.result(), 1);
    Shown(ctx.Ui, fnPutSysDef(*dm));
}

}  // namespace
}  // namespace rendo::ui
