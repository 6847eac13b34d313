#pragma once
// What the wizard program finds beside itself or on the system: the progress animation and the
// Japanese translations of Qt's own dialogs.

#include <QFont>
#include <QString>

class QCoreApplication;

namespace rendo::ui {

// progress.png of the program folder, else of the installation's shared folder or the executable's
// folder; empty when none has it, and the progress dialogs then show no animation.
QString ProgressAnimationFile(const QString& exePath);

// Before the application object is made: a caller running under another locale still gets Japanese
// dates and texts from Qt (the Japanese locale of the C library, when it is installed).
void PreferJapaneseLocale();

// Japanese for Qt's own texts and dates whatever the caller's locale: the default locale, Qt's
// translations and the texts those lack. False when Qt's translations are not installed.
bool InstallJapaneseTranslations(QCoreApplication& app);

// The base font with a proportional Japanese face (IPAPGothic first); the base face when none is there.
QFont JapaneseUiFont(const QFont& base);

}  // namespace rendo::ui
