// rendo-wizard: the linkage wizard.

#include <QApplication>
#include <QStringList>

#include "acc/app_context.h"
#include "platform/known_folders.h"
#include "ui/production_backend.h"
#include "ui/program_platform.h"
#include "ui/qt_user_interface.h"
#include "ui/wizard_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rendo::ui::QtUserInterface ui;
    rendo::AppContext ctx(ui);
    rendo::ui::ProductionBackend backend(ctx);
    rendo::ui::LocalProgramPlatform platform(rendo::RuntimeFolder());
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    const QString exePath = QApplication::applicationFilePath();
    ui.SetAnimationFile(QString::fromStdString(rendo::ProgramFolder()) + QStringLiteral("/progress.png"));
    rendo::ui::RunWizardProgram(ctx, backend, platform, args, exePath);
    return 0;
}
