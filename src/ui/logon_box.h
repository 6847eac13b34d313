#pragma once
// The logon dialog: operator code, password and the way of working (stand-alone or client of a
// database server). A successful attempt leaves the operator identity in the context and the
// system database connected.

#include "acc/records/app_context.h"
#include "ui/bsdi.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rendo {
class TDM;
}

namespace rendo::ui {

class TAppIniCreateBox;

class TLogonBox : public TBSDI {
    Q_OBJECT
public:
    TLogonBox(AppContext& ctx, TDM& dm, QWidget* mainForm);
    ~TLogonBox() override;

    // Set once the dialog is prepared; start-up shows it only then.
    bool Ready = false;
    // Who the logon let in, once the dialog was accepted.
    TLoggedOnOperator Operator;

    void OKBtnClick();
    // RunMode and the server-settings button follow the selected radio button.
    void ModeClick();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtOpCode = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblGroupID = nullptr;
    QLineEdit* txtGroupID = nullptr;
    QRadioButton* btnSA = nullptr;
    QRadioButton* btnCS = nullptr;
    QPushButton* btnServerSettei = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* btnUpPassword = nullptr;
    TAppIniCreateBox* AppIniCreateBox = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& ctx_;
    TDM& dm_;
};

}  // namespace rendo::ui
