#pragma once
// The wizard's backend over the export session: the logon dialog, the data choice, and the view of
// the chosen data that the form shows. The road itself (checks, shared and cloud steps, export,
// release) is the session's.

#include <functional>
#include <memory>

#include <QMetaObject>

#include "acc/records/app_context.h"
#include "platform/syori_kidou.h"
#include "session/export_session.h"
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
    AppInfoResult ReadAppInfo(AppInfoValues& values) override;
    std::unique_ptr<WizardExporter> CreateExporter(const QString& exePath, std::int32_t wparam,
                                                   const QString& file) override;
    QString ExporterFailureText() override;
    QString OutputTargetRefusal(const QString& target) override;
    bool InstalledVersionAccepted(const QString& requiredVersion) override;
    QString DocumentsDir() override;
    bool InitEnvironment(QString& failureText) override;
    bool CreateDataModule() override;
    LogonDialogOutcome Logon(QWidget* form) override;
    bool GetSysDef() override;
    void LoadGengo() override;
    void EndLogon() override { session_.EndLogon(); }
    void DisconnectSysDb() override;
    int SelectData(int processKind, int openDialog) override;
    bool AccDbConnected() override;
    void AccDatRelease(bool updateList) override;
    const ExportFacts& Facts() override { return session_.Facts(); }
    QString DataPath() override { return QString::fromStdString(session_.Chosen().DataPath); }
    void ClearLastData() override { session_.ClearLastData(); }
    void ReleaseData() override { session_.ReleaseData(); }
    void SaveLinkageSettings() override { session_.SaveLinkageSettings(); }
    ExportOutcome ExportFile(const ExportJob& job) override;
    std::optional<QStringList> PreviewExport(const ExportJob& job) override;
    DateTexts Dates() override;
    void SaveLinkageMemo() override;
    void StoreLinkageMemo() override;

    // The host-menu query of the library dialogs: nothing is launched from a menu here.
    static int MenuQueryProc(int code, const QString& text);
    // The named-process launcher as the library's hook: runs a registered process by name.
    int SyoriKidouProc(const QString& processName, int modal, const QString& parameters);
    TSyoriKidou& Launcher() { return launcher_; }

    // Picks the data to work on; nothing when none was picked. The default runs the data selection
    // dialog "VqDataSenkaku" through the launcher with the exporter's conditions.
    std::function<std::optional<ChosenData>(QWidget* parent)> ChooseData;
    // Where the dialogs of the data page attach.
    QWidget* MainForm = nullptr;

    TDM* DataModule() const { return session_.DataModule(); }
    ExportSession& Session() { return session_; }

private:
    AppContext& ctx_;
    ExportSession session_;
    std::optional<ChosenData> picked_;  // what the selection dialog told while it ran
    bool hooks_ = false;
    TSyoriKidou launcher_;
    QMetaObject::Connection idle_;  // ends the reads left open when the operator has the turn
};

}  // namespace rendo::ui
