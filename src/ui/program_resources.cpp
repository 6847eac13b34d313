#include "ui/program_resources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/known_folders.h"

namespace rendo::ui {

QString ProgressAnimationFile(const QString& exePath) {
    const QString name = QStringLiteral("/progress.png");
    for (const QString& folder : {QString::fromStdString(ProgramFolder()), QString::fromStdString(ProgramDataFolder()),
                                  QFileInfo(exePath).absolutePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder + name).isFile()) return folder + name;
    }
    return {};
}

bool InstallJapaneseTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Standard dialogs take their wording and layout direction from the default locale too.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    return true;
}

}  // namespace rendo::ui
