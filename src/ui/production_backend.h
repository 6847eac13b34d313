#pragma once
// The wizard's backend over the real layers. Steps whose operations are not wired yet answer
// so that the run ends safely (the caller then receives "failed").

#include "acc/app_context.h"
#include "export/com_data_export.h"
#include "ui/wizard_backend.h"

namespace rendo::ui {

class ProductionBackend : public WizardBackend {
public:
    explicit ProductionBackend(AppContext& ctx) : ctx_(ctx) {}

    void InstallHooks(bool) override {}
    QString SystemDrive() override;
    int ReadAppInfo(AppInfoValues& values) override;
    std::unique_ptr<WizardExporter> CreateExporter(const QString& exePath, std::int32_t wparam,
                                                   const QString& file) override;
    bool InstalledVersionAccepted(const QString& requiredVersion) override;
    QString DocumentsDir() override;
    bool InitEnvironment() override;
    bool CreateDataModule() override { return true; }
    // No logon dialog yet: the run ends as a failed start.
    LogonOutcome Logon(QWidget*) override { return LogonOutcome::Unusable; }
    bool GetSysDef() override { return false; }
    void LoadGengo() override {}
    void DeleteLogonInfo() override {}
    bool SysDbConnected() override { return false; }
    void ConnectSysDb() override {}
    void DisconnectSysDb() override {}
    int SelectData(int, int) override { return 0; }
    bool AccDbConnected() override { return false; }
    void AccDatRelease(bool) override {}
    const ChosenDataFacts& Facts() override { return facts_; }
    QString DataPath() override { return QString::fromStdString(ctx_.SysDef.DataPath); }
    void ClearLastData() override {}
    int CloudShareSend() override { return 1; }
    bool AccDatConnect(bool) override { return false; }
    int SharedStore() override { return 1; }
    ExportOutcome ExportFile(WizardExporter& exporter) override;
    QString DateText(const QDate& date) override;

private:
    AppContext& ctx_;
    ChosenDataFacts facts_;
    std::string installedVersion_;
    TComDataExport* exporter_ = nullptr;
};

}  // namespace rendo::ui
