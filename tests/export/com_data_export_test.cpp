/*
 * Tests the shared exporter base through a subclass whose DATA section is fixed. Construction
 * derives folders, titles and kind codes from a TExportEnvironment. Settings are read from, and
 * saved to, the kind's own section of a CP932 INI file. SetSystemNode and SetBasicNode build the
 * envelope before WriteData adds DATA, and ExportToFile runs all three and writes the target only
 * when WriteData succeeds. The fixture keeps every folder inside a temporary directory, so a test
 * has no settings file unless it writes one.
 */
#include "export/com_data_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/machine_registry.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Every saved document starts with these exact bytes; Envelope cuts them off and the file test
// matches them at position 0.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// An exporter whose DATA section is one element, or an export error when asked.
class TestExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // Throwing before any node is added lets a test check that a DATA failure leaves the target
    // untouched; the code reaches the caller with an empty detail.
    void WriteData(TXmlSaveDoc& doc) override {
        if (failWith) throw EDataExportError("対象の減価償却資産が登録されていません。", *failWith, "");
        doc.AddTextNode(doc.AddNode(nullptr, "DATA", "", ""), "ROW", "1", "line", "x");
    }
    // Unset by default, so WriteData adds one ROW; a test sets a code to make the next export fail
    // with it.
    std::optional<ExportErrorCode> failWith;
};

class ComDataExport : public ::testing::Test {
protected:
    TExportEnvironment Env() const {
        // In order: program path, common application-data folder (with trailing slash), home
        // folder name, program name and program version; every folder the tests expect is derived
        // from these.
        return {dir / "bin/rendo-wizard", dir / "common/", "Orvane", "Orvane財務 13", "13.2.1"};
    }
    // A start value of 0 with no file is the stand-alone start, which reads all three settings
    // keys; a nonzero value and a file come from a calling program.
    std::unique_ptr<TestExport> Make(std::int32_t startValue = 0, const std::string& file = {}) const {
        return std::make_unique<TestExport>(Env(), startValue, file);
    }
    // The settings file for Env(): the data folder, its ini subfolder and a fixed file name.
    std::string SettingsPath() const { return dir / "common/Orvane/ini/Syousei.ini"; }

    // The BASIC and SYSTEM bodies as written for `e` and `job`.
    static std::string Envelope(const TComDataExport& e, const ExportJob& job = {}) {
        TXmlSaveDoc doc;
        // SYSTEM is added first, matching the order the expected strings show inside REPORT.
        e.SetSystemNode(doc);
        e.SetBasicNode(doc, job);
        // SaveToBytes yields CP932 text with the declaration; dropping kDeclaration.size() bytes
        // leaves REPORT and its trailing newline, converted to UTF-8 for comparison.
        return Cp932ToUtf8(doc.SaveToBytes().substr(kDeclaration.size()));
    }

    TempDir dir;
};

TEST_F(ComDataExport, ConstructionFillsProgramFoldersAndKind) {
    auto e = Make();
    // ExeName is the file name of the program path in upper case, and ExeDir is its folder.
    EXPECT_EQ(e->ExeName, "RENDO-WIZARD");
    EXPECT_EQ(e->ExeDir, dir / "bin");
    // DataDir joins the common application-data folder and the home folder name; the settings
    // folder is its ini subfolder.
    EXPECT_EQ(e->DataDir, dir / "common/Orvane");
    EXPECT_EQ(e->SettingsFolder, dir / "common/Orvane/ini");
    EXPECT_FALSE(std::filesystem::exists(e->SettingsFolder)) << "made only when the settings are written";
    EXPECT_EQ(e->Title, "連結納税の匠星（平成25年度版 以降） from Orvane財務 13（減価償却）");
    EXPECT_EQ(e->TargetName, "連結納税の匠星（減価償却）");
    EXPECT_EQ(e->KindCode, "RC_G");
    EXPECT_EQ(e->GyoumuPrefix, "RC25");
    EXPECT_EQ(e->KindClass(), 1);
    EXPECT_EQ(e->FunctionId, 1);
    // A default job has closing day 99, whichever exporter uses it.
    EXPECT_EQ(ExportJob().Facts.ClosingDay, 99);
    EXPECT_EQ(e->RequiredVersion, "13.0.0");
    EXPECT_EQ(e->ProductVersionText, "13.0");
    EXPECT_EQ(e->ProductNumberText, "13");

    TExportEnvironment noCommon = Env();
    noCommon.CommonAppDataDir.clear();
    // With no common application-data folder, the data folder falls back to ExeDir joined with the
    // home folder name.
    EXPECT_EQ(TestExport(noCommon, 0, {}).DataDir, dir / "bin/Orvane");
}

TEST_F(ComDataExport, EnvironmentComesFromAppInfoAndTheRegistry) {
    // The expected name and version come only from the section ending in 13; the older section
    // with a different case and number is never read.
    WriteBytes(dir / "registry.ini", Utf8ToCp932("[SOFTWARE\\Orvane\\orvzaimu12]\r\nProduct=古い版\r\n"
                                                 "[SOFTWARE\\Orvane\\OrvZaimu13]\r\nProduct=Orvane財務 13\r\n"
                                                 "Version=13.2.1\r\n"));
    const MachineRegistry registry(dir / "registry.ini");
    TAppInfoRec info;
    info.RegKey = "SOFTWARE\\Orvane";
    info.ZaimuRegKey = "OrvZaimu";
    info.HomeDir = "Orvane";
    ::setenv("RENDO_COMMON_APPDATA", (dir / "common").c_str(), 1);
    // MakeExportEnvironment takes the common folder from this variable, which is removed right
    // after so later tests keep the default.
    const TExportEnvironment env = MakeExportEnvironment(dir / "bin/rendo-wizard", info, registry);
    ::unsetenv("RENDO_COMMON_APPDATA");
    EXPECT_EQ(env.ProgramName, "Orvane財務 13");
    EXPECT_EQ(env.ProgramVer, "13.2.1");
    EXPECT_EQ(TestExport(env, 0, {}).SettingsFolder, dir / "common/Orvane/ini");
}

TEST_F(ComDataExport, KindCodesMapToSettingsSectionsAndClasses) {
    const struct {
        const char* kind;
        const char* section;
        int kindClass;
    } cases[] = {
        {"HJ", "HOJINZEI", 1},       {"HJ_G", "HOJINZEI_G", 1},  {"SY", "SYOUHIZEI", 0},
        {"UG", "UTIWAKESYO", 1},     {"UG_G", "GAIKYOUSYO", 1},  {"ST", "SYOTOKUZEI", 2},
        {"ST_G", "SYOTOKUZEI_G", 2}, {"RC", "RENKETUNOUZEI", 1}, {"RC_G", "RENKETUNOUZEI_G", 1},
    };
    auto e = Make();
    // The section lookup matches the exact kind code, so lower-case and unknown codes give
    // nullopt; KindClass is 0 for SY, 2 for both ST kinds and 1 for the rest.
    for (const auto& c : cases) {
        EXPECT_EQ(LinkageSettingsSection(c.kind), c.section) << c.kind;
        e->KindCode = c.kind;
        EXPECT_EQ(e->KindClass(), c.kindClass) << c.kind;
    }
    EXPECT_EQ(LinkageSettingsSection("XX"), std::nullopt);
    EXPECT_EQ(LinkageSettingsSection("rc_g"), std::nullopt);
}

TEST_F(ComDataExport, StartedAloneReadsAndWritesAllThreeKeys) {
    std::filesystem::create_directories(dir / "common/Orvane/ini");
    // HOJINZEI holds another kind's EXPORTFILE so the test can prove saving touches only the
    // exporter's own section.
    WriteBytes(SettingsPath(), Utf8ToCp932("[HOJINZEI]\r\nEXPORTFILE=/other.xml\r\n"
                                           "[RENKETUNOUZEI_G]\r\nDATA=D001\r\nKOMONSAKI=匠星～商事\r\n"
                                           "EXPORTFILE=/home/u/last.xml\r\n"));
    {
        // Kind RC_G reads section RENKETUNOUZEI_G; DATA, KOMONSAKI and EXPORTFILE fill LastData,
        // LastCompany and LastExportFile.
        auto e = Make();
        EXPECT_EQ(e->LastData, "D001");
        EXPECT_EQ(e->LastCompany, "匠星～商事");
        EXPECT_EQ(e->LastExportFile, "/home/u/last.xml");
        e->LastCompany = "株式会社 新名";
        e->LastExportFile = "/home/u/new.xml";
        // A stand-alone start writes all three keys back, so DATA keeps D001 and the other two
        // take the new values.
        e->SaveSettings();
    }
    const IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadString("RENKETUNOUZEI_G", "DATA"), "D001");
    EXPECT_EQ(ini.ReadString("RENKETUNOUZEI_G", "KOMONSAKI"), "株式会社 新名");
    EXPECT_EQ(ini.ReadString("RENKETUNOUZEI_G", "EXPORTFILE"), "/home/u/new.xml");
    EXPECT_EQ(ini.ReadString("HOJINZEI", "EXPORTFILE"), "/other.xml");
    EXPECT_NE(ReadBytes(SettingsPath()).find(Utf8ToCp932("KOMONSAKI=株式会社 新名")),
              std::string::npos);  // CP932 on disk
}

TEST_F(ComDataExport, StartedByCallerKeepsItsFileAndLeavesExportFileAlone) {
    std::filesystem::create_directories(dir / "common/Orvane/ini");
    // Plain ASCII, which reads the same in CP932.
    WriteBytes(SettingsPath(), "[RENKETUNOUZEI_G]\r\nKOMONSAKI=A\r\nEXPORTFILE=/home/u/last.xml\r\n");
    {
        // A nonzero start value becomes FunctionId, and the caller's file replaces the stored
        // EXPORTFILE in LastExportFile.
        auto e = Make(7, "/tmp/from-caller.xml");
        EXPECT_EQ(e->FunctionId, 7);
        EXPECT_EQ(e->LastExportFile, "/tmp/from-caller.xml");
        EXPECT_EQ(e->LastCompany, "A");
        e->LastCompany = "B";
        // Only KOMONSAKI changes on disk; a caller-started exporter never saves EXPORTFILE, so the
        // stored path survives.
        e->SaveSettings();
    }
    const IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadString("RENKETUNOUZEI_G", "EXPORTFILE"), "/home/u/last.xml");
    EXPECT_EQ(ini.ReadString("RENKETUNOUZEI_G", "KOMONSAKI"), "B");
}

TEST_F(ComDataExport, MissingOrUnreadableSettingsReadAsEmpty) {
    // No settings folder exists yet, so every stored value starts empty.
    auto e = Make();
    EXPECT_EQ(e->LastCompany, "");
    EXPECT_EQ(e->LastExportFile, "");

    // A folder where the file should be: reading gives empty values, saving reports the failure.
    std::filesystem::create_directories(SettingsPath());
    auto blocked = Make();
    EXPECT_EQ(blocked->LastData, "");
    EXPECT_ANY_THROW(blocked->SaveSettings());
}

TEST_F(ComDataExport, EnvelopeOfATypicalCompany) {
    auto e = Make();
    ExportJob job;
    job.Facts.Name = "匠星 & 商事～\\";
    job.Facts.From = MakeDate(2024, 4, 1);
    job.Facts.To = MakeDate(2025, 3, 31);
    // The period dates become eight-digit YYYYMMDD text, and prefix RC25 adds a fixed PATTERN
    // block after them that reads no job field.
    EXPECT_EQ(Envelope(*e, job),
              "<REPORT><SYSTEM><GYOUMUPREFIX>RC25</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>1</FUNCTIONID>"
              "<CONNECTEDPROGRAMVER>13.0.0</CONNECTEDPROGRAMVER><PROGRAMNAME>Orvane財務 13</PROGRAMNAME>"
              "<PROGRAMVER>13.2.1</PROGRAMVER></SYSTEM>"
              "<BASIC><KOMONSAKINAME>匠星 &amp;amp; 商事～\\</KOMONSAKINAME>"
              "<JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM><JIGYOUNENDOTO>20250331</JIGYOUNENDOTO>"
              "<PATTERN><BS><CA><Doubtful>A2</Doubtful></CA><PPE><DepImp>B6</DepImp></PPE>"
              "<IOA><Doubtful>C2</Doubtful><DepImp>D6</DepImp></IOA></BS>"
              "<PL><Sales>E3</Sales><Cos>F1</Cos><Sga>G1</Sga></PL></PATTERN></BASIC></REPORT>\n");
}

TEST_F(ComDataExport, EnvelopeWithEmptyValues) {
    TExportEnvironment env = Env();
    env.ProgramName.clear();
    env.ProgramVer.clear();
    TestExport e(env, 0, {});
    const std::string body = Envelope(e);
    // An empty program name, version and company name become self-closing elements, and an unset
    // date is written as eight zeros.
    EXPECT_NE(body.find("<PROGRAMNAME/><PROGRAMVER/></SYSTEM><BASIC><KOMONSAKINAME/>"
                        "<JIGYOUNENDOFROM>00000000</JIGYOUNENDOFROM>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<PATTERN>"), std::string::npos);
}

TEST(FormatYmd, AlwaysEightDigits) {
    EXPECT_EQ(FormatYmd(MakeDate(2024, 4, 1)), "20240401");
    EXPECT_EQ(FormatYmd(MakeDate(1989, 12, 31)), "19891231");
    // Years under 1000 are zero-padded to four digits, so year 999 gives 0999.
    EXPECT_EQ(FormatYmd(MakeDate(999, 1, 5)), "09990105");
}

TEST_F(ComDataExport, BasicContentByPrefix) {
    const std::string period = "<JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM><JIGYOUNENDOTO>20250331</JIGYOUNENDOTO>";
    // Each case sets only the job fields its prefix reads. Traced: SY31 with DataType 2,
    // simplified tax and sales method 1 gives HOUJINKOJINKUBUN 2, KAZEIKUBUN 2,
    // KEIKASHOCHIKAZEISHISAN 1 and an empty SHIIREZEIGAKUKEISAN. ST14 with function 2 or 4 maps
    // rounding 1 to 3, 2 to 2 and any other value to 1. ST14 with function 3 puts AOSIROKUBUN
    // before the period.
    const struct {
        const char* label;
        const char* prefix;
        int functionId, dataType, simplified, salesMethod, incomeKind, rounding;
        std::string after;  // BASIC's content after KOMONSAKINAME
    } cases[] = {
        {"HJ21 like RC25", "HJ21", 1, 1, 0, 0, 0, 0, period + "<PATTERN>"},
        {"HJ19 period only", "HJ19", 1, 1, 0, 0, 0, 0, period + "</BASIC>"},
        {"UG16 period only", "UG16", 1, 1, 0, 0, 0, 0, period + "</BASIC>"},
        {"SY13 corporate general", "SY13", 1, 1, 0, 0, 0, 0,
         period + "<HOUJINKOJINKUBUN>1</HOUJINKOJINKUBUN><KAZEIKUBUN>1</KAZEIKUBUN>"
                  "<KEIKASHOCHIKAZEISHISAN>2</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>1</URIAGEZEIGAKUKEISAN>"
                  "<SHIIREZEIGAKUKEISAN>1</SHIIREZEIGAKUKEISAN></BASIC>"},
        {"SY31 individual simplified", "SY31", 1, 2, 1, 1, 0, 0,
         period + "<HOUJINKOJINKUBUN>2</HOUJINKOJINKUBUN><KAZEIKUBUN>2</KAZEIKUBUN>"
                  "<KEIKASHOCHIKAZEISHISAN>1</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>2</URIAGEZEIGAKUKEISAN>"
                  "<SHIIREZEIGAKUKEISAN/></BASIC>"},
        {"SY26 sales method set", "SY26", 1, 1, 0, 1, 0, 0,
         period + "<HOUJINKOJINKUBUN>1</HOUJINKOJINKUBUN><KAZEIKUBUN>1</KAZEIKUBUN>"
                  "<KEIKASHOCHIKAZEISHISAN>1</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>2</URIAGEZEIGAKUKEISAN>"
                  "<SHIIREZEIGAKUKEISAN>2</SHIIREZEIGAKUKEISAN></BASIC>"},
        {"ST14 function 3", "ST14", 3, 2, 0, 0, 4, 0,
         "<AOSIROKUBUN>1</AOSIROKUBUN>" + period + "<SYOTOKUSYURUI>4</SYOTOKUSYURUI></BASIC>"},
        {"ST14 function 2 rounding 1", "ST14", 2, 2, 0, 0, 0, 1,
         period + "<HASUU_SYOUKYAKU>3</HASUU_SYOUKYAKU></BASIC>"},
        {"ST14 function 4 rounding 2", "ST14", 4, 2, 0, 0, 0, 2,
         period + "<HASUU_SYOUKYAKU>2</HASUU_SYOUKYAKU></BASIC>"},
        {"ST14 rounding other", "ST14", 2, 2, 0, 0, 0, 9, period + "<HASUU_SYOUKYAKU>1</HASUU_SYOUKYAKU></BASIC>"},
    };
    for (const auto& c : cases) {
        auto e = Make();
        e->GyoumuPrefix = c.prefix;
        e->FunctionId = c.functionId;
        ExportJob job;
        job.Facts.Name = "K";
        job.Facts.From = MakeDate(2024, 4, 1);
        job.Facts.To = MakeDate(2025, 3, 31);
        job.Facts.DataType = c.dataType;
        job.Facts.SimplifiedTax = c.simplified;
        job.SalesTaxMethod = c.salesMethod;
        job.IncomeKind = c.incomeKind;
        job.RoundingKind = c.rounding;
        const std::string body = Envelope(*e, job);
        EXPECT_NE(body.find("<BASIC><KOMONSAKINAME>K</KOMONSAKINAME>" + c.after), std::string::npos) << c.label << "\n"
                                                                                                     << body;
    }
}

TEST_F(ComDataExport, UnknownPrefixRaisesErrorAndAddsNothing) {
    // Refused: a prefix with no rule, ST14 with function 5 (only 2, 3 and 4 have rules in these
    // tests), and an empty prefix.
    for (const auto& [prefix, functionId] : {std::pair{"HJ20", 1}, std::pair{"ST14", 5}, std::pair{"", 1}}) {
        auto e = Make();
        e->GyoumuPrefix = prefix;
        e->FunctionId = functionId;
        TXmlSaveDoc doc;
        e->SetSystemNode(doc);
        // Captured before the call so the bytes can show that a refused SetBasicNode leaves the
        // document unchanged.
        const std::string before = doc.SaveToBytes();
        try {
            e->SetBasicNode(doc, ExportJob{});
            ADD_FAILURE() << prefix << " must be refused";
        } catch (const EDataExportError& err) {
            EXPECT_STREQ(err.what(), "業務Prefixが条件に加えられていません。");
            EXPECT_EQ(err.ErrorCode, ExportErrorCode::UnknownPrefix);
            EXPECT_EQ(err.Detail, "SetBasicNode(BASICﾉｰﾄﾞを作成)");
            // An unknown prefix is an error, not information, unlike NoAsset.
            EXPECT_FALSE(err.IsInformation());
        }
        EXPECT_EQ(doc.SaveToBytes(), before);
    }
}

TEST_F(ComDataExport, ExportToFileWritesEnvelopeAndData) {
    auto e = Make();
    ExportJob job;
    job.Target = dir / "out.xml";
    e->ExportToFile(job);
    const std::string body = Cp932ToUtf8(ReadBytes(dir / "out.xml"));
    // rfind at position 0 tests the prefix: the file begins with the declaration, then REPORT and
    // SYSTEM.
    EXPECT_EQ(body.rfind(kDeclaration + "<REPORT><SYSTEM>", 0), 0u);
    EXPECT_NE(body.find("</BASIC><DATA><ROW line=\"1\">x</ROW></DATA></REPORT>"), std::string::npos);
}

TEST_F(ComDataExport, FailedDataWritesNoFile) {
    auto e = Make();
    e->failWith = ExportErrorCode::NoAsset;
    // An existing file at the target must keep its old bytes when DATA fails.
    WriteBytes(dir / "old.xml", "old");
    ExportJob job;
    job.Target = dir / "old.xml";
    try {
        e->ExportToFile(job);
        FAIL() << "the export error must reach the caller";
    } catch (const EDataExportError& err) {
        EXPECT_EQ(err.ErrorCode, ExportErrorCode::NoAsset);
        EXPECT_TRUE(err.IsInformation());
    }
    EXPECT_EQ(ReadBytes(dir / "old.xml"), "old");
    e->failWith.reset();
    // With no target at all, the failure comes from the save as EXmlSaveError, not as an export
    // error.
    EXPECT_THROW(e->ExportToFile(ExportJob{}), EXmlSaveError);  // no file name at all
}

}  // namespace
}  // namespace rendo
