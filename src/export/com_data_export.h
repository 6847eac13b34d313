#pragma once
// Base of the intermediate-file exporters: the facts of the file's envelope, the linkage settings
// file "Syousei.ini", the root with the SYSTEM and BASIC sections. A subclass writes DATA.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "env/app_info.h"
#include "export/data_export_error.h"
#include "export/xml_save_doc.h"
#include "platform/date_time.h"
#include "platform/safe_file.h"

namespace rendo {

// What the exporter needs from the program's surroundings when it is created (before the
// environment record is built, so it is handed in rather than read from the context).
struct TExportEnvironment {
    std::string ExePath;           // full path of the running program
    std::string CommonAppDataDir;  // common application-data folder; empty: the program's folder
    std::string HomeDir;           // product folder name from AppInfo.ini
    std::string ProgramName;       // installed accounting product's display name
    std::string ProgramVer;        // installed accounting product's version text
};

class MachineRegistry;

// The surroundings read the usual way: the common application-data folder, the product folder of
// AppInfo.ini, and the installed product's "Product" and "Version" (product 13, first edition).
TExportEnvironment MakeExportEnvironment(const std::string& exePath, const TAppInfoRec& info,
                                         const MachineRegistry& registry);
// Over the machine registry file, read once; throws IniFileReadError when it exists but cannot be
// read (a file would otherwise name no installed product).
TExportEnvironment MakeExportEnvironment(const std::string& exePath, const TAppInfoRec& info);

// Section of the linkage settings file for a kind code; nullopt for a kind outside the table.
std::optional<std::string> LinkageSettingsSection(const std::string& kindCode);

// The facts of the chosen company data: what the faces show of it, and what goes into the file's
// envelope and the schedules.
struct ExportFacts {
    std::string Name;  // the company name
    std::string KindName;     // the data kind as the operator reads it
    std::string SubKindName;  // empty where the kind has only one code type
    std::int32_t FiscalYear = 0;
    Date From{};
    Date To{};
    std::int32_t ClosingDay = 99;
    std::int32_t FirstPeriod = 0;
    std::int32_t LastPeriod = 0;
    std::int32_t LastPeriodNumber = 0;
    std::int32_t TaxExclusive = 0;
    std::int32_t SimplifiedTax = 0;
    std::int32_t BusinessKind = 0;
    std::int32_t DataType = 0;  // 1 corporate, 2 individual, 3 medical corporation
    std::int32_t CodeType = 0;
    std::int32_t MidYearStartType = 0;  // 1 or above: the data starts in the middle of its fiscal year
    std::int32_t Rounding = 0;          // depreciation rounding (income-tax kinds pass it on)
    bool operator==(const ExportFacts&) const = default;
};

// Everything an export is made of besides the held data: the facts and conditions the wizard or
// the command line set, and the target. Two exports of the same held data with equal jobs make
// the same file. The faces build it and hand it down; the exporter keeps none of it.
struct ExportJob {
    ExportFacts Facts;
    std::string DataFolder;
    std::int32_t SalesTaxMethod = 0;
    std::int32_t IncomeKind = 0;
    std::int32_t RoundingKind = 0;
    std::uint8_t Flag = 0;
    std::string Target;
    bool operator==(const ExportJob&) const = default;

    // A newly chosen data's facts and folder; the income kind and sales-tax method follow the data.
    void TakeFacts(const ExportFacts& facts, const std::string& folder);
};

class TComDataExport {
public:
    // `startValue` is the caller's WPARAM (0 when started alone); a non-empty `exportFileName`
    // comes from the caller's argument. Loads the settings file.
    TComDataExport(const TExportEnvironment& env, std::int32_t startValue, std::string exportFileName);
    // The settings file is written back by whoever ends the run (SaveSettings), so that a failure
    // reaches the user.
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    // Reads "DATA" and "KOMONSAKI"; "EXPORTFILE" only when started alone. A missing or unreadable
    // file gives empty values.
    void LoadSettings();
    // Writes "DATA" and "KOMONSAKI"; "EXPORTFILE" only when started alone. Throws on a failed write.
    void SaveSettings() const;
    std::string SettingsFile() const;  // SettingsFolder + "/Syousei.ini"

    // Root REPORT and the SYSTEM section.
    void SetSystemNode(TXmlSaveDoc& doc) const;
    // The BASIC section of `job`, chosen by GyoumuPrefix; ExportErrorCode::UnknownPrefix for a
    // prefix it does not know.
    void SetBasicNode(TXmlSaveDoc& doc, const ExportJob& job) const;
    // The DATA section; reports an empty or failed export by raising EDataExportError.
    virtual void WriteData(TXmlSaveDoc& doc) = 0;

    // New document, SYSTEM, BASIC, DATA, then saved to the job's target. Nothing reaches the
    // target unless every section succeeded; a large document streams into a temporary file beside
    // it meanwhile.
    void ExportToFile(const ExportJob& job);
    // ExportToFile up to the rename: the complete file under its temporary name beside the target,
    // which Commit later puts in place (dropping it removes the file).
    std::unique_ptr<AtomicFileWriter> PrepareFile(const ExportJob& job);
    void Commit(AtomicFileWriter& prepared) const;
    // Asked once the file is complete, just before it replaces the target: false (an interrupted
    // run) removes it and raises FileCommitRefused.
    std::function<bool()> MayCommit;
    // Asked while the data is written; false stops the export with EExportStopped.
    std::function<bool()> KeepGoing;
    // Every section as ExportToFile makes it, without saving: what the file would hold.
    void DryRun(const ExportJob& job);

    // 2 when KindCode contains "ST", 0 when it contains "SY", else 1.
    std::int32_t KindClass() const;

    // Program and folders
    std::string ExeName;         // file name of the running program, upper-cased
    std::string ExeDir;          // folder of the running program
    std::string ExeDrive;        // "/" here: every path is on one tree
    std::string DataDir;         // common application data + "/" + HomeDir
    std::string SettingsFolder;  // DataDir + "/ini"

    // Kind and envelope
    std::string Title;
    std::string TargetName = "連結納税の匠星（減価償却）";
    std::string KindCode = "RC_G";
    std::int32_t StartValue = 0;
    std::string GyoumuPrefix = "RC25";
    std::int32_t FormatVersion = 1;  // VERSION
    std::int32_t FunctionId = 1;     // StartValue when non-zero, else 1
    std::string ConnectedProgramVer = "13.0.0";
    std::string ProgramName;
    std::string ProgramVer;
    std::string RequiredVersion = "13.0.0";

    // What the settings file keeps between runs; the faces say what to remember.
    std::string LastData;        // "DATA", kept unchanged
    std::string LastCompany;     // "KOMONSAKI": the company of the last job
    std::string LastExportFile;  // "EXPORTFILE": the caller's file when started by a caller, else the last target

    std::string ProductVersionText = "13.0";
    std::string ProductNumberText = "13";
};

// Where a remembered intermediate file name points: a bare name lies in the documents folder,
// as the wizard's summary shows it; a path stays as it is.
std::string RememberedExportTarget(const std::string& name);

// "yyyymmdd", zero-padded.
std::string FormatYmd(const Date& d);

}  // namespace rendo
