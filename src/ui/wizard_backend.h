#pragma once
// What the wizard form needs from the layers below. The program wires the real operations; tests
// answer with fakes. Kept small so that the form's rules can be driven without databases.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

#include "acc/records/date_texts.h"
#include "env/app_info.h"
#include "export/com_data_export.h"
#include "session/session_outcomes.h"

class QWidget;

namespace rendo::ui {

// The exporter as the form sees it: its kind and envelope. The job the pages build goes to the
// backend as a value.
class WizardExporter {
public:
    virtual ~WizardExporter() = default;
    virtual QString KindCode() const = 0;
    virtual QString BusinessPrefix() const = 0;
    virtual QString SourceName() const = 0;
    virtual QString TargetName() const = 0;
    virtual QString TitleText() const = 0;
    virtual QString RequiredVersion() const = 0;
    // The intermediate file the caller named, else the one remembered from the last run.
    virtual QString RememberedFile() const = 0;
};

struct AppInfoValues {
    QString Oem;
    QString AppTitle;  // [Zaimu] AppTitle
    QString OptionUrl;
};

// How the logon dialog ended: it could not be shown, the operator logged on, or it was closed
// without a logon (each attempt's own outcome stays inside the dialog).
enum class LogonDialogOutcome { Unusable, LoggedOn, Cancelled };

class WizardBackend {
public:
    virtual ~WizardBackend() = default;

    // Start-up.
    virtual void InstallHooks(bool install) = 0;
    virtual QString SystemDrive() = 0;
    virtual AppInfoResult ReadAppInfo(AppInfoValues& values) = 0;
    // None when it cannot be made; ExporterFailureText then says why (empty: the general text).
    virtual std::unique_ptr<WizardExporter> CreateExporter(const QString& exePath, std::int32_t wparam,
                                                           const QString& file) = 0;
    virtual QString ExporterFailureText() { return {}; }
    // Why the file may not be the intermediate file (a database or settings file of the
    // environment, a link planted in a shared folder); empty when it may.
    virtual QString OutputTargetRefusal(const QString& /*target*/) { return {}; }
    virtual bool InstalledVersionAccepted(const QString& requiredVersion) = 0;
    virtual QString DocumentsDir() = 0;
    // Environment record and local settings; false when it failed, with a more specific text in
    // `failureText` when there is one.
    virtual bool InitEnvironment(QString& failureText) = 0;
    virtual bool CreateDataModule() = 0;

    // Logon and the operator's settings.
    virtual LogonDialogOutcome Logon(QWidget* form) = 0;
    virtual bool GetSysDef() = 0;
    virtual void LoadGengo() = 0;
    // Deletes the operator's logon record and disconnects the system database.
    virtual void EndLogon() = 0;
    virtual void DisconnectSysDb() = 0;

    // The data page: select and connect a data; 1 when one is chosen and connected.
    virtual int SelectData(int processKind, int openDialog) = 0;
    virtual bool AccDbConnected() = 0;
    virtual void AccDatRelease(bool updateList) = 0;
    // The chosen data's facts, as read when it was selected.
    virtual const ExportFacts& Facts() = 0;
    virtual QString DataPath() = 0;
    virtual void ClearLastData() = 0;

    // Shutdown of a connected data: cloud send, release with the data-list row, shared store; a
    // failed release is shown.
    virtual void ReleaseData() = 0;
    // At the end of the run: the linkage settings written back; a failure is shown.
    virtual void SaveLinkageSettings() {}

    // The finish step: writes the job's file through the exporter and reports failures itself.
    virtual ExportOutcome ExportFile(const ExportJob& job) = 0;
    // What the export of `job` will write: a header and one line per form beginning with its id,
    // from the pass that makes the file Finish puts in place; one line of explanation when it
    // cannot run; empty when the exporter writes no forms; nothing when the operator cancelled it.
    virtual std::optional<QStringList> PreviewExport(const ExportJob& job) = 0;

    // Date texts as the operator's settings want them (era or Western).
    virtual DateTexts Dates() = 0;

    // The linkage memo of the corporate-tax kinds: after a data is shown, the memo is moved into
    // the registry and written to the work folder; after the export it is stored back.
    virtual void SaveLinkageMemo() = 0;
    virtual void StoreLinkageMemo() = 0;
};

// Single-instance locks and the window of the program that started the tool.
class ProgramPlatform {
public:
    virtual ~ProgramPlatform() = default;
    virtual bool MutexExists(const std::string& name) = 0;
    virtual bool CreateMutex(const std::string& name) = 0;
    virtual void ReleaseMutex() = 0;
    virtual void EnableWindow(std::uint32_t window, bool enable) = 0;
    virtual void SetForegroundWindow(std::uint32_t window) = 0;
    virtual void PostMessage(std::uint32_t window, std::uint32_t message, std::int32_t wparam,
                             std::int32_t lparam) = 0;
};

}  // namespace rendo::ui
