// Search conditions of the data selection: the row test, the process parameters, the sort coding
// and the per-operator record on a real system database.

#include "acc/list/data_kensaku.h"

#include <gtest/gtest.h>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// Fills only the fields the search conditions look at: code, name, kind, code type, person in
// charge, and the major and first minor version; every other field keeps its default.
TDataListRec Row(int rec, const char* code, const char* name, int kind, int codeType, int tantou, int major,
                 int minor) {
    TDataListRec r;
    r.REC = rec;
    r.DataCode = code;
    r.EntText = name;
    r.DataType = kind;
    r.CodeType = codeType;
    r.Tantou = tantou;
    r.VerMajor = major;
    r.VerMinor1 = minor;
    return r;
}

// Built once and shared by every test in this file. Row 7 is blank with all zeros, row 3 has a
// lower-case code and full-width letters, row 8 a half-width kana name with voiced marks, and rows
// 6 and 8 sit below and above version 13.
const std::vector<TDataListRec>& DemoRows() {
    static const std::vector<TDataListRec> rows = {
        Row(1, "A001", "連動商事株式会社", 1, 1, 10, 13, 0),  Row(2, "M001", "医療法人社団 健康会", 3, 1, 11, 13, 0),
        Row(3, "a002", "ＡＢＣ商店", 1, 1, 10, 13, 1),          Row(4, "K001", "個人 山田", 2, 1, 20, 13, 0),
        Row(5, "K002", "個人 不動産", 2, 2, 20, 13, 5),         Row(6, "B001", "旧データ商事", 1, 1, 0, 12, 0),
        Row(7, "", "", 0, 0, 0, 0, 0),                            Row(8, "C001", "ｶﾞｲｱｰﾄ", 1, 1, 0, 14, 0),
    };
    return rows;
}

// Returns, in DemoRows order, the REC of each row PassesKensaku accepts, so expectations compare
// as plain vectors.
std::vector<int> Shown(const TDataKensakuRec& k) {
    std::vector<int> recs;
    for (const auto& r : DemoRows())
        if (PassesKensaku(r, k)) recs.push_back(r.REC);
    return recs;
}

TEST(DataKensaku, EachConditionNarrowsTheList) {
    struct Case {
        const char* name;
        TDataKensakuRec k;
        std::vector<int> recs;
    };
    auto k = [](auto&& set) {
        TDataKensakuRec r;
        set(r);
        return r;
    };
    // Worked cases: the code " A0 " is trimmed and matched as a prefix in any case, giving A001
    // and a002; DataType -13 keeps kinds 1 and 3 but not the blank row 7; version 13.0 without
    // VerCompare matches exactly, so 13.1 and 13.5 drop out; VerCompare 1 compares the major only,
    // giving rows 1 to 5; VerCompare 2 keeps 13.1 and above, so 13.1, 13.5 and 14.0.
    const Case cases[] = {
        {"none", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"code prefix, any case", k([](auto& r) { r.DataCode = " A0 "; }), {1, 3}},
        {"kind alone", k([](auto& r) { r.DataType = 2; }), {4, 5}},
        {"kind and code type", k([](auto& r) { r.DataType = 2, r.CodeType = 2; }), {5}},
        {"corporate and medical", k([](auto& r) { r.DataType = -13; }), {1, 2, 3, 6, 8}},
        {"name, half-width typed", k([](auto& r) { r.DataName = "ABC"; }), {3}},
        {"name, voiced half-width kana", k([](auto& r) { r.DataName = "ガイア"; }), {8}},
        {"person in charge", k([](auto& r) { r.Tanto = 20; }), {4, 5}},
        {"version equal", k([](auto& r) { r.DataVer = "13.0"; }), {1, 2, 4}},
        {"version major", k([](auto& r) { r.DataVer = "13", r.VerCompare = 1; }), {1, 2, 3, 4, 5}},
        {"version at least", k([](auto& r) { r.DataVer = "13.1", r.VerCompare = 2; }), {3, 5, 8}},
        {"combined", k([](auto& r) { r.DataType = -13, r.DataVer = "13", r.VerCompare = 1, r.Tanto = 10; }), {1, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.k), c.recs) << c.name;
    // Half-width kana with a voiced or semi-voiced mark become one full-width character, and
    // spaces and digits are widened too.
    EXPECT_EQ(ToFullWidth("ｶﾞｲ ｱｰﾄ1"), "ガイ　アート１");
    EXPECT_EQ(ToFullWidth("ﾂﾞﾎﾟｳﾞ"), "ヅポヴ");
}

TEST(DataKensaku, ProcessParameters) {
    // DataVerMajor sets the version to the major alone with VerCompare 1; with DataType -13 these
    // fixed conditions leave rows 1, 2 and 3.
    const auto wizard = ParseDataSentakuParams(
        {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=13", "FormStyle=2"});
    EXPECT_EQ(wizard.SyoriType, 3);
    EXPECT_EQ(wizard.FormStyle, 2);
    EXPECT_TRUE(wizard.JyokenSet);
    EXPECT_EQ(wizard.Fixed.DataType, -13);
    EXPECT_EQ(wizard.Fixed.DataVer, "13");
    EXPECT_EQ(wizard.Fixed.VerCompare, 1);
    EXPECT_EQ(Shown(wizard.Fixed), (std::vector<int>{1, 2, 3}));

    // The last version name present decides; without JyokenSet the conditions are ignored.
    const auto more = ParseDataSentakuParams({"JyokenSet=", "DataVerMore=13.1", "DataVer=13.0", "ManualFree=1"});
    EXPECT_EQ(more.Fixed.VerCompare, 2);
    EXPECT_EQ(more.Fixed.DataVer, "13.1");
    EXPECT_TRUE(more.ManualFree);
    // A negative SyoriType reads as 0 instead of throwing, and without JyokenSet the DataType key
    // is not applied.
    const auto loose = ParseDataSentakuParams({"SyoriType=-2", "DataType=1"});
    EXPECT_EQ(loose.SyoriType, 0);
    EXPECT_FALSE(loose.JyokenSet);
    EXPECT_EQ(loose.Fixed.DataType, 0);
    // A SyoriType above the range throws EDataSentakuParams carrying this message.
    try {
        ParseDataSentakuParams({"SyoriType=6"});
        FAIL() << "SyoriType 6 accepted";
    } catch (const EDataSentakuParams& e) {
        EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
    }
    // The first argument 1 adds the DataType and CodeType keys while 3 leaves them out; pairs are
    // joined by a carriage return.
    EXPECT_EQ(WizardDataSentakuParams(1, "13"), "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=13");
    EXPECT_EQ(WizardDataSentakuParams(3, "13"), "SyoriType=3\rJyokenSet=1\rDataVerMajor=13");
}

// The inner scope destroys the first TDM and its connection before a second one opens the same
// system database, so everything read back must come from the stored rows.
TEST(DataKensaku, RecordPerOperatorSurvivesReopening) {
    test::TempDir tmp;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.SysDef.SysDir = tmp.MakeDir("sys");
    ctx.SysDef.LogDir = tmp.MakeDir("log");
    ctx.SysDef.DbUser = test::kTestDbUser;
    test::MakeSystemDatabase(ctx.SysDef.SysDir);
    TDataKensakuRec saved;
    {
        TDM dm(ctx);
        ASSERT_TRUE(Shown(ui, dm.fnAccDefConnected("")));
        TDataKensakuStore store(dm);
        TDataKensakuRec rec;
        rec.OpCode = 100000010;
        rec.DataCode = "stale";
        ASSERT_TRUE(Shown(ui, store.SelectRecord(rec)));  // first use: the empty row is inserted
        // The inserted empty row overwrites the stale code while the operator code is kept.
        EXPECT_EQ(rec.DataCode, "");
        EXPECT_EQ(rec.OpCode, 100000010);
        rec.JyokenUse = 1;
        rec.DataType = 3;
        rec.CodeType = 1;
        rec.DataCode = "M0";
        rec.DataName = "健康";
        rec.Tanto = 11;
        rec.DataVer = "13.0";
        rec.SeihinName = "21版";
        rec.SortKind = 5;  // folder
        rec.SortDesc = 1;
        ASSERT_TRUE(Shown(ui, store.UpdateRecord(rec)));
        saved = rec;
        TDataKensakuRec other;
        other.OpCode = 100000020;
        ASSERT_TRUE(Shown(ui, store.SelectRecord(other)));
        other.SortKind = 3;
        // Only the second operator's sort kind is stored; after reopening that operator still has
        // no conditions.
        ASSERT_TRUE(Shown(ui, store.UpdateRecordSortField(other)));
    }
    TDM dm(ctx);
    ASSERT_TRUE(Shown(ui, dm.fnAccDefConnected("")));
    TDataKensakuStore store(dm);
    TDataKensakuRec back;
    back.OpCode = 100000010;
    ASSERT_TRUE(Shown(ui, store.SelectRecord(back)));
    EXPECT_EQ(back.DataName, saved.DataName);
    EXPECT_EQ(back.DataCode, "M0");
    EXPECT_EQ(back.DataType, 3);
    EXPECT_EQ(back.Tanto, 11);
    EXPECT_EQ(back.DataVer, "13.0");
    EXPECT_EQ(back.SeihinName, "21版");
    EXPECT_EQ(back.SortKind, 5);
    // Sort kind 5 is stored in the SORTCOL column as 4.
    EXPECT_EQ(test::QueryInt64(dm.IBDatabaseDEF, "SELECT SORTCOL FROM KENSAKUJYOKEN WHERE OPCODE=100000010"), 4);
    EXPECT_EQ(back.SortDesc, 1);
    EXPECT_EQ(back.JyokenUse, 1);
    TDataKensakuRec other;
    other.OpCode = 100000020;
    ASSERT_TRUE(Shown(ui, store.SelectRecord(other)));
    EXPECT_EQ(other.SortKind, 3);
    EXPECT_FALSE(other.HasConditions());
    EXPECT_TRUE(ui.Messages().empty());

    // A database error is reported with the operation's name and gives false.
    dm.IBDatabaseDEF.Close();
    EXPECT_FALSE(Shown(ui, store.UpdateRecordSortField(other)));
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().back().text.find("検索条件レコードの更新に失敗しました。"), std::string::npos);
}

}  // namespace
}  // namespace rendo
