#include "ui/wizard_program.h"

#include <QApplication>
#include <memory>

#include "ui/wizard_form.h"

namespace rendo::ui {

ProgramRun RunWizardProgram(AppContext& ctx, WizardBackend& backend, ProgramPlatform& platform,
                            const QStringList& args, const QString& exePath, bool runLoop) {
    ProgramRun run;
    struct Guard {
        const char* name;
        const char* message;
    } const guards[] = {
        {kCoopMutex, "Palvrin財務が起動しています。同時に起動することは出来ません。"},
        {kCoopToolsMutex, "Palvrin財務ツールが起動しています。同時に起動することは出来ません。"},
        {kOwnMutex, "アプリケーションは既に起動しています。"},
    };
    for (const Guard& g : guards) {
        if (platform.MutexExists(g.name)) {
            MessageRequest request;
            request.kind = MessageKind::Information;
            request.text = g.message;
            ctx.Ui.ShowMessage(request);
            return run;
        }
    }
    platform.CreateMutex(kOwnMutex);
    QApplication::setApplicationName(QStringLiteral("連動ﾃﾞｰﾀの作成"));

    {
        auto form = std::make_unique<TForm1>(ctx, backend, platform, args, exePath);
        run.formCreated = true;
        if (form->FormCreate() && form->InitApplication()) {
            QApplication::processEvents();
            QApplication::restoreOverrideCursor();
            if (runLoop) {
                form->show();
                run.loopRan = true;
                QApplication::exec();
            }
        } else {
            QApplication::processEvents();
        }
    }  // the form's destruction hands the result to the caller
    platform.ReleaseMutex();
    return run;
}

}  // namespace rendo::ui
