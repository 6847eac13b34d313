#pragma once
// The base dialog's history and size memory kept in the connected company database, and the size
// memory kept in the operator's own folder while no company data is attached.

#include <string>

#include "acc/store/form_record_store.h"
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

// Place and size per form and operator in an INI file ("[form] operator=top,left,height,width").
// No history: that belongs to a company data. A file that cannot be read or written costs only
// the memory, so nothing is shown.
class TBSDILocalSizeStore : public FormRecordStore {
public:
    TBSDILocalSizeStore(std::string file, std::int32_t opCode) : file_(std::move(file)), opCode_(opCode) {}
    // The file in the user's application-data folder.
    static std::string DefaultFile();

    void RecordOpen(const QString&) override {}
    void RecordClose(const QString&) override {}
    std::optional<QRect> GetFormSize(const QString& formName) override;
    void InsertFormSize(const QString& formName, const QRect& place, const QSize& defaultSize) override;
    void PutFormSize(const QString& formName, const QRect& place) override;

private:
    std::string file_;
    std::int32_t opCode_;
};

}  // namespace rendo::ui
