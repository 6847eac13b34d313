// The wizard program ended from outside (a stop signal) over a real demo environment: like a
// confirmed Cancel, whatever dialog is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <csignal>

#include "db/database.h"
#include "demo_builder.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "platform/known_folders.h"
#include "platform/scripted_user_interface.h"
#include "platform/stop_signals.h"
#include "qt_test_app.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"
#include "ui/logon_box.h"
#include "ui/production_backend.h"
#include "ui/program_platform.h"
#include "ui/wizard_form.h"
#include "ui/wizard_program.h"
#include "wizard_fakes.h"

namespace rendo::ui {
namespace {

// The fixture runs the real environment over a demo built in a temporary folder. It installs the
// stop-signal handling on the static `stop` flag, and the test parameter is the signal number to
// send.
class WizardEndings : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        test::TestApp();
        // The demo's variables are exported on the next line, before ReadAppInfo and
        // InitEnvironment run, so those steps can see them.
        demo = demo::BuildDemoEnvironment(tmp.File("demo"), "Demo-Pass-16char");
        for (const auto& [name, value] : demo.Variables) setenv(name.c_str(), value.c_str(), 1);
        // ASSERT ends SetUp here if the program folder's settings cannot be read, so no test runs
        // without an environment.
        ASSERT_EQ(ReadAppInfo(ProgramFolder(), ctx.AppInfo), AppInfoResult::Read);
        CopyAppInfo(ctx.AppInfo, false, ctx.Prd);
        InitEnvironment(ctx);
        // `stop` is static and outlives each test, so it is reset before the handlers are
        // installed again.
        stop = 0;
        StopSignals::Install(stop);
        db::KeepConnectionsOnSignals();
    }
    void TearDown() override {
        // Puts the three signals back to their default action, undoing the handlers from SetUp so
        // that they do not outlive the fixture.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
        for (const auto& [name, value] : demo.Variables) unsetenv(name.c_str());
    }
    // Counts rows of the demo system database's logon list. The tests expect 1 while an operator
    // is logged on and 0 once the run has ended.
    std::int64_t LogonRows() {
        return test::QueryInt64(demo.SysDir + "/ovaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST");
    }

    // Static and volatile sig_atomic_t because signal handlers write it; the out-of-class
    // definition below is what gives it storage.
    static volatile std::sig_atomic_t stop;
    test::TempDir tmp;
    demo::DemoEnvironment demo;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
};
volatile std::sig_atomic_t WizardEndings::stop = 0;

// The signal comes while the logon dialog is open, or once the operator is logged on and the
// wizard waits on its first page with the logon record in place.
TEST_P(WizardEndings, StopSignalEndsLikeAConfirmedCancel) {
    const int signal = GetParam();
    // Each signal is tried twice: first while the logon box is modal, then after a real logon,
    // with the wizard idle on its first page.
    for (const bool afterLogon : {false, true}) {
        SCOPED_TRACE(afterLogon ? "after logon" : "during logon");
        // The previous round's signal set the flag, so it is cleared before the next run.
        stop = 0;
        test::CallerWindowStandIn caller(demo.RuntimeDir, 123);
        ProductionBackend backend(ctx);
        LocalProgramPlatform platform(demo.RuntimeDir);
        bool signalled = false;
        std::int64_t rowsWhenSignalled = -1;
        QTimer poll;
        // The timer fires inside RunWizardProgram's loop and inside modal dialogs; every 20 ms it
        // looks at what is modal and acts at most once per state.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (signalled) return;
            auto* box = qobject_cast<TLogonBox*>(QApplication::activeModalWidget());
            if (box != nullptr && !afterLogon) {
                signalled = true;
                ::kill(::getpid(), signal);
            } else if (box != nullptr) {
                box->txtOpCode->setText(QStringLiteral("10"));
                box->txtPassword->setText(QString::fromStdString(demo.Password));
                box->OKBtn->click();
            } else if (afterLogon && ctx.Session.Operator.Code != 0 && QApplication::activeModalWidget() == nullptr) {
                signalled = true;
                rowsWhenSignalled = LogonRows();
                ::kill(::getpid(), signal);
            }
        });
        poll.start(20);
        const ProgramRun run =
            RunWizardProgram(ctx, backend, platform, {"123,1024,7," + QString::fromStdString(tmp.File("x.xml"))},
                             QString::fromStdString(demo.ProgramDir + "/rendo-wizard"));
        poll.stop();
        EXPECT_TRUE(run.loopRan);
        EXPECT_TRUE(signalled);
        if (afterLogon) {
            EXPECT_EQ(rowsWhenSignalled, 1);
        }
        ASSERT_FALSE(caller.Received().empty());
        // The last number of the POST is 1, the same value a Cancel answered with Yes sends; no
        // logon row may remain afterwards.
        EXPECT_EQ(caller.Received().back(), "POST 1024 7 1");
        EXPECT_EQ(LogonRows(), 0);
        // Cleared by hand; otherwise the next round's poll would take the previous logon as
        // already done.
        ctx.Session.Operator.Code = 0;
    }
}

// The same three signals that TearDown resets.
INSTANTIATE_TEST_SUITE_P(Signals, WizardEndings, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// While the wizard waits for the operator, no transaction of its own stays open on the system
// database: reads left open for a next step end once the display has nothing to do.
TEST_F(WizardEndings, NoReadStaysOpenWhileTheOperatorHasTheTurn) {
    test::CallerWindowStandIn caller(demo.RuntimeDir, 123);
    ProductionBackend backend(ctx);
    LocalProgramPlatform platform(demo.RuntimeDir);
    // -1 means not measured yet; it also keeps the poll acting until the count has been taken.
    std::int64_t openWhileWaiting = -1;
    bool loggedOn = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (openWhileWaiting >= 0) return;
        auto* box = qobject_cast<TLogonBox*>(QApplication::activeModalWidget());
        if (box != nullptr && !loggedOn) {
            loggedOn = true;
            box->txtOpCode->setText(QStringLiteral("10"));
            box->txtPassword->setText(QString::fromStdString(demo.Password));
            box->OKBtn->click();
        } else if (ctx.Session.Operator.Code != 0 && QApplication::activeModalWidget() == nullptr) {
            openWhileWaiting =
                test::QueryInt64(demo.SysDir + "/ovaccdef.fdb",
                                 "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
            ::kill(::getpid(), SIGTERM);
        }
    });
    poll.start(20);
    RunWizardProgram(ctx, backend, platform, {"123,1024,7," + QString::fromStdString(tmp.File("x.xml"))},
                     QString::fromStdString(demo.ProgramDir + "/rendo-wizard"));
    poll.stop();
    EXPECT_EQ(openWhileWaiting, 0);
    // Clears the operator code left by the logon, so the next test's context starts logged off.
    ctx.Session.Operator.Code = 0;
}

}  // namespace
}  // namespace rendo::ui
