#include "ui/bsdi_record_store.h"

#include <QRect>

#include "acc/app_context.h"
#include "acc/data_module.h"

namespace rendo::ui {

TBSDIRecordStore::TBSDIRecordStore(TDM& dm) : ui_(dm.Ctx().Ui), db_(dm) {}

void TBSDIRecordStore::RecordOpen(const QString& jobName) { Shown(ui_, db_.RecordOpen(jobName.toStdString())); }

void TBSDIRecordStore::RecordClose(const QString& jobName) { Shown(ui_, db_.RecordClose(jobName.toStdString())); }

std::optional<QRect> TBSDIRecordStore::GetFormSize(const QString& formName) {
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

}  // namespace rendo::ui
