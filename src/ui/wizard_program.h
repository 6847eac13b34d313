#pragma once
// The program body: single-instance guard, the wizard form's start-up, the message loop.

#include <QStringList>

#include "acc/records/app_context.h"
#include "ui/wizard_backend.h"

namespace rendo::ui {

inline constexpr const char* kCoopMutex = "LANOMAR000";
inline constexpr const char* kCoopToolsMutex = "LANOMAR_TOOLS";
inline constexpr const char* kOwnMutex = "SYOUSEI_RENDO";

struct ProgramRun {
    bool formCreated = false;
    bool loopRan = false;
    // The process's exit status, with the meanings of the caller's result: 0 the file was made,
    // 1 cancelled or stopped with information, 2 failed (start-up checks and bad arguments too).
    int exitStatus = 2;
};

// args: the command-line arguments without the program name. Runs the message loop unless told not
// to (tests drive the form themselves and then close it).
ProgramRun RunWizardProgram(AppContext& ctx, WizardBackend& backend, ProgramPlatform& platform,
                            const QStringList& args, const QString& exePath, bool runLoop = true);

}  // namespace rendo::ui
