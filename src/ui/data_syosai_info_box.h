#pragma once
// The details of one data of the selection list, read from the data's own information: state,
// folder, kind, names, period and counts. The display name and two guard marks can be changed,
// a data left in use recovered, and the data rebuilt (F7).

#include <QString>
#include <string>

#include "acc/records/data_infomation_rec.h"
#include "acc/records/data_list_rec.h"
#include "ui/bsdi.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rendo {
class TDM;
struct AppContext;
class TDataSentakuListCtl;
}  // namespace rendo

namespace rendo::ui {

class TDataSyosaiInfoBox : public TBSDI {
    Q_OBJECT
public:
    TDataSyosaiInfoBox(AppContext& ctx, TDM& dm, QWidget* parent);

    // What the selection dialog reads back after OK.
    struct Result {
        std::string DisplayName;
        bool Recover = false;
        std::int32_t UpdateLock = 0;
        std::int32_t ReadOnly = 0;
    };

    // The row to show; `editable` is false for shared data still on the shared server.
    void SetRow(const TDataListRec& row, bool editable);
    // 1 OK, 2 cancelled.
    int ShowModal();
    const Result& Output() const { return out_; }
    bool Rebuilt() const { return rebuilt_; }
    const TDataInfomationRec& Info() const { return info_; }
    bool RecoveryOffered() const;

    void OkClick();
    void Rebuild();  // F7

    // The selection dialog's list, where a client's rebuild locks the row while it runs.
    TDataSentakuListCtl* List = nullptr;

    // Value labels, named after their captions.
    QLabel* lblState = nullptr;
    QLabel* lblFolder = nullptr;
    QLabel* lblCode = nullptr;
    QLabel* lblKind = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblKana = nullptr;
    QLineEdit* edtDataName = nullptr;
    QLabel* lblNendo = nullptr;
    QLabel* lblKikan = nullptr;
    QLabel* lblTantou = nullptr;
    QLabel* lblBumon = nullptr;
    QLabel* lblSiten = nullptr;
    QLabel* lblSiwake = nullptr;
    QLabel* lblNoRestriction = nullptr;
    QCheckBox* chkRecover = nullptr;
    QCheckBox* chkUpdateLock = nullptr;
    QCheckBox* chkReadOnly = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnRebuild = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadFields();

    AppContext& ctx_;
    TDM& dm_;
    TDataListRec row_;
    bool rowEditable_ = true;
    TDataInfomationRec info_;
    bool hasData_ = false;
    Result out_;
    bool rebuilt_ = false;
};

// The data kind name of the details for (kind, code type); "設定なし" for others.
std::string SyosaiKindName(int kind, int codeType);

}  // namespace rendo::ui
