#pragma once
// The base dialog's history and size memory kept in the connected company database.

#include "acc/form_record_store.h"
#include "ui/bsdi.h"

namespace rendo::ui {

class TBSDIRecordStore : public FormRecordStore {
public:
    explicit TBSDIRecordStore(TDM& dm);

    // Each shows its own failure.
    void RecordOpen(const QString& jobName) override;
    void RecordClose(const QString& jobName) override;
    std::optional<QRect> GetFormSize(const QString& formName) override;
    void InsertFormSize(const QString& formName, const QRect& place, const QSize& defaultSize) override;
    void PutFormSize(const QString& formName, const QRect& place) override;

private:
    UserInterface& ui_;
    TFormRecordDb db_;
    bool readFailed_ = false;
};

}  // namespace rendo::ui
