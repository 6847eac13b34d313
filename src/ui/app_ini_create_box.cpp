/*
 * Edits the data-server part of the context's SysDef and writes it through LocalSettingsFile. Each
 * time the dialog is shown, FillFromSettings rereads the client settings into SysDef and copies
 * them into the fields. OK copies the fields back into SysDef, checks the required values and
 * saves, and it closes only if the save did not throw. Every file operation builds a fresh
 * LocalSettingsFile from SysDef.IniFile and the tool's default database password, so nothing is
 * kept between calls. ComputerNames and Browse are replaceable function members that the
 * constructor fills in.
 */
#include "ui/app_ini_create_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/file_paths.h"
#include "platform/text_case.h"
#include "ui/computer_list.h"
#include "ui/widget_factory.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const kBrowsePrompt =
    "サーバーのコンピュータを選択して下さい。サーバーのコンピュータがリストに無い場合は、"
    "[ｷｬﾝｾﾙ]を押してコンピュータ名を入力して下さい。";

}  // namespace

// Leading slashes are stripped and exactly one is put back. For example, "//srv/data" becomes
// "/srv/data". A result that is empty after normalising gives "/", which is why DataFolder checks
// for a blank server folder first.
std::string ServerDataFolder(const std::string& serverDir) {
    std::string dir = NormalisePathDelimiters(serverDir);
    while (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
    return "/" + dir;
}

TAppIniCreateBox::TAppIniCreateBox(AppContext& ctx, QWidget* mainForm, QWidget* parent)
    : TBSDI(mainForm, parent), ctx_(ctx) {
    setObjectName(QStringLiteral("AppIniCreateBox"));
    setWindowTitle(QStringLiteral("データサーバーの設定"));
    setFixedSize(440, 250);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("データサーバーを利用するための設定を行います。"),
                       QRect(16, 12, 408, 20), Wrap::No);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("データサーバーの情報を入力して下さい。"), QRect(16, 34, 408, 20),
                       Wrap::No);

    MakeLabel(this, "lblHostName", QStringLiteral("コンピュータ名:"), QRect(16, 72, 150, 24), Wrap::No);
    txtHostName = Make<QLineEdit>(this, "txtHostName", QRect(170, 72, 170, 24));
    txtHostName->setToolTip(QStringLiteral("接続先のコンピューター名またはIPアドレスを入力して下さい。"));
    btnCompShow = Make<QPushButton>(this, "btnCompShow", QRect(346, 71, 78, 26));
    btnCompShow->setText(QStringLiteral("参照"));
    btnCompShow->setToolTip(QStringLiteral("ネットワークに接続されているコンピュータを表示します。"));
    // Not auto-default, so Enter in the host field still reaches btnOK, the default button, rather
    // than the browse button.
    btnCompShow->setAutoDefault(false);

    // A server here has no drives: the place is the folder on the server, shown whole.
    MakeLabel(this, "lblDataPath", QStringLiteral("データの場所:"), QRect(16, 106, 150, 24), Wrap::No);
    // The path comes only from DataFolder, so the field is for display and cannot be typed into.
    txtDataPath = Make<QLineEdit>(this, "txtDataPath", QRect(170, 106, 254, 24));
    txtDataPath->setReadOnly(true);
    txtDataPath->setEnabled(false);
    txtDataPath->setToolTip(QStringLiteral("データパス名を入力して下さい。"));

    // Kept for the settings they carry; the user does not edit them.
    MakeLabel(this, "lblUserName", QStringLiteral("データベースのユーザー:"), QRect(16, 140, 150, 24), Wrap::No)
        ->hide();
    // Hidden and disabled, but still filled from SysDef on show and still checked and saved by OK.
    txtUserName = Make<QLineEdit>(this, "txtUserName", QRect(170, 140, 170, 24));
    txtUserName->hide();
    txtUserName->setEnabled(false);
    MakeLabel(this, "lblPassWord", QStringLiteral("データベースのパスワード:"), QRect(16, 170, 150, 24), Wrap::No)
        ->hide();
    txtPassWord = Make<QLineEdit>(this, "txtPassWord", QRect(170, 170, 170, 24));
    txtPassWord->setEchoMode(QLineEdit::Password);
    txtPassWord->hide();
    txtPassWord->setEnabled(false);

    btnOK = Make<QPushButton>(this, "btnOK", QRect(236, 206, 90, 30));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = Make<QPushButton>(this, "btnCancel", QRect(334, 206, 90, 30));
    btnCancel->setText(QStringLiteral("キャンセル"));
    btnCancel->setAutoDefault(false);
    // This lets F12 click OK through TBSDI::keyPressEvent while the frame is a dialog border.
    ExecuteButton = btnOK;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCompShow, &QPushButton::clicked, this, [this] { btnCompShowClick(); });

    // The computer name is read when the list is asked for, not when the dialog is built.
    ComputerNames = [this] { return KnownComputerNames(Q(ctx_.SysDef.ComputerName)); };
    Browse = &BrowseComputers;
}

bool TAppIniCreateBox::CreateDefaultFile() { return File().CreateDefaultFile(ctx_.SysDef, ctx_.RunMode); }

bool TAppIniCreateBox::SaveSettings() { return File().SaveSettings(ctx_.SysDef, ctx_.RunMode); }

// Takes the run mode as an argument; the other operations use ctx_.RunMode.
int TAppIniCreateBox::ReadSettings(RunMode runMode) { return File().ReadSettings(ctx_.SysDef, runMode); }

void TAppIniCreateBox::StoreConnectKind(int kind) { File().StoreConnectKind(kind); }

int TAppIniCreateBox::ReadConnectKind() const { return File().ReadConnectKind(); }

void TAppIniCreateBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // Runs on every show, so reopening the dialog discards unsaved edits and rereads the file.
    FillFromSettings();
    txtHostName->setFocus();
}

void TAppIniCreateBox::FillFromSettings() {
    // The server settings stay in the record even when the dialog is then cancelled.
    ReadSettings(RunMode::Client);
    const TSystemDef& sd = ctx_.SysDef;
    txtHostName->setText(Q(sd.ServerName));
    // Remembered so that OK stores the folder it read unchanged.
    shownSysDir_ = sd.SysDir;
    txtDataPath->setText(Q(DataFolder()));
    // Shows the start of a long path rather than its end.
    txtDataPath->setCursorPosition(0);
    txtUserName->setText(Q(sd.DbUser));
    txtPassWord->setText(Q(sd.DbPassword));
}

std::string TAppIniCreateBox::DataFolder() const {
    // The folder read stays; without one the product's server folder, never "/" made from nothing.
    if (!shownSysDir_.empty()) return shownSysDir_;
    const std::string serverDir = Q(ctx_.Prd.PrdServerDir).trimmed().toStdString();
    // For example, a PrdServerDir of "  data " trims to "data" and gives "/data". A blank one
    // gives an empty string.
    return serverDir.empty() ? std::string() : ServerDataFolder(serverDir);
}

void TAppIniCreateBox::btnCompShowClick() {
    // An empty optional from Browse leaves the typed host name as it is.
    if (auto chosen = Browse(this, QString::fromUtf8(kBrowsePrompt), ComputerNames())) txtHostName->setText(*chosen);
}

void TAppIniCreateBox::btnOKClick() {
    TSystemDef& sd = ctx_.SysDef;
    // SysDef is changed before any check, so a refused OK still leaves the folded values in
    // memory. The host name and password are lower-cased and the user name is upper-cased.
    sd.ServerName = LowerAscii(txtHostName->text().toStdString());
    sd.SysDir = DataFolder();
    sd.DbUser = UpperAscii(txtUserName->text().toStdString());
    sd.DbPassword = LowerAscii(txtPassWord->text().toStdString());
    // These three flags are reset to 0 on every OK.
    sd.GoGlobal = sd.GroupMode = sd.ServerFlag = 0;
    auto refuse = [this](const char* text) {
        ctx_.Ui.Message(MessageKind::Error, text, Buttons::Yes);
    };
    // Stand-alone mode clears the server name instead of requiring one.
    if (ctx_.RunMode == RunMode::StandAlone) {
        sd.ServerName.clear();
    } else if (QString::fromStdString(sd.ServerName).trimmed().isEmpty()) {
        refuse("コンピュータ名が指定されていません。\r入力してください。");
        txtHostName->setFocus();
        return;
    }
    if (QString::fromStdString(sd.DbUser).trimmed().isEmpty()) {
        refuse("データベースのユーザーが指定されていません。\r入力してください。");
        return;
    }
    if (QString::fromStdString(sd.DbPassword).trimmed().isEmpty()) {
        refuse("データベースのパスワードが指定されていません。\r入力してください。");
        return;
    }
    // Only an exception keeps the dialog open here; the bool that SaveSettings returns is not
    // looked at.
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        // The old file stays; saying so beats closing as if it had been saved.
        ctx_.Ui.Message(MessageKind::Error, std::string("設定ファイルの保存に失敗しました。\r") + e.what());
        return;
    }
    // accept goes through TBSDI::done, which stores the size and history.
    accept();
}

}  // namespace rendo::ui
