#include "ui/bsdi_record_store.h"

#include <QRect>

namespace rendo::ui {

std::optional<QRect> TBSDIRecordStore::GetFormSize(const QString& formName) {
    const auto place = db_.GetFormSize(formName.toStdString(), &readFailed_);
    if (!place) return std::nullopt;
    return QRect(place->Left, place->Top, place->Width, place->Height);
}

void TBSDIRecordStore::InsertFormSize(const QString& formName, const QRect& place, const QSize& defaultSize) {
    // A table that could not be read is not written either: one error is enough.
    if (readFailed_) return;
    db_.InsertFormSize(formName.toStdString(), TFormPlace{place.top(), place.left(), place.height(), place.width()},
                       defaultSize.height(), defaultSize.width());
}

void TBSDIRecordStore::PutFormSize(const QString& formName, const QRect& place) {
    if (readFailed_) return;
    db_.PutFormSize(formName.toStdString(), TFormPlace{place.top(), place.left(), place.height(), place.width()});
}

}  // namespace rendo::ui
