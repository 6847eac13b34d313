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
#include "session/session_outcomes.h"

class QWidget;

namespace rendo::ui {

// Facts of the chosen company data that the form and the exporter use.
struct ChosenDataFacts {
    int DataType = 1;  // 1 corporate, 2 individual, 3 medical corporation
    QString KindName;
    QString SubKindName;
    int CodeType = 0;
    QString Shougou;
    int Nendo = 0;
    QDate Kishu;
    QDate Kimatu;
    int Sime = 31;
    int FirstPeriod = 0;
    int LastPeriod = 15;
    int LastPeriodNo = 15;
    int TaxExclusive = 0;
    int SimplifiedTax = 0;
    int BusinessKind = 0;
    int MidYearStartType = 0;  // 1 or above: the data starts in the middle of its fiscal year
    int Rounding = 0;          // depreciation rounding (income-tax kinds pass it on)
};

// The calculation conditions the pages hand to the exporter and the summary reads back.
struct ExportConditions {
    int FirstPeriod = 0;
    int LastPeriod = 0;
    int LastPeriodNo = 0;
    int ClosingDay = 99;
    int TaxExclusive = 0;
    int SimplifiedTax = 0;
    int SalesTaxMethod = 0;
    int DataType = 0;
    int IncomeKind = 0;
    int Rounding = 0;
    bool InnerDetail = false;  // income tax: include the inner details of the return
};

// The exporter as the form sees it.
class WizardExporter {
public:
    virtual ~WizardExporter() = default;
    virtual QString KindCode() const = 0;
    virtual QString BusinessPrefix() const = 0;
    virtual QString SourceName() const = 0;
    virtual QString TargetName() const = 0;
    virtual QString TitleText() const = 0;
    virtual QString RequiredVersion() const = 0;
    virtual QString ExportFileName() const = 0;
    virtual void SetExportFileName(const QString& name) = 0;
    // The data's facts and folder, copied when the data page is left.
    virtual void CopyData(const QString& dataPath, const ChosenDataFacts& facts) = 0;
    virtual QString KomonsakiName() const = 0;
    virtual int FiscalYear() const = 0;
    virtual QDate FiscalFrom() const = 0;
    virtual QDate FiscalTo() const = 0;
    virtual ExportConditions Conditions() const = 0;
    virtual void SetConditions(const ExportConditions& conditions) = 0;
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
    virtual const ChosenDataFacts& Facts() = 0;
    virtual QString DataPath() = 0;
    virtual void ClearLastData() = 0;

    // Shutdown of a connected data: cloud send, release with the data-list row, shared store; a
    // failed release is shown.
    virtual void ReleaseData() = 0;
    // At the end of the run: the linkage settings written back; a failure is shown.
    virtual void SaveLinkageSettings() {}

    // The finish step: writes the file through the exporter and reports failures itself.
    virtual ExportOutcome ExportFile(WizardExporter& exporter) = 0;
    // What the export will write: a header and one line per form beginning with its id, from the
    // pass that makes the file Finish puts in place; one line of explanation when it cannot run;
    // empty when the exporter writes no forms; nothing when the operator cancelled it.
    virtual std::optional<QStringList> PreviewExport(WizardExporter& exporter) = 0;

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
