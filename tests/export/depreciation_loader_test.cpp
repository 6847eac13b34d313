/*
 * Tests the depreciation loader against a temporary company database. Assets are inserted into
 * KS_SISAN, the loader writes one form per depreciation method under DATA, and the exporter turns
 * the loader's result into a file or an export error. Open builds the database and sets the fiscal
 * year 2024-04-01 to 2025-03-31 and two account names. Every run then shares one query,
 * transaction, facts, era table and scripted user interface through DepreciationSource. Failures
 * reach the user as messages recorded by that interface, and a libxml2 reader sums the written
 * forms so the exporter's summary can be checked against the file.
 */
#include "export/depreciation_loader.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "export/data_export_error.h"
#include "export/depreciation_export.h"
#include "platform/cp932.h"
#include "platform/scripted_user_interface.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// One asset of the fixture ledger; SQL literals, NULL for an unset date.
struct Asset {
    int rec;
    // Depreciation method code; in these tests 1 and 2 write HJK160119 and HJK160219, 4 the
    // lump-sum HJK160819, 5 the small-amount rows and 6 the lease form HJK160419.
    int method;
    // Management number; rows within a form are sorted by it.
    std::string kanri;
    std::string name = "資産";
    // An SQL literal, so NULL or any DATE can be placed here as written.
    std::string acquired = "DATE '2015-06-10'";
    // Account code: '100' has a name in KAMOKUMST and '200' an empty one.
    std::string kcode = "100";
};

class DepreciationLoader : public ::testing::Test {
protected:
    void Open(bool optionalColumns = true) {
        // With optionalColumns false the ledger lacks the newer columns, and the loader must pick
        // a rate table from the acquisition date.
        path_ = test::MakeCompanyDatabase(dir_.Str(), optionalColumns);
        db_ = test::OpenDatabase(path_);
        tr_ = std::make_unique<db::Transaction>(*db_);
        // Read-committed, no-wait parameters; the loader starts this transaction itself when the
        // test has not.
        tr_->Params.Add("read_committed");
        tr_->Params.Add("rec_version");
        tr_->Params.Add("nowait");
        query_ = std::make_unique<db::Query>(*db_, *tr_);
        test::Exec(*db_, "INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES ('100', '機械装置')");
        test::Exec(*db_, "INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES ('200', '')");
        facts_.KISHU = MakeDate(2024, 4, 1);
        facts_.KIMATU = MakeDate(2025, 3, 31);
    }
    // Columns beyond the key ones: "SYUTOKIN=1000000, KISOKIN=..." style pairs.
    void Insert(const Asset& a, const std::string& pairs = "") {
        // Fixed values for the remaining columns; TAIYOUYY 10 is the life the rate-table checks
        // below rely on.
        std::string cols = "REC, GSHOUHOU, KANRI, KCODE, MEISYOU, SYUTODATE, SYOUKIKANSTR, SYOUKIKANEND, TAIYOUYY";
        std::string vals = std::to_string(a.rec) + ", " + std::to_string(a.method) + ", '" + a.kanri + "', '" +
                           a.kcode + "', '" + a.name + "', " + a.acquired + ", 4, 12, 10";
        std::string rest = pairs;
        // Splits the extra text on commas, then each pair on its first '=', so no value may
        // contain a comma.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string pair = rest.substr(0, comma);
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            const auto eq = pair.find('=');
            cols += ", " + pair.substr(0, eq);
            vals += ", " + pair.substr(eq + 1);
        }
        test::Exec(*db_, "INSERT INTO KS_SISAN (" + cols + ") VALUES (" + vals + ")");
    }
    DepreciationSource Source() { return DepreciationSource{*query_, *tr_, facts_, eras_, ui_}; }
    // Runs the loader into a fresh document; returns the result and the saved file as UTF-8.
    LoaderResult Run(std::string* xml = nullptr) {
        // A fresh document and loader for each run, so repeated runs in one test do not add to
        // each other.
        TXmlSaveDoc doc;
        doc.CreateRootNode("REPORT");
        THojinZeiGenka19DataMake loader(Source());
        const LoaderResult result = loader.MakeData(doc);
        // Saved even after a failure, so tests can check that no DATA element was added.
        if (xml) *xml = Cp932ToUtf8(doc.SaveToBytes());
        return result;
    }

    test::TempDir dir_;
    std::string path_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> tr_;
    std::unique_ptr<db::Query> query_;
    CompanyFacts facts_;
    EraTable eras_;
    ScriptedUserInterface ui_;
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search restarts one byte after each match, so overlapping matches count too.
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST_F(DepreciationLoader, EmptyLedgerGivesNoAssetAndWritesNothing) {
    Open();
    // small-amount assets outside the fiscal year do not count
    Insert({1, 5, "A"}, "SYUTOKIN=100000");
    std::string xml;
    EXPECT_EQ(Run(&xml), LoaderResult::NoAsset);
    // NoAsset shows no message to the user.
    EXPECT_NE(xml.find("<DATA/>"), std::string::npos);  // the section alone; the exporter then stops
    EXPECT_TRUE(ui_.Messages().empty());
    try {
        // RaiseForResult turns a loader result into the exporter's error; NoAsset is raised as
        // information.
        THojinZeiGenkaDataExport::RaiseForResult(LoaderResult::NoAsset);
        FAIL();
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.ErrorCode, ExportErrorCode::NoAsset);
        EXPECT_STREQ(e.what(), "対象の減価償却資産が登録されていません。");
        EXPECT_TRUE(e.IsInformation());
    }
}

TEST_F(DepreciationLoader, ResultMapping) {
    const struct {
        LoaderResult result;
        std::int32_t code;  // the number callers of the exporter know
        const char* message;
    } cases[] = {
        {LoaderResult::SummaryFailed, 1, "科目の集計処理に失敗しました。"},
        {LoaderResult::EmptyPrintName, 2, "決算書項目で空の印刷名称が存在します。"},
        {LoaderResult::Failed, 7, "減価償却資産の取得に失敗しました。"},
    };
    // Each result gives a fixed code and message with an empty detail, and Written raises nothing.
    for (const auto& c : cases) {
        try {
            THojinZeiGenkaDataExport::RaiseForResult(c.result);
            ADD_FAILURE() << static_cast<int>(c.result);
        } catch (const EDataExportError& e) {
            EXPECT_EQ(static_cast<std::int32_t>(e.ErrorCode), c.code);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.Detail, "");
        }
    }
    EXPECT_NO_THROW(THojinZeiGenkaDataExport::RaiseForResult(LoaderResult::Written));
}

TEST_F(DepreciationLoader, FamiliesInFormOrderWithRowNumbersAndClosingRows) {
    Open();
    // Inserted out of management-number order so the loader's sorting shows.
    Insert({1, 4, "L2"}, "KISOKIN=200, SYOUKINKEI=66");
    Insert({2, 1, "B"}, "SYUTOKIN=1000000, MATUMISYOUKIN=400000, SYOUKINKEI=100000, KISOKIN=1000000, SYOURITU=0.1");
    Insert({3, 4, "L1"}, "KISOKIN=101, SYOUKINKEI=33");
    Insert({4, 1, "A"}, "SYUTOKIN=500000, SYOUKINKEI=0, KISOKIN=500000, SYOURITU=0.2");
    Insert({5, 4, "L3", "一括", "NULL"}, "KISOKIN=0");  // lump-sum assets need no date
    std::string xml;
    ASSERT_EQ(Run(&xml), LoaderResult::Written);
    // Only methods with assets get a form: 1 and 4 give HJK160119 and HJK160819, and nothing is
    // written for HJK160219 or HJK160419.
    EXPECT_EQ(xml.find("HJK160219"), std::string::npos);
    EXPECT_EQ(xml.find("HJK160419"), std::string::npos);
    const auto f1 = xml.find("<HJK160119>"), f6 = xml.find("<HJK160819>");
    ASSERT_NE(f1, std::string::npos);
    ASSERT_NE(f6, std::string::npos);
    EXPECT_LT(f1, f6);
    // Sorted by management number: asset 4 ("A") before asset 2 ("B"); numbering restarts per form.
    EXPECT_NE(xml.find("<TEIGAKU_MEISAI_19 line=\"1\"><TEIGAKU_MEISAI_19_ZOKUSEI>2</TEIGAKU_MEISAI_19_ZOKUSEI>"),
              std::string::npos);
    EXPECT_LT(xml.find("<TEIGAKU_MEISAI_19_0700>500000<"), xml.find("<TEIGAKU_MEISAI_19_0700>1000000<"));
    EXPECT_NE(xml.find("<IKKATU_MEISAI line=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<IKKATU_MEISAI line=\"3\">"), std::string::npos);
    EXPECT_EQ(Count(xml, "<IKKATU_MEISAI "), 3u);
    EXPECT_EQ(Count(xml, "<TEIGAKU_MEISAI_19 "), 2u);
    // Each of the two rows writes this cell even when it is empty, as a self-closing element.
    EXPECT_EQ(Count(xml, "<TEIGAKU_MEISAI_19_4700/>"), 2u);  // every cell written, empty ones too
    // Totals after the last lump-sum row: 301 / 3 = 100.3333 → 100 (rounding mode 0).
    const auto totals = xml.find("<IKKATU_TOUKI>");
    ASSERT_NE(totals, std::string::npos);
    EXPECT_GT(totals, xml.rfind("<IKKATU_MEISAI "));
    EXPECT_NE(xml.find("<IKKATU_TOUKI><IKKATU_TOUKI_0200>301</IKKATU_TOUKI_0200><IKKATU_TOUKI_0300>12"
                       "</IKKATU_TOUKI_0300><IKKATU_TOUKI_0400>100</IKKATU_TOUKI_0400><IKKATU_TOUKI_0500>100<"),
              std::string::npos);
    // Account 100's name, four kanji (eight bytes), padded to the 16-byte name cell.
    EXPECT_NE(xml.find("<TEIGAKU_MEISAI_19_0100>機械装置        </TEIGAKU_MEISAI_19_0100>"), std::string::npos);
    // The loader started this transaction itself, so it committed it before returning.
    EXPECT_FALSE(tr_->InTransaction());  // started and committed by the run
}

TEST_F(DepreciationLoader, AllSixFamiliesAndTheLeaseClosingRow) {
    Open();
    // Rounding mode 2 rounds the lump-sum third up: 100 / 3 = 33.33 gives 34.
    facts_.SDAI_HASUU1 = 2;
    Insert({1, 6, "F"}, "SYUTOKIN=1000000, ZANKAHOSYOUGAKU=1000000, FUTUSYOUKIN=1000");
    Insert({2, 5, "E", "器具", "DATE '2024-04-01'"}, "SYUTOKIN=150000");
    Insert({3, 4, "D"}, "KISOKIN=100");
    Insert({4, 3, "C"}, "KISOKIN=90000, SYOUKINKEI=18000");
    Insert({5, 2, "B", "旋盤", "DATE '2012-04-01'"},
           "SYUTOKIN=1000000, KISOKIN=1000000, SYOURITU=0.2, SYOUKINKEI=200000");
    Insert({6, 1, "A"}, "SYUTOKIN=1");
    tr_->StartTransaction();  // a transaction the caller runs is left running
    std::string xml;
    ASSERT_EQ(Run(&xml), LoaderResult::Written);
    EXPECT_TRUE(tr_->InTransaction());
    std::size_t last = 0;
    for (const char* form :
         {"<HJK160119>", "<HJK160219>", "<HJK160419>", "<HJK160619>", "<HJK160719>", "<HJK160819>"}) {
        const auto at = xml.find(form);
        ASSERT_NE(at, std::string::npos) << form;
        EXPECT_GT(at, last) << form;
        last = at;
    }
    EXPECT_NE(xml.find("<LEASE_MEISAI_1900/>"), std::string::npos);  // residual equals cost: zero amount
    EXPECT_NE(xml.find("<LEASE_OTHER><LEASE_BIKOU_UP/><LEASE_BIKOU_DW/></LEASE_OTHER></HJK160419>"), std::string::npos);
    EXPECT_NE(xml.find("<IKKATU_TOUKI_0400>34</IKKATU_TOUKI_0400>"), std::string::npos);  // 33.3333 up
    // Asset B, life 10 and acquired 2012-04-01, takes the 200 % table's guarantee rate 6552,
    // written as 0.06552.
    EXPECT_NE(xml.find("<TEIRITU_MEISAI_19_2700>0.06552</TEIRITU_MEISAI_19_2700>"), std::string::npos);
    EXPECT_NE(xml.find("<TEIRITU_MEISAI_19_0450>0</TEIRITU_MEISAI_19_0450>"), std::string::npos);
    EXPECT_NE(xml.find("<SHOUGAKU_MEISAI_0310>器具</SHOUGAKU_MEISAI_0310>"), std::string::npos);
    // The small-amount row writes the account name unpadded, unlike the 16-byte name cells of the
    // other forms.
    EXPECT_NE(xml.find("<SHOUGAKU_MEISAI line=\"1\"><SHOUGAKU_MEISAI_0110>機械装置</SHOUGAKU_MEISAI_0110>"),
              std::string::npos);
}

TEST_F(DepreciationLoader, SmallAmountAssetsOnlyWithinTheFiscalYear) {
    Open();
    const char* dates[] = {"DATE '2024-03-31'", "DATE '2024-04-01'", "DATE '2025-03-31'", "DATE '2025-04-01'"};
    // Small-amount assets dated the day before the year, its first day, its last day and the day
    // after.
    for (int i = 0; i < 4; ++i) Insert({i + 1, 5, "K" + std::to_string(i), "S" + std::to_string(i), dates[i]});
    std::string xml;
    ASSERT_EQ(Run(&xml), LoaderResult::Written);
    // Both ends of the fiscal year are inclusive, so only S1 and S2 are written.
    EXPECT_EQ(Count(xml, "<SHOUGAKU_MEISAI "), 2u);
    EXPECT_EQ(xml.find(">S0<"), std::string::npos);
    EXPECT_NE(xml.find(">S1<"), std::string::npos);
    EXPECT_NE(xml.find(">S2<"), std::string::npos);
    EXPECT_EQ(xml.find(">S3<"), std::string::npos);
}

TEST_F(DepreciationLoader, UnsetAcquisitionDateStopsTheWholeExport) {
    Open();
    Insert({1, 1, "A"}, "SYUTOKIN=1000");
    Insert({2, 3, "B", "ソフトウェア"}, "KISOKIN=1000");
    // NULL, and the day the stored date type counts as zero, both mean "not entered".
    const char* unset[] = {"NULL", "DATE '1899-12-30'"};
    for (std::size_t i = 0; i < std::size(unset); ++i) {
        SCOPED_TRACE(unset[i]);
        test::Exec(*db_, std::string("UPDATE KS_SISAN SET SYUTODATE = ") + unset[i] + " WHERE REC = 2");
        std::string xml;
        // One unset date fails the whole run, even though asset A is complete.
        EXPECT_EQ(Run(&xml), LoaderResult::Failed);
        EXPECT_EQ(xml.find("<DATA"), std::string::npos);
        ASSERT_EQ(ui_.Messages().size(), i + 1);
        EXPECT_EQ(ui_.Messages()[i].kind, MessageKind::Error);
        EXPECT_EQ(ui_.Messages()[i].buttons, Buttons::Ok);
        // Message lines are joined with carriage returns and end with two.
        EXPECT_EQ(ui_.Messages()[i].text, "例外エラー\r取得年月が設定されていません。\r\r");
        // After a failure the loader ends the transaction it started and closes the query.
        EXPECT_FALSE(tr_->InTransaction());
        EXPECT_FALSE(query_->Active());
    }
}

// A date no era of the table covers would be written with no era or a year of an era not yet
// begun: the export stops, naming the asset, as for an unset date.
TEST_F(DepreciationLoader, AcquisitionDateNoEraCoversStopsTheExport) {
    Open();
    Insert({1, 1, "A"}, "SYUTOKIN=1000");
    const struct {
        const char* date;
        std::vector<Era> eras;  // empty: the built-in table
        const char* text;       // empty: written
    } cases[] = {
        {"DATE '0001-01-01'", {}, "例外エラー\r取得年月日（0001/01/01）が元号表の範囲外です。\r資産名:古い資産\r\r"},
        {"DATE '1880-05-01'", {}, "例外エラー\r取得年月日（1880/05/01）が元号表の範囲外です。\r資産名:古い資産\r\r"},
        {"DATE '1900-01-01'", {}, ""},
        {"DATE '1988-12-31'",
         {{"平成", "H", MakeDate(1989, 1, 8), 1989}},
         "例外エラー\r取得年月日（1988/12/31）が元号表の範囲外です。\r資産名:古い資産\r\r"},
        {"DATE '1989-01-08'", {{"平成", "H", MakeDate(1989, 1, 8), 1989}}, ""},
    };
    // Asset B's name appears in the out-of-range message, which names the asset.
    Insert({2, 2, "B", "古い資産"}, "SYUTOKIN=1000, KISOKIN=1000, SYOURITU=0.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // A fresh interface for each case so each failure leaves exactly one message.
        ui_ = ScriptedUserInterface();
        // An empty list restores the built-in eras.
        eras_.Assign(c.eras);
        test::Exec(*db_, std::string("UPDATE KS_SISAN SET SYUTODATE = ") + c.date + " WHERE REC = 2");
        std::string xml;
        const LoaderResult result = Run(&xml);
        // 1900-01-01 lies inside the built-in table, and 1989-01-08 is the first day of the only
        // loaded era, so both are written; the earlier dates fail.
        if (std::string(c.text).empty()) {
            EXPECT_EQ(result, LoaderResult::Written);
            EXPECT_TRUE(ui_.Messages().empty());
            continue;
        }
        EXPECT_EQ(result, LoaderResult::Failed);
        EXPECT_EQ(xml.find("<DATA"), std::string::npos);
        ASSERT_EQ(ui_.Messages().size(), 1u);
        EXPECT_EQ(ui_.Messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(ui_.Messages()[0].text, c.text);
    }
}

TEST_F(DepreciationLoader, DatabaseErrorIsReportedAsSuch) {
    Open();
    Insert({1, 1, "A"}, "SYUTOKIN=1000");
    // Dropping a column the loader selects makes its query fail inside the database layer.
    test::Exec(*db_, "ALTER TABLE KAMOKUMST DROP KNAME");
    EXPECT_EQ(Run(), LoaderResult::Failed);
    ASSERT_EQ(ui_.Messages().size(), 1u);
    const std::string& text = ui_.Messages()[0].text;
    // Database errors carry their own heading and the database's text, which names the missing
    // column.
    EXPECT_EQ(text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << text;
    EXPECT_NE(text.find("KNAME"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\r");
}

TEST_F(DepreciationLoader, LedgerWithoutNewerColumnsChoosesTheTableByDate) {
    Open(false);
    // Same life, acquired one day apart around 2012-04-01: the later asset takes the 200 % table
    // and the earlier one the 250 %.
    Insert({1, 2, "A", "旧", "DATE '2012-04-01'"}, "SYUTOKIN=1000000, KISOKIN=1000000, SYOURITU=0.2");
    Insert({2, 2, "B", "新", "DATE '2012-03-31'"}, "SYUTOKIN=1000000, KISOKIN=1000000, SYOURITU=0.25");
    std::string xml;
    ASSERT_EQ(Run(&xml), LoaderResult::Written);
    EXPECT_EQ(Count(xml, "<TEIRITU_MEISAI_19_0450>0</TEIRITU_MEISAI_19_0450>"), 2u);
    EXPECT_NE(xml.find("<TEIRITU_MEISAI_19_2700>0.06552</TEIRITU_MEISAI_19_2700>"), std::string::npos);  // 200 %
    EXPECT_NE(xml.find("<TEIRITU_MEISAI_19_2700>0.04448</TEIRITU_MEISAI_19_2700>"), std::string::npos);  // 250 %
}

TEST_F(DepreciationLoader, ExporterWritesTheFileOnlyWhenTheLoaderWroteData) {
    Open();
    TExportEnvironment env;
    env.ExePath = dir_.File("rendo-wizard");
    env.CommonAppDataDir = dir_.MakeDir("common");
    env.HomeDir = "Orvane";
    // A factory, so each export builds a new source from the fixture's shared objects.
    THojinZeiGenkaDataExport exporter(env, 0, "", [this] { return Source(); });
    ExportJob job;
    job.Facts.From = facts_.KISHU;
    job.Facts.To = facts_.KIMATU;
    const std::string file = job.Target = dir_.File("out.xml");
    try {
        // With an empty ledger NoAsset reaches the caller and no file is created.
        exporter.ExportToFile(job);
        ADD_FAILURE() << "an empty ledger must not export";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.ErrorCode, ExportErrorCode::NoAsset);
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    Insert({1, 2, "A", "旋盤", "NULL"});
    try {
        // The loader's Failed result surfaces as AssetReadFailed, code 7 in ResultMapping.
        exporter.ExportToFile(job);
        ADD_FAILURE() << "an unset acquisition date must stop the export";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.ErrorCode, ExportErrorCode::AssetReadFailed);
        EXPECT_STREQ(e.what(), "減価償却資産の取得に失敗しました。");
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    test::Exec(*db_, "UPDATE KS_SISAN SET SYUTODATE = DATE '2019-04-30' WHERE REC = 1");
    // 2019-04-30 is the last day of 平成, so the era cells read 平成 and 31.
    exporter.ExportToFile(job);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string bytes(std::filesystem::file_size(file), '\0');
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    const std::string xml = Cp932ToUtf8(bytes);
    EXPECT_NE(xml.find("</BASIC><DATA><HJK160219><TEIRITU_MEISAI_19 line=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<TEIRITU_MEISAI_19_0410>平成</TEIRITU_MEISAI_19_0410><TEIRITU_MEISAI_19_0420>31<"),
              std::string::npos);
    EXPECT_NE(xml.find("</HJK160219></DATA></REPORT>"), std::string::npos);
}

// Rows and totals of each form in a written file, read back with an XML parser.
std::vector<ScheduleFormSummary> FormsOfFile(const std::string& file) {
    std::vector<ScheduleFormSummary> forms;
    // XML_PARSE_NONET keeps the parser off the network; a file that does not parse gives no forms.
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return forms;
    auto named = [](xmlNodePtr n, const char* name) {
        return n->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(n->name)) == name;
    };
    xmlNodePtr data = nullptr;
    // Keeps the last DATA child of the root; without one, no forms are read.
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next)
        if (named(n, "DATA")) data = n;
    for (xmlNodePtr form = data != nullptr ? data->children : nullptr; form != nullptr; form = form->next) {
        if (form->type != XML_ELEMENT_NODE) continue;
        ScheduleFormSummary f;
        f.FormId = reinterpret_cast<const char*>(form->name);
        // Maps the element name back to its family number; an unmatched name keeps the default.
        for (const ScheduleFamily& family : ScheduleFamilies())
            if (family.FormId == f.FormId) f.Family = family.Number;
        // The summary's own choice of cost, depreciation and closing-book cells, so the file is
        // summed with the same cells the summary uses.
        const auto cells = TScheduleSummary::AmountCellsOf(f.Family);
        const std::string rowName(THojinZeiGenka19DataMake::RowName(f.Family, 0));
        for (xmlNodePtr row = form->children; row != nullptr; row = row->next) {
            if (!named(row, rowName.c_str())) continue;
            ++f.Rows;
            for (xmlNodePtr cell = row->children; cell != nullptr; cell = cell->next) {
                if (cell->type != XML_ELEMENT_NODE) continue;
                // An empty cell reads as 0 through atoll but still makes the total present; a
                // family without such a cell leaves it unset.
                xmlChar* content = xmlNodeGetContent(cell);
                const std::int64_t yen = std::atoll(reinterpret_cast<const char*>(content));
                xmlFree(content);
                const std::string name = reinterpret_cast<const char*>(cell->name);
                if (name == cells.Cost) f.Cost = f.Cost.value_or(0) + yen;
                if (name == cells.Depreciation) f.Depreciation = f.Depreciation.value_or(0) + yen;
                if (name == cells.ClosingBook) f.ClosingBook = f.ClosingBook.value_or(0) + yen;
            }
        }
        forms.push_back(f);
    }
    xmlFreeDoc(doc);
    return forms;
}

TEST_F(DepreciationLoader, SummaryOfTheFormsIsWhatTheFileHolds) {
    Open();
    facts_.SDAI_HASUU1 = 2;
    Insert({1, 1, "A1"}, "SYUTOKIN=1200000, MATUMISYOUKIN=900000, SYOUKINKEI=100000");
    Insert({2, 1, "A2", "車両", "DATE '2008-10-01'"}, "SYUTOKIN=2400000, MATUMISYOUKIN=600000, SYOUKINKEI=400000");
    Insert({3, 2, "B", "旋盤", "DATE '2012-04-01'"},
           "SYUTOKIN=1000000, KISOKIN=1000000, SYOURITU=0.2, SYOUKINKEI=200000, MATUMISYOUKIN=800000");
    Insert({4, 6, "F"}, "SYUTOKIN=3000000, ZANKAHOSYOUGAKU=0, FUTUSYOUKIN=600000");
    Insert({5, 3, "C"}, "KISOKIN=90000, SYOUKINKEI=18000");
    Insert({6, 5, "E", "器具", "DATE '2024-04-01'"}, "SYUTOKIN=150000");
    Insert({7, 4, "D"}, "KISOKIN=300000");
    TExportEnvironment env;
    env.ExePath = dir_.File("rendo-wizard");
    env.CommonAppDataDir = dir_.MakeDir("common");
    env.HomeDir = "Orvane";
    THojinZeiGenkaDataExport exporter(env, 0, "", [this] { return Source(); });
    ExportJob job;
    job.Facts.From = facts_.KISHU;
    job.Facts.To = facts_.KIMATU;

    // A dry run writes nothing and tells what the file will hold.
    const std::string file = job.Target = dir_.File("out.xml");
    // DryRun runs the loader and fills Summary without creating the file.
    exporter.DryRun(job);
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::vector<ScheduleFormSummary> dry = exporter.Summary.Forms();
    exporter.ExportToFile(job);
    const std::vector<ScheduleFormSummary> written = exporter.Summary.Forms();
    const std::vector<ScheduleFormSummary> inFile = FormsOfFile(file);

    ASSERT_EQ(inFile.size(), 6u);
    ASSERT_EQ(written.size(), inFile.size());
    ASSERT_EQ(dry.size(), inFile.size());
    for (std::size_t i = 0; i < inFile.size(); ++i) {
        SCOPED_TRACE(inFile[i].FormId);
        for (const auto* s : {&written[i], &dry[i]}) {
            EXPECT_EQ(s->FormId, inFile[i].FormId);
            EXPECT_EQ(s->Rows, inFile[i].Rows);
            EXPECT_EQ(s->Cost, inFile[i].Cost);
            EXPECT_EQ(s->Depreciation, inFile[i].Depreciation);
            EXPECT_EQ(s->ClosingBook, inFile[i].ClosingBook);
        }
    }
    // The ledger's own figures, as a check on the cells chosen.
    EXPECT_EQ(written[0].Rows, 2);
    EXPECT_EQ(written[0].Cost, 3600000);
    EXPECT_EQ(written[0].Depreciation, 500000);
    EXPECT_EQ(written[0].ClosingBook, 1500000);
    EXPECT_EQ(written[2].FormId, "HJK160419");
    EXPECT_EQ(written[2].Depreciation, 600000);
    // The lease form has no closing-book cell, so that total stays unset and prints as -.
    EXPECT_FALSE(written[2].ClosingBook.has_value());
    // The last form holds lump-sum asset D, whose KISOKIN of 300000 is its cost.
    EXPECT_EQ(written[5].Cost, 300000);

    const std::vector<std::string> lines = exporter.Summary.Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(TScheduleSummary::Header(),
              "様式                           件数      取得価額    当期償却額  期末帳簿価額");
    EXPECT_EQ(lines[0], "HJK160119 定額法                  2     3,600,000       500,000     1,500,000");
    EXPECT_EQ(lines[2], "HJK160419 リース期間定額法        1     3,000,000       600,000             -");

    // An export that stops leaves no summary behind.
    test::Exec(*db_, "DELETE FROM KS_SISAN");
    // With the ledger emptied the run stops with NoAsset, and the previous summary is cleared.
    EXPECT_THROW(exporter.DryRun(job), EDataExportError);
    EXPECT_TRUE(exporter.Summary.Forms().empty());
}

// Amounts wider than their column widen it for the whole table: values never run together.
TEST(ScheduleSummary, HugeAmountsWidenTheirColumns) {
    TScheduleSummary summary;
    const ScheduleFamily& straight = *FindScheduleFamily(1);
    // Every cell is empty except the three the summary totals.
    CellRow row(straight.Cells.size());
    const std::pair<const char*, const char*> amounts[] = {{straight.SummaryCells.Cost, "999999999999999999"},
                                                           {straight.SummaryCells.Depreciation, "1"},
                                                           {straight.SummaryCells.ClosingBook, "-999999999999999"}};
    for (const auto& [name, value] : amounts)
        for (std::size_t i = 0; i < straight.Cells.size(); ++i)
            if (std::string_view(straight.Cells[i]) == name) row[i] = value;
    summary.AddRow(straight, row);
    const ScheduleFamily& declining = *FindScheduleFamily(2);
    summary.AddRow(declining, CellRow(declining.Cells.size()));
    const std::vector<std::string> table = summary.Table();
    ASSERT_EQ(table.size(), 3u);
    // The cost and closing-book columns grow to their longest value and the header is padded to
    // match; depreciation keeps its default width.
    EXPECT_EQ(table[0], "様式                           件数                取得価額    当期償却額         期末帳簿価額");
    EXPECT_EQ(table[1], "HJK160119 定額法                  1 999,999,999,999,999,999             1 -999,999,999,999,999");
    // A row whose amount cells are all empty totals 0, not -.
    EXPECT_EQ(table[2], "HJK160219 定率法                  1                       0             0                    0");
    // An empty summary still has one line, its header.
    EXPECT_EQ(TScheduleSummary::Header().size(), TScheduleSummary().Table().front().size());
}

TEST(ScheduleSummary, YenText) {
    // nullopt prints -, the mark for a total the form has no cell for.
    EXPECT_EQ(YenText(std::nullopt), "-");
    EXPECT_EQ(YenText(0), "0");
    EXPECT_EQ(YenText(999), "999");
    EXPECT_EQ(YenText(1000), "1,000");
    EXPECT_EQ(YenText(-1234567), "-1,234,567");
}

}  // namespace
}  // namespace rendo
