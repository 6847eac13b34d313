#include "ui/program_resources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The file dialog's type column ("Folder") has no Japanese in Qt's own translations.
class FileTypeTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* source;
            const char* text;
        } kTexts[] = {{"Folder", "フォルダー"}, {"File Folder", "フォルダー"}, {"Drive", "ドライブ"},
                      {"File", "ファイル"},     {"Shortcut", "ショートカット"}, {"Alias", "エイリアス"},
                      {"Unknown", "不明"}};
        for (const auto& t : kTexts)
            if (std::strcmp(sourceText, t.source) == 0) return QString::fromUtf8(t.text);
        return {};
    }
    bool isEmpty() const override { return false; }
};

bool IsJapanese(const char* name) { return name != nullptr && std::strncmp(name, "ja", 2) == 0; }

}  // namespace

void PreferJapaneseLocale() {
    const char* all = std::getenv("LC_ALL");
    const char* time = std::getenv("LC_TIME");
    const char* lang = std::getenv("LANG");
    const char* effective = all != nullptr && *all != '\0' ? all : time != nullptr && *time != '\0' ? time : lang;
    if (IsJapanese(effective)) return;
    // Only a locale the C library has: anything else would leave the process in "C".
    const char* const kJapanese = "ja_JP.UTF-8";
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool available = std::setlocale(LC_ALL, kJapanese) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    if (available) setenv("LC_ALL", kJapanese, 1);
}

bool InstallJapaneseTranslations(QCoreApplication& app) {
    // Qt's own texts, dates and the standard dialogs' layout follow the default locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    const bool loaded = translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // Asked before the one above, so it fills what that one lacks.
    QCoreApplication::installTranslator(new FileTypeTranslator(&app));
    return loaded;
}

QFont JapaneseUiFont(const QFont& base) {
    QFont font = base;
    // Proportional faces first: a fixed-pitch one makes Latin text look typewritten.
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    for (const char* name : {"IPAPGothic", "IPA Pゴシック", "VL PGothic", "Noto Sans CJK JP", "Noto Sans JP",
                             "TakaoPGothic", "Source Han Sans JP"}) {
        const QString family = QString::fromUtf8(name);
        if (families.contains(family, Qt::CaseInsensitive)) {
            font.setFamilies({family});
            return font;
        }
    }
    // None installed: the platform's face, with any Japanese face for the glyphs it lacks.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace rendo::ui
