#pragma once
// The data-server settings dialog ("データサーバーの設定") and the operations on the local settings
// file that start-up and the logon dialog use through it.

#include <QStringList>
#include <functional>
#include <optional>

#include "acc/records/app_context.h"
#include "env/local_settings.h"
#include "ui/bsdi.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rendo::ui {

class TAppIniCreateBox : public TBSDI {
    Q_OBJECT
public:
    TAppIniCreateBox(AppContext& ctx, QWidget* mainForm, QWidget* parent = nullptr);

    // The file operations; the file is the environment record's IniFile.
    bool CreateDefaultFile();
    bool SaveSettings();
    int ReadSettings(RunMode runMode);
    void StoreConnectKind(int kind);
    int ReadConnectKind() const;

    void btnOKClick();
    void btnCompShowClick();

    // Names offered behind "参照" and the list dialog itself; tests replace the dialog.
    std::function<QStringList()> ComputerNames;
    std::function<std::optional<QString>(QWidget*, const QString&, const QStringList&)> Browse;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtHostName = nullptr;
    QPushButton* btnCompShow = nullptr;
    QLineEdit* txtDataPath = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassWord = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillFromSettings();
    LocalSettingsFile File() const { return LocalSettingsFile(ctx_.SysDef.IniFile, ctx_.Tool.DefaultDbPassword); }

    // The folder OK stores: the one read, else the product's server folder.
    std::string DataFolder() const;

    AppContext& ctx_;
    std::string shownSysDir_;  // the server section's folder as read
};

// The product's server folder as an absolute path on the server.
std::string ServerDataFolder(const std::string& serverDir);

}  // namespace rendo::ui
