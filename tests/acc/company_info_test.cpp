/*
 * Tests for the period arithmetic, the data kind names and fnGetAccInfo, which fills ctx.AccInf
 * from ACCDEF1 and the account, total name, department, version and registry tables. Prepare makes
 * a company data, with or without its optional columns, runs the given SQL, and then connects the
 * data module. The record tests cover newer data, older data, a medical corporation, and failures
 * that must leave AccInf untouched.
 */
#include "acc/records/company_info.h"

#include <gtest/gtest.h>

#include "acc/records/data_password.h"
#include "acc/store/acc_registry.h"
#include "data_module_fixture.h"
#include "session/shown_messages.h"

namespace rendo {
namespace {

using test::DataModuleFixture;

// The prefix of the message shown when fnGetAccInfo fails. Each failure's details are appended
// after it.
constexpr const char* kFailed = "基本情報の取得に失敗しました。\r\r\r[詳細情報]\r";

// A company data with the given statements run on it, connected to the data module.
void Prepare(DataModuleFixture& f, bool optionalColumns, std::initializer_list<const char*> sql) {
    // With optionalColumns false the data lacks the optional columns, as older data does.
    const std::string path = f.MakeCompany(optionalColumns);
    {
        auto db = test::OpenDatabase(path);
        for (const char* s : sql) test::Exec(*db, s);
    }
    // Connects only after the statements run, so the module reads the prepared rows.
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
}

// ClosingDate moves a date to the closing day on or after it; sime 99 means the month end, e.g.
// 2024-02-10 gives 2024-02-29. With sime 20, 2025-03-31 closes on 2025-04-20. MonthIndex counts
// closing months from the KISHU 2024-04-01, so that date is index 12 and dates before the year go
// negative (2024-02-29 with 28 closes 2024-03-28, index -1).
TEST(PeriodArithmetic, ClosingDateMonthIndexAndSlots) {
    const Date kishu = MakeDate(2024, 4, 1);
    struct Case {
        int sime;
        Date date;
        Date closing;
        int index;
    } cases[] = {
        {99, MakeDate(2025, 3, 31), MakeDate(2025, 3, 31), 11},
        {20, MakeDate(2025, 3, 31), MakeDate(2025, 4, 20), 12},  // closes in the next month
        {20, MakeDate(2025, 3, 20), MakeDate(2025, 3, 20), 11},
        {0, MakeDate(2025, 3, 31), MakeDate(2025, 3, 31), 11},  // calendar months
        {30, MakeDate(2024, 5, 31), MakeDate(2024, 5, 31), 1},
        {28, MakeDate(2024, 2, 29), MakeDate(2024, 3, 28), -1},
        {99, MakeDate(2024, 2, 10), MakeDate(2024, 2, 29), -2},  // leap year month end
        {25, MakeDate(2024, 12, 26), MakeDate(2025, 1, 25), 9},  // over the year end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClosingDate(c.date, c.sime), c.closing) << c.sime << " " << FormatDate(c.date);
        EXPECT_EQ(MonthIndex(c.date, kishu, c.sime), c.index) << c.sime << " " << FormatDate(c.date);
    }

    // The pairs fit kaisino-1 plus one for each three months before it; for example 7 gives 6+2=8.
    // Values outside 1..12 give 0.
    const std::pair<int, int> first[] = {{1, 0},   {3, 2},   {4, 4}, {6, 6},  {7, 8}, {9, 10},
                                         {10, 12}, {12, 14}, {0, 0}, {13, 0}, {-1, 0}};
    for (auto [kaisino, slot] : first) EXPECT_EQ(FirstPeriodSlot(kaisino), slot) << kaisino;
    // Takes a 0-based month index. The pairs fit index+1 plus one for each three months before it;
    // for example 11 gives 12+3=15. Index 12 or -1 gives -1.
    const std::pair<int, int> last[] = {{0, 1},  {2, 3},  {3, 5},   {5, 7},   {6, 9},
                                        {8, 11}, {9, 13}, {11, 15}, {12, -1}, {-1, -1}};
    for (auto [index, slot] : last) EXPECT_EQ(LastPeriodSlot(index), slot) << index;

    // The day is clamped to the end of the shorter month: February 2024 has 29 days.
    EXPECT_EQ(AddMonths(MakeDate(2024, 3, 31), -1), MakeDate(2024, 2, 29));
    EXPECT_EQ(AddDays(MakeDate(2024, 3, 1), -1), MakeDate(2024, 2, 29));
}

// Kind 1 takes only code 1. A kind outside 1..3 names DataType in the message. A bad code for kind
// 1 uses the data-type wording with CodeType, while kinds 2 and 3 use the code-type wording.
TEST(DataKindNames, KnownKindsAndTheirFailures) {
    EXPECT_EQ(DataKindFullName(1, 1), "法人");
    EXPECT_EQ(DataKindFullName(2, 3), "個人／クリニック");
    EXPECT_EQ(DataKindFullName(2, 4), "個人／農業");
    EXPECT_EQ(DataKindFullName(3, 1), "医療法人");
    struct Failure {
        int kind, code;
        const char* message;
    } failures[] = {
        {4, 1, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"},
        {0, 1, "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=0)"},
        {1, 2, "このプログラムでは、該当のデータタイプを処理することが出来ません。(CodeType=2)"},
        {2, 5, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=5)"},
        {3, 2, "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)"},
    };
    // Every listed pair must throw EAccInfoError; returning normally is recorded as a failure.
    for (const Failure& f : failures) {
        try {
            DataKindFullName(f.kind, f.code);
            ADD_FAILURE() << f.kind << "/" << f.code;
        } catch (const EAccInfoError& e) {
            EXPECT_STREQ(e.what(), f.message);
        }
    }
}

TEST(CompanyInfo, ReadsEverythingFromNewerData) {
    DataModuleFixture f;
    f.dm.Settings.DataPasswordKey = "test-key";
    // The password is stored scrambled under the V2 code with the module's key and must read back
    // as "pw1".
    const std::string scrambled = ScrambleText("pw1", "test-key");
    const std::string putPassword =
        "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES('基本設定','データパスワードV2','文字','" + scrambled +
        "')";
    Prepare(f, true,
            {"UPDATE ACCDEF1 SET SHOUGOU='株式会社テスト', DATATYPE=2, CODETYPE=3, KISHU='2024-04-01', "
             "KIMATU='2025-03-31', KAISI='2024-06-01', SIME=20, KAISINO=4, zKISHU=NULL, zzKISHU='2020-01-01', "
             "SITEN=1, BUMON=1, TAXDEFUH=1, KURIKOSI1=5, KURIKOSI2=6, KESSAN_KIKAN=3, SDAI_HASUU3=2, "
             "WEB_HOLDER='holder', FUMEI_KCODE='999', OLD_TAX_RATE1=3.5, PASWORD='x', NENDO=7 WHERE REC=1",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('100','現金')",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('200','事業主貸')",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('300','繰越利益剰余金')",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('400','受取手形')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('100','1000')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('200','2000')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('300','3000')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('400','4000')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('999','9990')",
             "INSERT INTO ACCTOTALNAME(KGROUP,PLUSNAME) VALUES('5880','集計A')",
             "INSERT INTO ACCTOTALNAME(KGROUP,PLUSNAME) VALUES('5688','集計六')",
             "INSERT INTO BUMONMST(BCODE,BNAME) VALUES('','')", "INSERT INTO BUMONMST(BCODE,BNAME) VALUES('01','営業')",
             "INSERT INTO BUMONMST(BCODE,BNAME) VALUES('02','総務')",
             "INSERT INTO ACCVERSION(REC,MAJOR,MINOR1,MINOR2) VALUES(2,13,1,2)", putPassword.c_str()});

    // On failure, the last shown message is printed with the assertion.
    ASSERT_TRUE(Shown(f.ui, f.dm.fnGetAccInfo())) << (f.ui.Messages().empty() ? "" : f.LastMessage().text);
    EXPECT_TRUE(f.ui.Messages().empty());
    EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());
    const TACCINF& a = f.ctx.AccInf;
    EXPECT_EQ(a.SHOUGOU, "株式会社テスト");
    EXPECT_EQ(a.NENDO, 7);
    EXPECT_EQ(a.DataTypeName, "個人");
    EXPECT_EQ(a.CodeTypeName, "クリニック");
    // Traced like the table above: KAISINO 4 gives slot 4; KAISI 2024-06-01 with SIME 20 is index
    // 2; KIMATU 2025-03-31 closes 2025-04-20, index 12, so LastPeriodSlot is -1.
    EXPECT_EQ(a.FirstPeriodSlot, 4);
    EXPECT_EQ(a.KaisiMonthIndex, 2);
    EXPECT_EQ(a.KimatuMonthIndex, 12);
    EXPECT_EQ(a.LastPeriodSlot, -1);
    // PrevKimatu and PrevPrevKimatu are the days before KISHU and PrevKishu; zzKISHU is taken as
    // given.
    EXPECT_EQ(a.PrevKishu, MakeDate(2023, 4, 1));  // zKISHU empty: twelve months back
    EXPECT_EQ(a.PrevPrevKishu, MakeDate(2020, 1, 1));
    EXPECT_EQ(a.PrevKimatu, MakeDate(2024, 3, 31));
    EXPECT_EQ(a.PrevPrevKimatu, MakeDate(2023, 3, 31));
    EXPECT_TRUE(IsZeroDate(a.zKISHU));
    EXPECT_EQ(a.KCode[kGenkin], "100");
    EXPECT_EQ(a.UserCode[kGenkin], "1000");
    EXPECT_EQ(a.KCode[kJigyounusiKasi], "200");
    EXPECT_EQ(a.UserCode[kKurikosiRieki], "3000");
    EXPECT_EQ(a.KCode[kKyuryo], "");
    EXPECT_EQ(a.TegataKCode[0], "");  // bill accounts are for corporations only
    EXPECT_EQ(a.FUMEI_USERCODE, "9990");
    // Group '5880' fills PlusName[0] and '5688' fills PlusName6. Other slots stay empty.
    EXPECT_EQ(a.PlusName[0], "集計A");
    EXPECT_EQ(a.PlusName[1], "");
    EXPECT_EQ(a.PlusName6, "集計六");
    // The BUMONMST row with the blank code is not counted, leaving 2.
    EXPECT_EQ(a.BumonCount, 2);
    EXPECT_EQ(a.DataVerMajor, 13);
    EXPECT_EQ(a.DataVerMinor1, 1);
    EXPECT_EQ(a.DataVerMinor2, 2);
    EXPECT_EQ(a.DataPassword, "pw1");
    EXPECT_EQ(a.PASWORD, "x");
    EXPECT_EQ(a.PASWORDCopy, "x");
    EXPECT_EQ(a.WEB_HOLDER, "holder");
    // The first element is 1, followed by KURIKOSI1 and KURIKOSI2.
    EXPECT_EQ(a.Kurikosi, (std::array<std::int32_t, 3>{1, 5, 6}));
    EXPECT_EQ(a.KESSAN_KIKAN, 3);
    EXPECT_EQ(a.SDAI_HASUU3, 2);
    EXPECT_EQ(a.OLD_TAX_RATE[0], *Currency::Parse("3.5"));
    EXPECT_EQ(a.KobetuGenkaName, "個別原価");
    EXPECT_EQ(a.SingleBranch, 0);
    EXPECT_EQ(a.TaxRateUse, (std::array<std::uint8_t, 5>{0, 0, 1, 1, 1}));
    EXPECT_EQ(a.TaxRates.size(), 5u);
    // Reading a registry value that is missing leaves it behind with its default.
    EXPECT_EQ(std::get<std::string>(GetAccReg(f.dm, "基本設定", "合算データ区分", "文字", "x")), "0");
}

TEST(CompanyInfo, OlderDataWithoutTheOptionalColumns) {
    DataModuleFixture f;
    TACCINF& a = f.ctx.AccInf;
    // Preset before the read: fields whose columns older data lacks either keep these values
    // (KESSAN_KIKAN, CASHFLOW_KIKAN1, GENKA_HWORD6) or are reset to zero or empty (SDAI_HASUU3,
    // WEB_HOLDER, READ_ONLY, CLOUD_LINE).
    a.KESSAN_KIKAN = 7;
    a.CASHFLOW_KIKAN1 = 8;
    a.SDAI_HASUU3 = 5;
    a.GENKA_HWORD6 = "前回";
    a.WEB_HOLDER = "old";
    a.READ_ONLY = 1;
    a.CLOUD_LINE = 3;
    Prepare(f, false,
            {"UPDATE ACCDEF1 SET TAXDEFUH=1, SITEN=0, BUMON=0 WHERE REC=1", "UPDATE ACCVERSION SET MAJOR=6 WHERE REC=1",
             "INSERT INTO BUMONMST(BCODE,BNAME) VALUES('01','営業')",
             "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES('基本設定','データパスワード','文字','　pw ')"});

    ASSERT_TRUE(Shown(f.ui, f.dm.fnGetAccInfo())) << (f.ui.Messages().empty() ? "" : f.LastMessage().text);
    EXPECT_EQ(a.KESSAN_KIKAN, 7);
    EXPECT_EQ(a.CASHFLOW_KIKAN1, 8);
    EXPECT_EQ(a.SDAI_HASUU3, 0);
    EXPECT_EQ(a.GENKA_HWORD6, "前回");
    EXPECT_EQ(a.WEB_HOLDER, "");
    EXPECT_EQ(a.READ_ONLY, 0);
    EXPECT_EQ(a.CLOUD_LINE, 0);
    // Without the optional columns every carry-over value is 1.
    EXPECT_EQ(a.Kurikosi, (std::array<std::int32_t, 3>{1, 1, 1}));
    EXPECT_EQ(a.BumonCount, 0);  // departments are not managed
    EXPECT_EQ(a.DataPassword, "pw");
    // SITEN=0 means a single branch.
    EXPECT_EQ(a.SingleBranch, 1);
    EXPECT_EQ(a.TaxRates.size(), 3u);
    EXPECT_EQ(a.DataTypeName, "法人");
    EXPECT_EQ(a.FirstPeriodSlot, 4);
    EXPECT_EQ(a.LastPeriodSlot, 15);
}

TEST(CompanyInfo, MedicalCorporationAccountsAndTheSingleBranchFlag) {
    DataModuleFixture f;
    Prepare(f, true,
            {"UPDATE ACCDEF1 SET DATATYPE=3, CODETYPE=1, SITEN=1 WHERE REC=1",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('300','繰越利益剰余金')",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('310','前期繰越利益')",
             "INSERT INTO ACCDEF2(KCODE,KNAME) VALUES('500','給料')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('300','3000')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('310','3100')",
             "INSERT INTO KAMOKUMST(KCODE,USERCODE) VALUES('500','5000')"});
    // Set after Prepare and before fnGetAccInfo, which reads it, so SingleBranch is 1 although
    // SITEN=1.
    f.ctx.OpeSettings.Reserve4 = 1 << 3;  // operator flag 4: work as a single branch
    ASSERT_TRUE(Shown(f.ui, f.dm.fnGetAccInfo()));
    const TACCINF& a = f.ctx.AccInf;
    EXPECT_EQ(a.SingleBranch, 1);
    EXPECT_EQ(a.Medical, 1);
    // For a medical corporation this slot takes '310', not '300'.
    EXPECT_EQ(a.KCode[kKurikosiRieki], "310");
    EXPECT_EQ(a.UserCode[kKyuryo], "5000");
}

TEST(CompanyInfo, FailuresLeaveTheRecordAsItWas) {
    struct Case {
        const char* sql;
        const char* details;
    } cases[] = {
        {"DELETE FROM ACCDEF1", "基本設定(ACCDEF1)のレコードが見つかりませんでした。"},
        {"UPDATE ACCDEF1 SET DATATYPE=4",
         "このプログラムでは、該当のデータタイプを処理することが出来ません。(DataType=4)"},
        {"UPDATE ACCDEF1 SET DATATYPE=2, CODETYPE=9",
         "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=9)"},
    };
    // Each case uses a fresh fixture. Exactly one message is shown: the kFailed prefix plus the
    // case's details. SHOUGOU keeps its earlier value, so the record is changed only on success,
    // and no transaction is left open.
    for (const Case& c : cases) {
        DataModuleFixture f;
        f.ctx.AccInf.SHOUGOU = "前の会社";
        Prepare(f, true, {c.sql});
        EXPECT_FALSE(Shown(f.ui, f.dm.fnGetAccInfo()));
        ASSERT_EQ(f.ui.Messages().size(), 1u);
        EXPECT_EQ(f.LastMessage().text, std::string(kFailed) + c.details);
        EXPECT_EQ(f.ctx.AccInf.SHOUGOU, "前の会社");
        EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());
    }
}

}  // namespace
}  // namespace rendo
