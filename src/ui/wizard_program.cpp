#include "ui/wizard_program.h"

#include <QApplication>
#include <QEventLoop>
#include <memory>

#include "ui/program_endings.h"
#include "ui/qt_user_interface.h"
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
    QCoreApplication::instance()->setProperty("applicationTitle", QStringLiteral("連動ﾃﾞｰﾀの作成"));

    {
        auto form = std::make_unique<TForm1>(ctx, backend, platform, args, exePath);
        run.formCreated = true;
        // A stop signal, the window destroyed by another program or the display lost end the run
        // like a confirmed Cancel.
        ProgramEndings endings([f = form.get()] { f->StopFromOutside(); },
                               [f = form.get()] { f->EndWithoutDisplay(); });
        // Message boxes of the Qt interface are owned by the wizard form while it lives.
        auto* qtUi = dynamic_cast<QtUserInterface*>(&ctx.Ui);
        if (qtUi != nullptr) qtUi->SetMainForm(form.get());
        if (form->FormCreate() && form->InitApplication()) {
            QApplication::processEvents();
            QApplication::restoreOverrideCursor();
            if (runLoop) {
                // The run ends when the wizard form closes, not when some other window does.
                QApplication::setQuitOnLastWindowClosed(false);
                QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
                QEventLoop loop;
                QObject::connect(form.get(), &TForm1::Closed, &loop, &QEventLoop::quit);
                form->show();
                endings.WatchWindow(form.get());
                run.loopRan = true;
                loop.exec();
            }
        } else {
            QApplication::processEvents();
        }
        endings.Finished();
        if (qtUi != nullptr) qtUi->SetMainForm(nullptr);
        run.exitStatus = form->ResultCode;
    }  // the form's destruction hands the result to the caller
    platform.ReleaseMutex();
    return run;
}

}  // namespace rendo::ui
