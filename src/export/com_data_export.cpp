/*
 * Implements the exporter base: building its environment from the registry, mapping kind codes to
 * settings sections, a constructor that derives folders and envelope text and then loads the
 * remembered settings, and the SYSTEM and BASIC sections. An export runs PrepareFile, which calls
 * SetSystemNode, SetBasicNode and the subclass's WriteData on a document streaming into a
 * temporary file; Commit then asks MayCommit before the target is replaced. DryRun runs the same
 * three steps with a writer that drops every byte. LoadSettings and SaveSettings share the section
 * chosen by KindCode and the rule that only a run started alone keeps EXPORTFILE.
 */
#include "export/com_data_export.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "env/product_settings.h"
#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/machine_registry.h"
#include "platform/safe_file.h"
#include "platform/text_case.h"

namespace rendo {
namespace {

constexpr const char* kSettingsFileName = "Syousei.ini";
constexpr const char* kKeyData = "DATA";
constexpr const char* kKeyKomonsaki = "KOMONSAKI";
constexpr const char* kKeyExportFile = "EXPORTFILE";

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

enum class BasicLayout { Pattern, Period, ConsumptionTax, IncomeTaxBlue, IncomeTaxRounding, Unknown };

// Chooses the shape of BASIC. For ST14 the choice depends on FunctionId: 1 or 3 gives the blue
// layout, 2 or 4 the rounding layout, and any other value is Unknown, which SetBasicNode rejects.
BasicLayout LayoutFor(const std::string& prefix, std::int32_t functionId) {
    if (prefix == "RC25" || prefix == "HJ21") return BasicLayout::Pattern;
    for (const char* p : {"HJ13", "HJ16", "HJ18", "HJ19", "UG13", "UG16"})
        if (prefix == p) return BasicLayout::Period;
    for (const char* p : {"SY13", "SY26", "SY31"})
        if (prefix == p) return BasicLayout::ConsumptionTax;
    if (prefix == "ST14") {
        if (functionId == 1 || functionId == 3) return BasicLayout::IncomeTaxBlue;
        if (functionId == 2 || functionId == 4) return BasicLayout::IncomeTaxRounding;
    }
    return BasicLayout::Unknown;
}

// Rounding kind 1 gives "3", 2 gives "2", and every other value, 0 included, gives "1".
const char* RoundingCode(std::int32_t roundingKind) {
    switch (roundingKind) {
        case 1:
            return "3";
        case 2:
            return "2";
        default:
            return "1";
    }
}

}  // namespace

// Both product values come from product 13, edition 0, and are empty when that product is not
// found.
TExportEnvironment MakeExportEnvironment(const std::string& exePath, const TAppInfoRec& info,
                                         const MachineRegistry& registry) {
    return {exePath, CommonAppDataFolder(), info.HomeDir, ReadProductValue(registry, info, 13, 0, "Product"),
            ReadProductValue(registry, info, 13, 0, "Version")};
}

// Nothing is caught here, unlike the registry-opening ReadProductValue, so a failure to open the
// registry reaches the caller.
TExportEnvironment MakeExportEnvironment(const std::string& exePath, const TAppInfoRec& info) {
    const MachineRegistry registry;
    return MakeExportEnvironment(exePath, info, registry);
}

std::optional<std::string> LinkageSettingsSection(const std::string& kindCode) {
    static constexpr std::pair<const char*, const char*> kSections[] = {
        {"HJ", "HOJINZEI"},       {"HJ_G", "HOJINZEI_G"},  {"SY", "SYOUHIZEI"},
        {"UG", "UTIWAKESYO"},     {"UG_G", "GAIKYOUSYO"},  {"ST", "SYOTOKUZEI"},
        {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"}, {"RC_G", "RENKETUNOUZEI_G"},
    };
    // The match is exact. The default KindCode "RC_G" gives "RENKETUNOUZEI_G"; a code outside the
    // table makes LoadSettings and SaveSettings do nothing.
    for (const auto& [kind, section] : kSections)
        if (kindCode == kind) return std::string(section);
    return std::nullopt;
}

std::string RememberedExportTarget(const std::string& name) {
    // Any '/' marks a path, a relative one included, and an empty name stays empty.
    if (name.empty() || name.find('/') != std::string::npos) return name;
    return DocumentsFolder() + "/" + name;
}

std::string FormatYmd(const Date& d) {
    char buf[32];
    // Year is padded to four digits, month and day to two; a year above 9999 makes the text
    // longer.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

TComDataExport::TComDataExport(const TExportEnvironment& env, std::int32_t startValue, std::string exportFileName)
    : StartValue(startValue),
      ProgramName(env.ProgramName),
      ProgramVer(env.ProgramVer),
      LastExportFile(std::move(exportFileName)) {
    namespace fs = std::filesystem;
    const fs::path exe(env.ExePath);
    ExeName = UpperAscii(exe.filename().string());
    // Trailing delimiters are trimmed so that joining with "/" below never doubles it.
    ExeDir = TrimTrailingPathDelimiters(exe.parent_path().string());
    ExeDrive = "/";
    // With no common folder the data folder lies below the program's own folder.
    const std::string base = env.CommonAppDataDir.empty() ? ExeDir : env.CommonAppDataDir;
    DataDir = TrimTrailingPathDelimiters(base) + "/" + env.HomeDir;
    // Made when the settings are written back, not here: the start-up has not yet checked that
    // HomeDir stays below the common folder.
    SettingsFolder = DataDir + "/ini";

    Title = "連結納税の匠星（平成25年度版 以降） from " + ProgramName + "（減価償却）";
    // A caller's start value selects the function; started alone the function is 1.
    FunctionId = StartValue != 0 ? StartValue : 1;

    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", 13, 0, 0);
    RequiredVersion = buf;
    std::snprintf(buf, sizeof buf, "%d.%d", 13, 0);
    ProductVersionText = buf;
    std::snprintf(buf, sizeof buf, "%d", 13);
    ProductNumberText = buf;

    // Runs in the base constructor, so it reads the section of the default KindCode; a KindCode
    // set later needs another LoadSettings call.
    LoadSettings();
}

TComDataExport::~TComDataExport() = default;

void ExportJob::TakeFacts(const ExportFacts& f, const std::string& folder) {
    Facts = f;
    DataFolder = folder;
    SalesTaxMethod = 0;
    IncomeKind = 0;
    // Individual data (DataType 2) gets income kind 3 when CodeType is 2, else 1. CodeType 4 gives
    // 4 whatever the data type; every other combination stays 0.
    if (f.DataType == 2) IncomeKind = f.CodeType == 2 ? 3 : 1;
    if (f.CodeType == 4) IncomeKind = 4;
}

std::int32_t TComDataExport::KindClass() const {
    // Tested in order with substrings: "ST_G" gives 2, "SY" gives 0, and the default "RC_G" gives
    // 1.
    if (Contains(KindCode, "ST")) return 2;
    if (Contains(KindCode, "SY")) return 0;
    return 1;
}

std::string TComDataExport::SettingsFile() const { return SettingsFolder + "/" + kSettingsFileName; }

void TComDataExport::LoadSettings() {
    const auto section = LinkageSettingsSection(KindCode);
    if (!section) return;
    std::string data, komonsaki, exportFile;
    try {
        const IniFile ini(SettingsFile());
        data = ini.ReadString(*section, kKeyData);
        komonsaki = ini.ReadString(*section, kKeyKomonsaki);
        exportFile = ini.ReadString(*section, kKeyExportFile);
    } catch (const std::exception&) {
        // An unreadable file reads as an empty one.
    }
    // Assigned after the try, so a failed read clears the remembered values instead of keeping
    // earlier ones.
    LastData = data;
    LastCompany = komonsaki;
    // A file named by the caller is never replaced by the one remembered here.
    if (StartValue == 0) LastExportFile = exportFile;
}

void TComDataExport::SaveSettings() const {
    const auto section = LinkageSettingsSection(KindCode);
    if (!section) return;
    std::error_code ec;
    // A failure to make the folder is ignored here; it then shows up when the file is written.
    std::filesystem::create_directories(SettingsFolder, ec);
    IniFile ini(SettingsFile());
    ini.WriteString(*section, kKeyData, LastData);
    ini.WriteString(*section, kKeyKomonsaki, LastCompany);
    if (StartValue == 0) ini.WriteString(*section, kKeyExportFile, LastExportFile);
    ini.UpdateFile();
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) const {
    // Creates the root, so it must run before SetBasicNode and WriteData add anything.
    TXmlNode root = doc.CreateRootNode("REPORT", "");
    TXmlNode sys = doc.AddNode(root, "SYSTEM", "", "");
    doc.AddTextNode(sys, "GYOUMUPREFIX", "", "", GyoumuPrefix);
    doc.AddTextNode(sys, "VERSION", "", "", std::to_string(FormatVersion));
    doc.AddTextNode(sys, "FUNCTIONID", "", "", std::to_string(FunctionId));
    doc.AddTextNode(sys, "CONNECTEDPROGRAMVER", "", "", ConnectedProgramVer);
    doc.AddTextNode(sys, "PROGRAMNAME", "", "", ProgramName);
    doc.AddTextNode(sys, "PROGRAMVER", "", "", ProgramVer);
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc, const ExportJob& job) const {
    // Decided before anything is added, so an unknown prefix leaves the document as it was.
    const BasicLayout layout = LayoutFor(GyoumuPrefix, FunctionId);
    if (layout == BasicLayout::Unknown)
        throw EDataExportError("業務Prefixが条件に加えられていません。", ExportErrorCode::UnknownPrefix,
                               "SetBasicNode(BASICﾉｰﾄﾞを作成)");

    TXmlNode basic = doc.AddNode(nullptr, "BASIC", "", "");
    const auto text = [&](TXmlNode parent, const char* name, const std::string& value) {
        doc.AddTextNode(parent, name, "", "", value);
    };
    const ExportFacts& f = job.Facts;
    const auto period = [&] {
        text(basic, "JIGYOUNENDOFROM", FormatYmd(f.From));
        text(basic, "JIGYOUNENDOTO", FormatYmd(f.To));
    };
    // KOMONSAKINAME comes first in every layout; the period follows it, except in the blue layout,
    // where AOSIROKUBUN comes between them.
    text(basic, "KOMONSAKINAME", f.Name);
    switch (layout) {
        case BasicLayout::Pattern: {
            period();
            TXmlNode pattern = doc.AddNode(basic, "PATTERN", "", "");
            TXmlNode bs = doc.AddNode(pattern, "BS", "", "");
            text(doc.AddNode(bs, "CA", "", ""), "Doubtful", "A2");
            text(doc.AddNode(bs, "PPE", "", ""), "DepImp", "B6");
            TXmlNode ioa = doc.AddNode(bs, "IOA", "", "");
            text(ioa, "Doubtful", "C2");
            text(ioa, "DepImp", "D6");
            TXmlNode pl = doc.AddNode(pattern, "PL", "", "");
            text(pl, "Sales", "E3");
            text(pl, "Cos", "F1");
            text(pl, "Sga", "G1");
            break;
        }
        case BasicLayout::Period:
            period();
            break;
        case BasicLayout::ConsumptionTax: {
            period();
            // A non-zero sales-tax method gives "2"; with simplified tax the purchase method is
            // left empty.
            const std::string sales = job.SalesTaxMethod != 0 ? "2" : "1";
            text(basic, "HOUJINKOJINKUBUN", f.DataType == 2 ? "2" : "1");
            text(basic, "KAZEIKUBUN", f.SimplifiedTax != 0 ? "2" : "1");
            // Only prefix SY13 gives "2".
            text(basic, "KEIKASHOCHIKAZEISHISAN", GyoumuPrefix == "SY13" ? "2" : "1");
            text(basic, "URIAGEZEIGAKUKEISAN", sales);
            text(basic, "SHIIREZEIGAKUKEISAN", f.SimplifiedTax != 0 ? std::string() : sales);
            break;
        }
        case BasicLayout::IncomeTaxBlue:
            text(basic, "AOSIROKUBUN", "1");
            period();
            text(basic, "SYOTOKUSYURUI", std::to_string(job.IncomeKind));
            break;
        case BasicLayout::IncomeTaxRounding:
            period();
            text(basic, "HASUU_SYOUKYAKU", RoundingCode(job.RoundingKind));
            break;
        // Never reached, because an Unknown layout has already thrown above.
        case BasicLayout::Unknown:
            break;
    }
}

// The prepared writer lives until the end of this statement, so Commit acts on it before it is
// dropped.
void TComDataExport::ExportToFile(const ExportJob& job) { Commit(*PrepareFile(job)); }

std::unique_ptr<AtomicFileWriter> TComDataExport::PrepareFile(const ExportJob& job) {
    const std::string& target = job.Target;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    // A large document goes into the temporary file as it is built; the target is replaced only by
    // the commit, after every section succeeded.
    doc.StreamToFile(target);
    SetSystemNode(doc);
    SetBasicNode(doc, job);
    WriteData(doc);
    // The finished file is written through ::write on the temporary file's descriptor.
    return doc.CompleteFile(target, [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); });
}

void TComDataExport::Commit(AtomicFileWriter& prepared) const { TXmlSaveDoc::CommitFile(prepared, MayCommit); }

void TComDataExport::DryRun(const ExportJob& job) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    // Streamed like a real export, so memory stays bounded, but every byte is dropped; the empty
    // temporary file goes with the document.
    std::error_code ec;
    // Falls back to /tmp when the system temporary folder cannot be found.
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    doc.StreamToFile((ec ? std::filesystem::path("/tmp") : temp).string() + "/rendo-dry-run.xml",
                     [](int, const void*, std::size_t size) { return static_cast<ssize_t>(size); });
    SetSystemNode(doc);
    SetBasicNode(doc, job);
    WriteData(doc);
}

}  // namespace rendo
