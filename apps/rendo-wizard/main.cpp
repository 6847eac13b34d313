// rendo-wizard: the linkage wizard.

#include <QApplication>
#include <QStringList>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "acc/records/app_context.h"
#include "db/database.h"
#include "db/embedded_engine.h"
#include "platform/core_dumps.h"
#include "platform/known_folders.h"
#include "platform/stop_signals.h"
#include "standard_options.h"
#include "ui/focus_trace.h"
#include "ui/production_backend.h"
#include "ui/program_platform.h"
#include "ui/program_resources.h"
#include "ui/qt_user_interface.h"
#include "ui/wizard_program.h"

namespace {

constexpr const char* kHelp =
    "使い方: rendo-wizard [WINDOW,MESSAGE,WPARAM,FILE]\n"
    "財務データの固定資産台帳から減価償却の中間ファイルを作成するウィザードを開きます。\n"
    "\n"
    "  WINDOW,MESSAGE,WPARAM,FILE  呼び出し元のウィンドウ、メッセージ番号、WPARAM と中間ファイル。\n"
    "                              終了時に結果 (0 作成、1 取消、2 失敗) をウィンドウに送ります。\n"
    "  -h, --help                  この説明を表示して終了する\n"
    "  -V, --version               バージョンを表示して終了する\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything holds a password.
    rendo::DisableCoreDumps();
    // Answered before Qt starts, so that no display is needed.
    if (const auto status = rendo::AnswerStandardOptions(argc, argv, "rendo-wizard", kHelp, std::cout)) return *status;
    // SIGINT, SIGTERM and SIGHUP end the wizard like a confirmed Cancel (ui/program_endings);
    // the database client must not shut the connections down on them first.
    // Before any thread: it sets the engine's variables.
    rendo::db::PrepareEmbeddedEngine();
    static volatile std::sig_atomic_t stop = 0;
    rendo::StopSignals::Install(stop);
    rendo::db::KeepConnectionsOnSignals();
    rendo::ui::PreferJapaneseLocale();
    QApplication app(argc, argv);
    QApplication::setFont(rendo::ui::JapaneseUiFont(QApplication::font()));
    rendo::ui::QtUserInterface ui;
    rendo::AppContext ctx(ui);
    rendo::ui::ProductionBackend backend(ctx);
    rendo::ui::LocalProgramPlatform platform(rendo::RuntimeFolder());
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    const QString exePath = QApplication::applicationFilePath();
    ui.SetAnimationFile(rendo::ui::ProgressAnimationFile(exePath));
    rendo::ui::InstallJapaneseTranslations(app);
    // For a walk driven by keys: where each key will land.
    if (const char* trace = std::getenv("RENDO_TRACE_FOCUS"); trace != nullptr && *trace != '\0')
        rendo::ui::TraceFocus(std::cerr);
    return rendo::ui::RunWizardProgram(ctx, backend, platform, args, exePath).exitStatus;
}
