#pragma once
// The search conditions of the data selection list: code, data kind, name, person in charge and
// data version, and whether they apply at every opening.

#include <vector>

#include "acc/list/data_kensaku.h"
#include "ui/bsdi.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace rendo {
class TDM;
struct AppContext;
}  // namespace rendo

namespace rendo::ui {

class TDataListKensakuBox : public TBSDI {
    Q_OBJECT
public:
    TDataListKensakuBox(AppContext& ctx, TDM& dm, QWidget* parent);

    // Shows the record's conditions; on OK writes the chosen ones back and returns true.
    bool Execute(TDataKensakuRec& rec);
    // Fills the controls from a record (what Execute does before showing).
    void Show(const TDataKensakuRec& rec);
    // The record the controls describe (what OK stores), over `base`'s owner and sort.
    TDataKensakuRec Chosen(const TDataKensakuRec& base) const;

    QLineEdit* edtCode = nullptr;
    QComboBox* cmbKind = nullptr;
    QLineEdit* edtName = nullptr;
    QComboBox* cmbTanto = nullptr;
    QComboBox* cmbVersion = nullptr;
    QCheckBox* chkEveryTime = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FillLists();

    AppContext& ctx_;
    TDM& dm_;
    std::vector<std::int32_t> tantoCodes_;
    std::vector<std::pair<std::string, std::string>> versions_;  // version text, product name
};

}  // namespace rendo::ui
