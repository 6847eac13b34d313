#pragma once
// What the wizard form needs from the layers below. The program wires the real operations; tests
// answer with fakes. Kept small so that the form's rules can be driven without databases.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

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
    int MidYearStartType = 0;
    int Rounding = 0;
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
    virtual void SetPeriods(int first, int last, int lastNo) = 0;
};

struct AppInfoValues {
    QString Oem;
    QString AppTitle;  // [Zaimu] AppTitle
    QString OptionUrl;
};

enum class LogonOutcome { Unusable, Ok, Cancelled };

class WizardBackend {
public:
    virtual ~WizardBackend() = default;

    // Start-up.
    virtual void InstallHooks(bool install) = 0;
    virtual QString SystemDrive() = 0;
    virtual AppInfoResult ReadAppInfo(AppInfoValues& values) = 0;
    virtual std::unique_ptr<WizardExporter> CreateExporter(const QString& exePath, std::int32_t wparam,
                                                           const QString& file) = 0;
    virtual bool InstalledVersionAccepted(const QString& requiredVersion) = 0;
    virtual QString DocumentsDir() = 0;
    // Environment record and local settings; false when it failed, with a more specific text in
    // `failureText` when there is one.
    virtual bool InitEnvironment(QString& failureText) = 0;
    virtual bool CreateDataModule() = 0;

    // Logon and the operator's settings.
    virtual LogonOutcome Logon(QWidget* form) = 0;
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

    // Shutdown of a connected data: cloud send, release with the data-list row, shared store.
    virtual void ReleaseData() = 0;

    // The finish step: writes the file through the exporter and reports failures itself.
    virtual ExportOutcome ExportFile(WizardExporter& exporter) = 0;
    // Era-aware date text "yyyy年m月d日" of the operator's settings.
    virtual QString DateText(const QDate& date) = 0;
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
