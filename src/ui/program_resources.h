#pragma once
// What the wizard program finds beside itself or on the system: the progress animation and the
// Japanese translations of Qt's own dialogs.

#include <QString>

class QCoreApplication;

namespace rendo::ui {

// progress.png of the program folder, else of the installation's shared folder or the executable's
// folder; empty when none has it, and the progress dialogs then show no animation.
QString ProgressAnimationFile(const QString& exePath);

// Loads Qt's Japanese translations so that the standard dialogs (the file dialog of "参照") read in
// Japanese; false when they are not installed.
bool InstallJapaneseTranslations(QCoreApplication& app);

}  // namespace rendo::ui
