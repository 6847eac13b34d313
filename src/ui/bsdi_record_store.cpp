/*
 * Provides two FormRecordStore implementations for TBSDI. TBSDIRecordStore forwards each call to
 * TFormRecordDb and passes the result through Shown with the context's UserInterface. Once a size
 * read has set readFailed_, it skips later inserts and puts. TBSDILocalSizeStore keeps places per
 * form and operator code in an INI file and swallows any exception. Both convert between QRect and
 * the top, left, height, width order.
 */
#include "ui/bsdi_record_store.h"

#include <QRect>
#include <QStringList>
#include <filesystem>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "session/shown_messages.h"

namespace rendo::ui {

TBSDIRecordStore::TBSDIRecordStore(TDM& dm) : ui_(dm.Ctx().Ui), db_(dm) {}

void TBSDIRecordStore::RecordOpen(const QString& jobName) { Shown(ui_, db_.RecordOpen(jobName.toStdString())); }

void TBSDIRecordStore::RecordClose(const QString& jobName) { Shown(ui_, db_.RecordClose(jobName.toStdString())); }

std::optional<QRect> TBSDIRecordStore::GetFormSize(const QString& formName) {
    // The flag is passed so the read can record a failure, which InsertFormSize and PutFormSize
    // then test.
    const auto place = Shown(ui_, db_.GetFormSize(formName.toStdString(), &readFailed_));
    if (!place) return std::nullopt;
    return QRect(place->Left, place->Top, place->Width, place->Height);
}

void TBSDIRecordStore::InsertFormSize(const QString& formName, const QRect& place, const QSize& defaultSize) {
    // A table that could not be read is not written either: one error is enough.
    if (readFailed_) return;
    Shown(ui_, db_.InsertFormSize(formName.toStdString(),
                                  TFormPlace{place.top(), place.left(), place.height(), place.width()},
                                  defaultSize.height(), defaultSize.width()));
}

void TBSDIRecordStore::PutFormSize(const QString& formName, const QRect& place) {
    if (readFailed_) return;
    Shown(ui_, db_.PutFormSize(formName.toStdString(),
                               TFormPlace{place.top(), place.left(), place.height(), place.width()}));
}

std::string TBSDILocalSizeStore::DefaultFile() {
    const std::string folder = UserAppDataFolder();
    // An empty folder gives an empty file name, and that turns both GetFormSize and PutFormSize
    // into no-ops.
    return folder.empty() ? std::string() : folder + "/rendo/form-size.ini";
}

std::optional<QRect> TBSDILocalSizeStore::GetFormSize(const QString& formName) {
    if (file_.empty()) return std::nullopt;
    try {
        const IniFile ini(file_);
        const QStringList parts =
            QString::fromStdString(ini.ReadString(formName.toStdString(), std::to_string(opCode_)))
                .split(QLatin1Char(','));
        // Any value that does not split into exactly four comma-separated parts, including one
        // with no comma, is treated as no memory.
        if (parts.size() != 4) return std::nullopt;
        int v[4] = {};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = parts.at(i).trimmed().toInt(&ok);
            if (!ok) return std::nullopt;
        }
        if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
        // For example, "10,20,300,400" is top 10, left 20, height 300, width 400, which gives
        // QRect(20, 10, 400, 300).
        return QRect(v[1], v[0], v[3], v[2]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The default size is ignored; inserting is the same as putting.
void TBSDILocalSizeStore::InsertFormSize(const QString& formName, const QRect& place, const QSize&) {
    PutFormSize(formName, place);
}

void TBSDILocalSizeStore::PutFormSize(const QString& formName, const QRect& place) {
    if (file_.empty()) return;
    try {
        std::error_code ec;
        // This uses the error_code overload, so a failed folder creation does not throw. Any later
        // write failure is caught below.
        std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
        IniFile ini(file_);
        ini.WriteString(formName.toStdString(), std::to_string(opCode_),
                        QStringLiteral("%1,%2,%3,%4")
                            .arg(place.top())
                            .arg(place.left())
                            .arg(place.height())
                            .arg(place.width())
                            .toStdString());
        ini.SetRenameNotDurable();
        ini.UpdateFileIfChanged();
    } catch (const std::exception&) {
    }
}

}  // namespace rendo::ui
