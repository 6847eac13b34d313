#pragma once
// The wizard's backend over the real layers: the data module, the logon dialog, the operator's
// settings, the chosen data with its checks, the export and the release at the end.

#include <functional>
#include <memory>

#include "acc/app_context.h"
#include "export/com_data_export.h"
#include "platform/syori_kidou.h"
#include "ui/wizard_backend.h"

namespace rendo {
class TDM;
}

namespace rendo::ui {

class ProductionBackend : public WizardBackend {
public:
    explicit ProductionBackend(AppContext& ctx);
    ~ProductionBackend() override;

    void InstallHooks(bool install) override;
    QString SystemDrive() override;
    int ReadAppInfo(AppInfoValues& values) override;
    std::unique_ptr<WizardExporter> CreateExporter(const QString& exePath, std::int32_t wparam,
                                                   const QString& file) override;
    bool InstalledVersionAccepted(const QString& requiredVersion) override;
    QString DocumentsDir() override;
    bool InitEnvironment() override;
    bool CreateDataModule() override;
    LogonOutcome Logon(QWidget* form) override;
    bool GetSysDef() override;
    void LoadGengo() override;
    void DeleteLogonInfo() override;
    bool SysDbConnected() override;
    void ConnectSysDb() override;
    void DisconnectSysDb() override;
    int SelectData(int processKind, int openDialog) override;
    bool AccDbConnected() override;
    void AccDatRelease(bool updateList) override;
    const ChosenDataFacts& Facts() override { return facts_; }
    QString DataPath() override { return QString::fromStdString(ctx_.SysDef.DataPath); }
    void ClearLastData() override;
    int CloudShareSend() override { return CloudShareStep(false); }
    bool AccDatConnect(bool mark) override;
    int SharedStore() override;
    ExportOutcome ExportFile(WizardExporter& exporter) override;
    QString DateText(const QDate& date) override;

    // The host-menu query of the library dialogs: nothing is launched from a menu here.
    static int MenuQueryProc(int code, const QString& text);
    // The named-process launcher as the library's hook: runs a registered process by name.
    int SyoriKidouProc(const QString& processName, int modal, const QString& parameters);
    TSyoriKidou& Launcher() { return launcher_; }

    // Picks the data to work on and writes DataPath: 1 chosen, else 0. The default runs the data
    // selection dialog "VqDataSenkaku" through the launcher with the exporter's conditions.
    std::function<int(QWidget* parent)> ChooseData;
    // Where the dialogs of the data page attach.
    QWidget* MainForm = nullptr;

    TDM* DataModule() const { return dm_.get(); }

private:
    bool Ask(const std::vector<std::string>& problemLines);
    int CheckAfterSelect();
    void ReleaseForReselect();
    int SharedReceive(bool automatic);
    int CloudShareStep(bool receive);
    void FillFacts();
    void ReleaseCompanyDb(int unmark);

    AppContext& ctx_;
    ChosenDataFacts facts_;
    std::string installedVersion_;
    TComDataExport* exporter_ = nullptr;
    std::unique_ptr<TDM> dm_;
    bool hooks_ = false;
    bool dataChosen_ = false;
    bool dataConnected_ = false;
    std::string lastDataPath_;
    TSyoriKidou launcher_;
};

}  // namespace rendo::ui
