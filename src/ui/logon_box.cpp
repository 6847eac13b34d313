/*
 * Builds a fixed-size logon dialog and runs one logon attempt per OK press. The dialog has an
 * operator-code field that takes up to 9 digits, a masked password field of up to 16 characters, a
 * hidden group field, a hidden password-change button, and radio buttons that choose stand-alone
 * or client mode. The constructor preselects the mode from the connection kind stored by the
 * settings dialog, and ModeClick copies the choice into the context's RunMode. OK passes the code
 * and a wiped copy of the password to LogonAttempt, with the settings dialog as the store. It then
 * shows the returned messages and accepts, refocuses the code or rejects, as the result says.
 */
#include "ui/logon_box.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "acc/road/logon.h"
#include "env/local_settings.h"
#include "session/shown_messages.h"
#include "ui/app_ini_create_box.h"
#include "ui/widget_factory.h"

namespace rendo::ui {

namespace {

// The logon reads and stores the settings through the dialog that owns them.
class SettingsDialogStore : public LogonSettingsStore {
public:
    // Holds only a reference to the dialog; the store lives only for one OKBtnClick call, so the
    // dialog it points at outlives it.
    explicit SettingsDialogStore(TAppIniCreateBox& box) : box_(box) {}
    void ReadSettings(RunMode runMode) override { box_.ReadSettings(runMode); }
    void StoreConnectKind(int kind) override { box_.StoreConnectKind(kind); }

private:
    TAppIniCreateBox& box_;
};

// Wipes the password's copy when the attempt is over.
struct SecretText {
    std::string text;
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as a dead
    // store before the string frees its buffer.
    ~SecretText() {
        volatile char* p = text.data();
        for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    }
};

}  // namespace

TLogonBox::TLogonBox(AppContext& ctx, TDM& dm, QWidget* mainForm) : TBSDI(mainForm), ctx_(ctx), dm_(dm) {
    Ready = false;
    setObjectName(QStringLiteral("LogonBox"));
    setWindowTitle(QStringLiteral("ログイン"));
    setFixedSize(420, 270);

    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("%1 を利用するには、").arg(QString::fromStdString(ctx_.SysDef.AppCaption)),
                       QRect(16, 12, 388, 20), Wrap::No);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("オペレータコードとパスワードを入力して下さい。"),
                       QRect(16, 34, 388, 20), Wrap::No);

    // The star allows the empty text, so a field cleared to nothing still passes the validator.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    MakeLabel(this, "lblOpCode", QStringLiteral("コード:"), QRect(40, 70, 90, 24), Wrap::No);
    txtOpCode = Make<QLineEdit>(this, "txtOpCode", QRect(134, 70, 120, 24));
    txtOpCode->setToolTip(QStringLiteral("オペレータコードを入力します。"));
    txtOpCode->setMaxLength(9);
    // The validator is parented to its field, so it is deleted with it.
    txtOpCode->setValidator(new QRegularExpressionValidator(digits, txtOpCode));

    MakeLabel(this, "lblPassword", QStringLiteral("パスワード:"), QRect(40, 102, 90, 24), Wrap::No);
    txtPassword = Make<QLineEdit>(this, "txtPassword", QRect(134, 102, 180, 24));
    txtPassword->setToolTip(QStringLiteral("パスワードを入力します。"));
    txtPassword->setMaxLength(16);
    txtPassword->setEchoMode(QLineEdit::Password);

    // No group logon in this system.
    lblGroupID = MakeLabel(this, "lblGroupID", QStringLiteral("グループ:"), QRect(40, 134, 90, 24), Wrap::No);
    txtGroupID = Make<QLineEdit>(this, "txtGroupID", QRect(134, 134, 120, 24));
    txtGroupID->setMaxLength(16);
    txtGroupID->setEchoMode(QLineEdit::Password);
    txtGroupID->setValidator(new QRegularExpressionValidator(digits, txtGroupID));
    lblGroupID->hide();
    txtGroupID->hide();

    // The group box sits at y 140, inside the slot of the group row; this works only because that
    // row is hidden.
    auto* mode = Make<QGroupBox>(this, "GroupBox1", QRect(16, 140, 388, 72));
    btnSA = Make<QRadioButton>(mode, "btnSA", QRect(16, 12, 220, 24));
    btnSA->setText(QStringLiteral("スタンドアロン"));
    btnSA->setToolTip(QStringLiteral("このコンピュータで管理しているデータを処理します。"));
    btnCS = Make<QRadioButton>(mode, "btnCS", QRect(16, 40, 220, 24));
    btnCS->setText(QStringLiteral("クライアント(C/S)"));
    btnCS->setToolTip(QStringLiteral("ネットワークに接続して、サーバーで管理しているデータを処理します。"));
    btnServerSettei = Make<QPushButton>(mode, "btnServerSettei", QRect(250, 38, 124, 28));
    btnServerSettei->setText(QStringLiteral("サーバー設定"));
    btnServerSettei->setToolTip(QStringLiteral("データサーバーの情報を設定します。"));
    btnServerSettei->setAutoDefault(false);

    btnUpPassword = Make<QPushButton>(this, "btnUpPassword", QRect(16, 226, 130, 30));
    btnUpPassword->setText(QStringLiteral("パスワードを変更 "));
    btnUpPassword->hide();
    OKBtn = Make<QPushButton>(this, "OKBtn", QRect(216, 226, 90, 30));
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setDefault(true);  // Enter in any field logs on
    CancelBtn = Make<QPushButton>(this, "CancelBtn", QRect(314, 226, 90, 30));
    CancelBtn->setText(QStringLiteral("キャンセル"));
    CancelBtn->setAutoDefault(false);
    ExecuteButton = OKBtn;

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the password goes to OK and logs on.
    txtPassword->installEventFilter(this);
    connect(btnSA, &QRadioButton::clicked, this, [this] { ModeClick(); });
    connect(btnCS, &QRadioButton::clicked, this, [this] { ModeClick(); });

    // The settings dialog must exist before the radio buttons are preset, since the stored
    // connection kind is read through it.
    AppIniCreateBox = new TAppIniCreateBox(ctx_, mainForm, this);
    connect(btnServerSettei, &QPushButton::clicked, this, [this] { AppIniCreateBox->ShowModal(); });
    if (RunModeOfConnectKind(AppIniCreateBox->ReadConnectKind()) == RunMode::Client)
        btnCS->setChecked(true);
    else
        btnSA->setChecked(true);
    // setChecked does not emit clicked, so ModeClick is called by hand to bring ctx_.RunMode and
    // the server button in line with the preset.
    ModeClick();
    // Set last, so a caller that checks Ready sees it true only when every widget and the mode are
    // in place.
    Ready = true;
}

TLogonBox::~TLogonBox() = default;

// The Enter key is consumed (true) even when OK is disabled, so the line edit never handles it
// itself.
bool TLogonBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The focus goes to OK, and the same Enter logs on.
            OKBtn->setFocus();
            if (OKBtn->isEnabled()) OKBtn->click();
            return true;
        }
    }
    return TBSDI::eventFilter(watched, event);
}

void TLogonBox::ModeClick() {
    // Writes straight into the shared context, so the mode is already changed for the logon
    // attempt and for the settings dialog before OK is pressed.
    ctx_.RunMode = btnCS->isChecked() ? RunMode::Client : RunMode::StandAlone;
    btnServerSettei->setEnabled(btnCS->isChecked());
}

// Re-applies the button state at each show and puts the caret in the code field first; raise and
// activateWindow bring the dialog to the front.
void TLogonBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    btnServerSettei->setEnabled(btnCS->isChecked());
    txtOpCode->setFocus();
    raise();
    activateWindow();
}

// The SecretText destructor wipes the password copy on every return path below.
void TLogonBox::OKBtnClick() {
    SettingsDialogStore store(*AppIniCreateBox);
    SecretText password{txtPassword->text().toStdString()};
    const LogonResult result =
        LogonAttempt(dm_, store, ctx_.RunMode, txtOpCode->text().toStdString(), password.text);
    ShowAccMessages(ctx_.Ui, result.Messages);
    // The result is checked in a fixed order: success, then focus on code, then close. If none
    // holds, the dialog stays open with its fields unchanged.
    if (result.Success()) {
        Operator = result.Operator;
        accept();
        return;
    }
    if (result.FocusCode()) {
        txtOpCode->setFocus();
        txtOpCode->selectAll();
        return;
    }
    if (result.CloseDialog()) reject();
}

}  // namespace rendo::ui
