// The data list against real system databases: the orders and filters of Execute, children,
// older system databases, data places, the local folder rule, the row operations and the rows
// offered for a batch export.

#include "acc/list/data_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "acc/records/app_context.h"
#include "acc/records/data_list_sort.h"
#include "acc/road/data_list_offer.h"
#include "acc/road/data_opening.h"
#include "acc/road/data_rebuild.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// Each test gets a fresh temporary folder holding a system database and a TDM connected to it;
// rows are added straight through SQL on dm_'s system connection.
class DataListTest : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }

    // Builds the system database in DATA, or in OLD/DATA with the older schema and system version
    // 11 when newerSystem is false, then closes and reconnects dm_, so a test can call it again
    // after SetUp to switch to the older database.
    void Open(bool newerSystem) {
        auto& sd = ctx_.SysDef;
        sd.SysDir = tmp_.MakeDir(newerSystem ? "DATA" : "OLD/DATA");
        sd.LogDir = tmp_.MakeDir("log");
        sd.DbUser = test::kTestDbUser;
        ctx_.Session.Operator.Code = 100010;
        test::MakeSystemDatabase(sd.SysDir, newerSystem);
        ctx_.OpeSettings.SystemVersion = newerSystem ? TDataVersion{13, 0, 0} : TDataVersion{11, 0, 0};
        dm_.IBDatabaseDEF.Close();
        ASSERT_TRUE(Shown(ctx_.Ui, dm_.fnAccDefConnected("")));
    }

    // One DATALIST row; blank rows have an empty name.
    void AddRow(int rec, const std::string& name, int nendo, const std::string& code = "",
                const std::string& kishu = "", const std::string& pasname = "", int netdrive = 0, int datatype = 1,
                int major = 13, const std::string& table = "DATALIST", int group = 10000) {
        // DATALIST_EX rows also get DATAPLACEREC 3, the place the data-place test selects; SHOUGOU
        // is always the name followed by 商事, which the company filter relies on, and an empty
        // kishu is stored as NULL.
        const std::string place = table == "DATALIST_EX" ? "DATAPLACEREC," : "";
        const std::string placeValue = table == "DATALIST_EX" ? "3," : "";
        test::Exec(dm_.IBDatabaseDEF,
                   "INSERT INTO " + table + "(GROUPID," + place +
                       "REC,ENTTEXT,NENDO,DATACODE,KISHU,PASNAME,NETDRIVE,DATATYPE,VER_MAJOR,SHOUGOU) VALUES(" +
                       std::to_string(group) + "," + placeValue + std::to_string(rec) + ",'" + name + "'," +
                       std::to_string(nendo) + ",'" + code + "'," + (kishu.empty() ? "NULL" : "DATE '" + kishu + "'") +
                       ",'" + pasname + "'," + std::to_string(netdrive) + "," + std::to_string(datatype) + "," +
                       std::to_string(major) + ",'" + name + "商事')");
    }
    // Children are always in group 10000 and need no parent row, which lets a test add an orphan.
    void AddChild(int rec, int rowno, const std::string& name, const std::string& pasname, int netdrive = 0) {
        test::Exec(dm_.IBDatabaseDEF,
                   "INSERT INTO CHILD_DATALIST(GROUPID,REC,ROWNO,ENTTEXT,PASNAME,NETDRIVE) VALUES(10000," +
                       std::to_string(rec) + "," + std::to_string(rowno) + ",'" + name + "','" + pasname + "'," +
                       std::to_string(netdrive) + ")");
    }

    // Gives the RECs in the array's order, so expectations check order and not only membership.
    static std::vector<int> Recs(const TDataSentakuRecArray& rows) {
        std::vector<int> recs;
        for (const auto& r : rows) recs.push_back(r.REC);
        return recs;
    }

    // Members are built in declaration order: ctx_ takes ui_ and dm_ takes ctx_, so this order
    // must be kept.
    test::TempDir tmp_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    TDM dm_{ctx_};
};

// The only row is in group 20000 rather than the 10000 every other row uses, so Execute succeeds
// with nothing read and no failures recorded.
TEST_F(DataListTest, EmptyListGivesEmptyArrays) {
    AddRow(1, "他グループ", 1, "", "", "", 0, 1, 13, "DATALIST", 20000);
    TDataSentakuListCtl ctl(dm_);
    EXPECT_TRUE(ctl.Execute(0, 1, "", false));
    EXPECT_TRUE(ctl.DataSentakuRecArray.empty());
    EXPECT_TRUE(ctl.ChildArray.empty());
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

TEST_F(DataListTest, SortKindsPutNamedRowsBeforeBlankRows) {
    AddRow(1, "B社", 5, "02", "2023-04-01", "/d/b");
    AddRow(2, "", 0, "", "", "/d/blank");
    AddRow(3, "A社", 3, "03", "2021-04-01", "/d/a");
    AddRow(4, "C社", 4, "01", "2022-04-01", "/d/c");
    AddRow(5, "", 0, "", "", "/d/0blank");
    struct Case {
        int sortKind;
        bool descending;
        std::string custom;
        std::vector<int> expected;
    };
    // Traced orders: kind 2 sorts named rows by name A社, B社, C社, giving 3, 1, 4; kind 3 by fiscal
    // year 3, 4, 5, giving 3, 4, 1; kind 4 by period start 2021 to 2023; kind 5 by folder, blank
    // rows included, so /d/0blank (5) precedes /d/blank (2); kind 7 by code 01, 02, 03, giving 4,
    // 1, 3. For kinds 2 and 3, descending reverses named and blank rows separately, blanks staying
    // last. Kind 0 uses the custom ORDER BY text as given.
    const Case cases[] = {
        {1, false, "", {1, 2, 3, 4, 5}},  // blank rows keep their places
        {1, true, "", {5, 4, 3, 2, 1}},
        {2, false, "", {3, 1, 4, 2, 5}},
        {2, true, "", {4, 1, 3, 5, 2}},
        {3, false, "", {3, 4, 1, 2, 5}},
        {3, true, "", {1, 4, 3, 5, 2}},
        {4, false, "", {3, 4, 1, 2, 5}},
        {5, false, "", {3, 1, 4, 5, 2}},  // blank rows by folder as well
        {6, false, "", {1, 3, 4, 2, 5}},
        {7, false, "", {4, 1, 3, 2, 5}},
        {0, false, "ORDER BY NENDO DESC,REC", {1, 4, 3, 2, 5}},
    };
    // One controller serves every case, so each Execute must replace the previous rows and
    // RecCount.
    TDataSentakuListCtl ctl(dm_);
    for (const auto& c : cases) {
        SCOPED_TRACE("sort kind " + std::to_string(c.sortKind) + (c.descending ? " desc" : " asc"));
        ASSERT_TRUE(ctl.Execute(0, c.sortKind, c.custom, c.descending));
        EXPECT_EQ(Recs(ctl.DataSentakuRecArray), c.expected);
        EXPECT_EQ(ctl.RecCount, 5);
    }
}

TEST_F(DataListTest, OrdersInMemoryAreTheQueryOrders) {
    // Names and codes in both byte orders (half-width kana sort between the two kanji ranges in
    // Shift_JIS), equal names told apart by the later year, trailing blanks, an empty period,
    // folders in both cases and blank rows.
    AddRow(1, "ｶﾌﾞｼｷ", 5, "b1", "2023-04-01", "/D/b");
    AddRow(2, "", 0, "", "", "/d/blank");
    AddRow(3, "亜細亜", 3, "B1", "2021-04-01", "/d/A");
    AddRow(4, "漢字", 4, "a ", "2022-04-01", "/d/c");
    AddRow(5, "", 0, "", "", "/d/0blank");
    AddRow(6, "亜細亜", 7, "a", "", "/d/a");
    AddRow(7, "Ab ", 7, "ｺｰﾄﾞ", "2021-04-01", "/d/Z");
    AddRow(8, "Ab", 2, "コード", "2020-01-01", "/D/y");
    AddRow(9, "   ", 0, "", "", "/D/blank2");
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET VER_MINOR1=REC WHERE REC IN (3,6)");
    TDataSentakuListCtl ctl(dm_);
    // Kind 1 ascending gives the plain list order, the rows SortDataList is then asked to reorder.
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    const TDataSentakuRecArray listOrder = ctl.DataSentakuRecArray;
    for (int kind = 1; kind <= 7; ++kind) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE("sort kind " + std::to_string(kind) + (descending ? " desc" : " asc"));
            ASSERT_TRUE(ctl.Execute(0, kind, "", descending));
            std::vector<std::int32_t> order;
            for (std::size_t i = listOrder.size(); i-- > 0;) order.push_back(std::int32_t(i));  // any start
            // SortDataList reorders indices into listOrder in place; starting from reversed
            // indices means a sort that merely kept its input would not match the query.
            SortDataList(order, listOrder, kind, descending);
            std::vector<int> sorted;
            for (auto i : order) sorted.push_back(listOrder[std::size_t(i)].REC);
            EXPECT_EQ(sorted, Recs(ctl.DataSentakuRecArray));
        }
    }
}

// Execute puts into its query the conditions SQL can test; queryAlone marks cases needing no
// further filtering, while for an exact version or a code and name the query reads extra rows that
// PassesKensaku must then drop.
TEST_F(DataListTest, QueryTestsTheConditionsItCan) {
    struct Row {
        int rec, kind, codeType, tantou, major, minor;
        const char* code;
        const char* name;
    };
    const Row rows[] = {
        {1, 1, 1, 10, 13, 0, "A001", "連動商事"}, {2, 3, 1, 11, 13, 0, "M001", "健康会"},
        {3, 1, 1, 10, 13, 1, "a002", "ＡＢＣ商店"}, {4, 2, 1, 20, 13, 0, "K001", "個人 山田"},
        {5, 2, 2, 20, 13, 5, "K002", "個人 不動産"}, {6, 1, 1, 0, 12, 0, "B001", "旧データ"},
        {7, 0, 0, 0, 0, 0, "", ""},                {8, 1, 1, 0, 14, 0, "C001", "ｶﾞｲｱｰﾄ"},
    };
    for (const auto& r : rows)
        test::Exec(dm_.IBDatabaseDEF,
                   "INSERT INTO DATALIST(GROUPID,REC,DATATYPE,CODETYPE,TANTOU,VER_MAJOR,VER_MINOR1,DATACODE,ENTTEXT) "
                   "VALUES(10000," + std::to_string(r.rec) + "," + std::to_string(r.kind) + "," +
                       std::to_string(r.codeType) + "," + std::to_string(r.tantou) + "," + std::to_string(r.major) +
                       "," + std::to_string(r.minor) + ",'" + r.code + "','" + r.name + "')");
    // Row 7 gets a NULL major version so the major-0 case covers a row with no version at all.
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET VER_MAJOR=NULL WHERE REC=7");
    struct Case {
        const char* name;
        TDataKensakuRec k;
        bool queryAlone;  // the query's rows are exactly the rows shown
    };
    auto k = [](auto&& set) {
        TDataKensakuRec r;
        set(r);
        return r;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"kind", k([](auto& r) { r.DataType = 2; }), true},
        {"kind and code type", k([](auto& r) { r.DataType = 2, r.CodeType = 2; }), true},
        {"corporate and medical", k([](auto& r) { r.DataType = -13; }), true},
        {"person in charge", k([](auto& r) { r.Tanto = 20; }), true},
        {"version major", k([](auto& r) { r.DataVer = "13", r.VerCompare = 1; }), true},
        {"version major 0 and an empty version", k([](auto& r) { r.DataVer = "0", r.VerCompare = 1; }), true},
        {"version at least", k([](auto& r) { r.DataVer = "13.1", r.VerCompare = 2; }), true},
        {"the wizard's", k([](auto& r) { r.DataType = -13, r.DataVer = "13", r.VerCompare = 1; }), true},
        {"version equal", k([](auto& r) { r.DataVer = "13.0"; }), false},
        {"code and name", k([](auto& r) { r.DataCode = "a0", r.DataName = "ABC"; }), false},
    };
    TDataSentakuListCtl ctl(dm_);
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    const TDataSentakuRecArray all = ctl.DataSentakuRecArray;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctl.Conditions = c.k;
        ASSERT_TRUE(ctl.Execute(0, 2, "", false));
        std::set<int> read, shown, expected;
        for (const auto& r : ctl.DataSentakuRecArray) {
            read.insert(r.REC);
            if (PassesKensaku(r, c.k)) shown.insert(r.REC);
        }
        for (const auto& r : all)
            if (PassesKensaku(r, c.k)) expected.insert(r.REC);
        // Filtering what was read must give exactly the rows the unfiltered list passes, so the
        // query never drops a row the conditions accept.
        EXPECT_EQ(shown, expected);
        if (c.queryAlone) {
            EXPECT_EQ(read, expected);
        }
        // RecCount counts the rows read, before PassesKensaku is applied.
        EXPECT_EQ(ctl.RecCount, int(read.size()));
    }
}

TEST_F(DataListTest, FiscalYearSortWithThreeRowsPutsTheBlankRowLast) {
    AddRow(1, "五期", 5);
    AddRow(2, "", 0);
    AddRow(3, "三期", 3);
    TDataSentakuListCtl ctl(dm_);
    ASSERT_TRUE(ctl.Execute(0, 3, "", false));
    EXPECT_EQ(Recs(ctl.DataSentakuRecArray), (std::vector<int>{3, 1, 2}));
    // Row 3 has no period dates, so its period text is only the separator with its spaces.
    EXPECT_EQ(ctl.DataSentakuRecArray[0].KikanText, " ～ ");
}

TEST_F(DataListTest, ListFiltersSelectRows) {
    AddRow(1, "B社", 5);
    AddRow(2, "", 0);
    AddRow(3, "A社", 3);
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=3");
    struct Case {
        const char* name;
        int listFilter, nendo, shared;
        RunMode runMode;
        int sortKind;
        std::string shougou;
        std::vector<int> expected;
    };
    // ListFilterKind 1 keeps named rows and 2 blank rows; NendoFilter 5 keeps row 1; the company
    // filter matches the SHOUGOU AddRow writes; passing shared 1 drops the KYOYULOCK=1 row in
    // stand-alone mode but not in client mode.
    const Case cases[] = {
        {"named only", 1, 0, 0, RunMode::StandAlone, 1, "", {1, 3}},
        {"blank only, list order", 2, 0, 0, RunMode::StandAlone, 1, "", {2}},
        {"blank only, split order", 2, 0, 0, RunMode::StandAlone, 3, "", {2}},
        {"fiscal year", 0, 5, 0, RunMode::StandAlone, 1, "", {1}},
        {"company", 0, 0, 0, RunMode::StandAlone, 2, "A社商事", {3}},
        {"shared filter", 0, 0, 1, RunMode::StandAlone, 1, "", {1, 2}},
        {"shared filter ignored by a client", 0, 0, 1, RunMode::Client, 1, "", {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDataSentakuListCtl ctl(dm_);
        ctl.RunMode = c.runMode;
        ctl.ListFilterKind = c.listFilter;
        ctl.NendoFilter = c.nendo;
        ctl.ShougouFilter = c.shougou;
        ASSERT_TRUE(ctl.Execute(c.shared, c.sortKind, "", false));
        EXPECT_EQ(Recs(ctl.DataSentakuRecArray), c.expected);
        EXPECT_EQ(ctl.RecCount, static_cast<int>(c.expected.size()));
    }
}

TEST_F(DataListTest, ChildrenJoinTheirParentAndOrphansStayInTheFlatArray) {
    AddRow(1, "本社", 1, "", "", "/d/honsha");
    AddChild(1, 2, "支店B", "/d/honsha/b");
    AddChild(1, 1, "支店A", "/d/honsha/a");
    AddChild(9, 1, "迷子", "/d/lost");
    TDataSentakuListCtl ctl(dm_);
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    ASSERT_EQ(ctl.DataSentakuRecArray.size(), 1u);
    const auto& parent = ctl.DataSentakuRecArray[0];
    ASSERT_EQ(parent.ChildCount, 2);
    // Children are ordered by ROWNO and named with the two-digit row number, a space and their
    // name.
    EXPECT_EQ(parent.Children[0].DispName, "01 支店A");
    EXPECT_EQ(parent.Children[1].DispName, "02 支店B");
    EXPECT_EQ(parent.Children[0].Gassan, TDataListRec::kChildGassan);
    // ChildArray holds every child read, three here, the orphan of REC 9 last and named without a
    // number.
    ASSERT_EQ(ctl.ChildCount, 3);
    EXPECT_EQ(ctl.ChildArray[2].REC, 9);
    EXPECT_EQ(ctl.ChildArray[2].DispName, "迷子");
}

TEST_F(DataListTest, OlderSystemDatabaseNeitherReadsNorWritesTheMarkColumns) {
    Open(false);
    AddRow(1, "旧", 1);
    TDataSentakuListCtl ctl(dm_);
    EXPECT_FALSE(ctl.HasCloudColumn());
    EXPECT_FALSE(ctl.HasReadOnlyColumn());
    ASSERT_TRUE(ctl.Execute(0, 2, "", false));
    ASSERT_EQ(ctl.DataSentakuRecArray.size(), 1u);
    TDataListRec row = ctl.DataSentakuRecArray[0];
    row.REC = 2;
    row.Cloud = 1;
    row.ReadOnly = 1;
    // The older schema lacks the cloud and read-only columns; inserting and updating still
    // succeed, and the Cloud value set here is not stored, reading back 0.
    EXPECT_TRUE(ctl.InsertDataListRecord(row));
    row.EntText = "旧２";
    EXPECT_TRUE(ctl.UpdateDataListRecord(row));
    ASSERT_TRUE(ctl.GetDataListRecord(0, row));
    EXPECT_EQ(row.EntText, "旧２");
    EXPECT_EQ(row.Cloud, 0);
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

TEST_F(DataListTest, ClientRebuildLocksTheRowWhileItRuns) {
    AddRow(1, "再構築", 12);
    ctx_.Session.Operator.Code = ctx_.SysDef.GroupId * 10000 + 10;  // operator 10 of the group
    TDataSentakuListCtl ctl(dm_);
    auto lock = [&] {
        TDataListRec r;
        r.REC = 1;
        EXPECT_TRUE(ctl.GetDataListRecord(0, r));
        return r.DataLock;
    };
    struct Case {
        const char* name;
        RunMode runMode;
        std::int32_t lockedBy;  // already in the row
        std::int32_t during;
    };
    // During the rebuild, client and third run modes write operator number 10 into DATALOCK,
    // stand-alone writes nothing, and a row already locked by 20 keeps that lock; afterwards the
    // lock reads as it did before.
    const Case cases[] = {
        {"client", RunMode::Client, 0, 10},
        {"third run mode", RunMode::Third, 0, 10},
        {"stand-alone", RunMode::StandAlone, 0, 0},
        {"locked by another", RunMode::Client, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx_.RunMode = c.runMode;
        ctl.RunMode = c.runMode;
        test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET DATALOCK=" + std::to_string(c.lockedBy) + " WHERE REC=1");
        ASSERT_TRUE(ctl.Execute(0, 2, "", false));
        ASSERT_EQ(ctl.DataSentakuRecArray.size(), 1u);
        std::int32_t during = -1;
        // The rebuild body returns Failed, which RebuildWithRowLock hands back unchanged; the lock
        // is read from inside the body.
        const RebuildResult result = RebuildWithRowLock(ctx_, ctl, ctl.DataSentakuRecArray[0], [&] {
            during = lock();
            return RebuildResult::Failed;
        });
        EXPECT_EQ(result, RebuildResult::Failed);
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(lock(), c.lockedBy);
    }
    ctx_.RunMode = RunMode::StandAlone;
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

TEST_F(DataListTest, DataPlaceIsIgnoredInStandAlone) {
    AddRow(1, "既定", 1);
    AddRow(1, "場所3", 1, "", "", "", 0, 1, 13, "DATALIST_EX");
    TDataSentakuListCtl ctl(dm_);
    ctl.SetDataPlace(3);
    EXPECT_EQ(ctl.TableName(), "DATALIST");
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    EXPECT_EQ(ctl.DataSentakuRecArray.at(0).EntText, "既定");

    ctl.RunMode = RunMode::Client;
    ctl.SetDataPlace(3);
    EXPECT_EQ(ctl.TableName(), "DATALIST_EX");
    ASSERT_TRUE(ctl.Execute(0, 2, "", false));
    EXPECT_EQ(ctl.DataSentakuRecArray.at(0).EntText, "場所3");
    // GetDataFolderName gives one more than the highest REC, here 2 since DATALIST_EX holds REC 1;
    // an empty list gives 1 and a read failure 0, as later tests show.
    EXPECT_EQ(ctl.GetDataFolderName(1), 2);
}

TEST(DataListLocalFolder, Rule) {
    struct Case {
        const char* name;
        int rec, netdrive, gassan;
        std::string pasname, expected;
        int expectedNetdrive;
    };
    // Local rows keep their folder with slashes normalised and no trailing slash; shared rows with
    // NetDrive 1 use the system folder plus the four-digit REC, a child row with Gassan 10 adding
    // its folder's last name; a shared row without a folder, or whose folder already is the
    // working copy, ends with NetDrive 0.
    const Case cases[] = {
        {"local row", 3, 0, 0, "/home/u/data/kaisha/", "/home/u/data/kaisha", 0},
        {"backslashes", 3, 0, 0, "\\srv\\kaisha", "/srv/kaisha", 0},
        {"shared parent", 7, 1, 0, "/share/kaisha7", "/sys/DATA/0007", 1},
        {"shared merged", 7, 1, 2, "/share/kaisha7", "/sys/DATA/0007", 1},
        {"shared child", 7, 1, 10, "/share/kaisha7/abc", "/sys/DATA/0007/abc", 1},
        {"shared without folder", 7, 1, 0, "", "", 0},
        {"working copy is the registered folder", 7, 1, 0, "/sys/DATA/0007", "/sys/DATA/0007", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDataListRec row;
        row.REC = c.rec;
        row.NetDrive = c.netdrive;
        row.Gassan = static_cast<std::uint8_t>(c.gassan);
        row.PasName = c.pasname;
        ApplyLocalFolderRule(row, "/sys/DATA/");
        EXPECT_EQ(row.LocalPath, c.expected);
        EXPECT_EQ(row.NetDrive, c.expectedNetdrive);
    }
}

// Codes 0 and 1 both show a dash, and 11 shows the same unknown-state text as a code such as -1.
TEST(DataListStateNames, Table) {
    EXPECT_EQ(DataStateName(0), "－");
    EXPECT_EQ(DataStateName(1), "－");
    EXPECT_EQ(DataStateName(2), "使用中");
    EXPECT_EQ(DataStateName(9), "新規作成中");
    EXPECT_EQ(DataStateName(10), "破損");
    EXPECT_EQ(DataStateName(11), "状態不明");
    EXPECT_EQ(DataStateName(-1), "状態不明");
}

// Execute applies the local folder rule to shared parents and their children, using the session's
// system folder.
TEST_F(DataListTest, SharedRowsAndTheirChildrenReadTheirWorkingCopies) {
    AddRow(7, "共有", 1, "", "", "/share/kaisha7", 1);
    AddChild(7, 1, "分散", "/share/kaisha7/abc", 1);
    TDataSentakuListCtl ctl(dm_);
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    const auto& parent = ctl.DataSentakuRecArray.at(0);
    EXPECT_EQ(parent.LocalPath, ctx_.SysDef.SysDir + "/0007");
    EXPECT_EQ(parent.Children.at(0).LocalPath, ctx_.SysDef.SysDir + "/0007/abc");
}

TEST_F(DataListTest, ConvLocalPathToSharePath) {
    AddRow(7, "共有", 1, "", "", "/share/kaisha7", 1);
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=7");
    AddRow(8, "登録済", 1, "", "", ctx_.SysDef.SysDir + "/0009");
    const auto& sys = ctx_.SysDef.SysDir;
    struct Case {
        const char* name;
        std::string local, expected;
        int netdrive, kyoyulock;
        RunMode runMode;
    };
    // The reverse of the local folder rule: a working-copy path under a DATA folder, matched in
    // any case, gives the shared row's folder with NetDrive 1 and its KYOYULOCK; a registered
    // local folder, a path with no DATA component, a folder number with no row, or any path in
    // client mode comes back unchanged with zeros.
    const Case cases[] = {
        {"working copy", sys + "/0007", "/share/kaisha7", 1, 1, RunMode::StandAlone},
        {"child of a working copy", sys + "/0007/abc", "/share/kaisha7/abc", 1, 1, RunMode::StandAlone},
        {"any case of DATA", tmp_.Str() + "/data/0007", "/share/kaisha7", 1, 1, RunMode::StandAlone},
        {"registered folder", sys + "/0009", sys + "/0009", 0, 0, RunMode::StandAlone},
        {"no DATA component", "/elsewhere/0007", "/elsewhere/0007", 0, 0, RunMode::StandAlone},
        {"no such row", sys + "/0042", sys + "/0042", 0, 0, RunMode::StandAlone},
        {"client", sys + "/0007", sys + "/0007", 0, 0, RunMode::Client},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDataSentakuListCtl ctl(dm_);
        ctl.RunMode = c.runMode;
        const auto r = ctl.ConvLocalPathToSharePath(c.local);
        EXPECT_EQ(r.PasName, c.expected);
        EXPECT_EQ(r.NetDrive, c.netdrive);
        EXPECT_EQ(r.KyoyuLock, c.kyoyulock);
    }
}

TEST_F(DataListTest, RowOperationsKeepTheListInStep) {
    TDataSentakuListCtl ctl(dm_);
    EXPECT_EQ(ctl.GetDataFolderName(1), 1);
    TDataListRec row;
    row.REC = 1;
    row.EntText = "①髙橋商店";  // CP932-only characters travel as parameters
    row.PasName = "/d/takahashi";
    row.Kishu = MakeDate(2024, 4, 1);
    row.Kimatu = MakeDate(2025, 3, 31);
    row.Cloud = 1;
    ASSERT_TRUE(ctl.InsertDataListRecord(row));
    row.REC = 2;
    ASSERT_TRUE(ctl.InsertDataListRecord(row));  // a later duplicate registration
    // Two rows now share the folder, and the highest REC is 2, so 3 comes back.
    EXPECT_EQ(ctl.GetDataFolderName(1), 3);
    // Registration is checked ignoring case and a trailing slash.
    EXPECT_TRUE(ctl.IsDataPathToroku("/D/TAKAHASHI/"));
    EXPECT_FALSE(ctl.IsDataPathToroku("/d/other"));

    // Afterwards only REC 1 remains for this folder.
    ASSERT_TRUE(ctl.DeleteDataListRecord("/d/takahashi", 1));
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    ASSERT_EQ(Recs(ctl.DataSentakuRecArray), std::vector<int>{1});
    const auto& read = ctl.DataSentakuRecArray[0];
    EXPECT_EQ(read.EntText, "①髙橋商店");
    EXPECT_EQ(read.KikanText, "2024/04/01 ～ 2025/03/31");
    EXPECT_EQ(read.Cloud, 1);
    // The operator's era setting switches the period text of a controller made afterwards.
    ctx_.OpeSettings.ShowWareki = true;
    TDataSentakuListCtl eraCtl(dm_);
    ASSERT_TRUE(eraCtl.Execute(0, 1, "", false));
    EXPECT_EQ(eraCtl.DataSentakuRecArray[0].KikanText, "令和 06/04/01 ～ 令和 07/03/31");
    ctx_.OpeSettings.ShowWareki = false;

    TDataListRec byFolder;
    byFolder.LocalPath = "/d/takahashi";
    // Lookup kind 1 finds the row by LocalPath; kind 0, used in other tests, finds it by REC.
    ASSERT_TRUE(ctl.GetDataListRecord(1, byFolder));
    EXPECT_EQ(byFolder.REC, 1);

    TDataListRec child;
    child.REC = 1;
    child.ROWNO = 1;
    child.Gassan = TDataListRec::kChildGassan;
    child.EntText = "分散1";
    child.PasName = "/d/takahashi/b1";
    ASSERT_TRUE(ctl.UpdateDataListRecord(child));  // inserts the missing child
    child.EntText = "分散1改";
    ASSERT_TRUE(ctl.UpdateDataListRecord(child));
    auto children = ctl.GetDataListChildRecord(1);
    ASSERT_EQ(children.size(), 1u);
    // DispName is rebuilt from the two-digit ROWNO and the updated name.
    EXPECT_EQ(children[0].EntText, "分散1改");
    EXPECT_EQ(children[0].DispName, "01 分散1改");
    TDataListRec parent;
    parent.REC = 1;
    // Deleting through the parent row removes all its children.
    ASSERT_TRUE(ctl.DeleteDataListChildRecord(parent));
    EXPECT_TRUE(ctl.GetDataListChildRecord(1).empty());
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

// The lookups remember the list's folders after the first one; rows changed since must still be
// found as the list holds them now.
TEST_F(DataListTest, LookupsByFolderFollowRowsChangedSinceTheFirstLookup) {
    AddRow(1, "甲", 5, "", "", "/d/kou");
    AddRow(2, "乙", 5, "", "", "/d/otu");
    TDataSentakuListCtl ctl(dm_);
    EXPECT_TRUE(ctl.IsDataPathToroku("/D/KOU"));
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET PASNAME='/d/moved' WHERE REC=1");
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET PASNAME='/d/kou' WHERE REC=2");
    AddRow(3, "丙", 5, "", "", "/d/hei");
    AddChild(2, 1, "分散", "/d/otu/b1");
    struct Case {
        const char* folder;
        int rec;  // 0: not registered
        int rowno;
    };
    // REC 2 has taken over /d/kou and REC 1 moved to /d/moved, so /d/otu is no longer registered;
    // REC 3 and REC 2's child were added after the first lookup. Each GetDataListRecord uses a new
    // controller while IsDataPathToroku reuses the one that already looked once; the child is
    // checked only by the former.
    for (const Case c : {Case{"/d/kou", 2, 0}, Case{"/d/moved", 1, 0}, Case{"/d/otu", 0, 0}, Case{"/d/hei", 3, 0},
                         Case{"/d/otu/b1", 2, 1}}) {
        SCOPED_TRACE(c.folder);
        TDataListRec row;
        row.LocalPath = c.folder;
        EXPECT_EQ(TDataSentakuListCtl(dm_).GetDataListRecord(1, row), c.rec != 0);
        if (c.rec != 0) {
            EXPECT_EQ(row.REC, c.rec);
            EXPECT_EQ(row.ROWNO, c.rowno);
        }
        if (c.rowno == 0) {
            EXPECT_EQ(ctl.IsDataPathToroku(c.folder), c.rec != 0);
        }
    }
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

TEST_F(DataListTest, WorkingCopyFolderFindsItsRow) {
    AddRow(7, "共有", 1, "", "", "/share/kaisha7", 1);
    AddChild(7, 2, "分散", "/share/kaisha7/abc", 1);
    TDataSentakuListCtl ctl(dm_);
    TDataListRec row;
    row.LocalPath = ctx_.SysDef.SysDir + "/0007";
    ASSERT_TRUE(ctl.GetDataListRecord(1, row));
    EXPECT_EQ(row.REC, 7);
    EXPECT_EQ(row.PasName, "/share/kaisha7");

    TDataListRec child;
    child.Gassan = TDataListRec::kChildGassan;
    // With the child mark set, the working copy's child folder is found even in upper case, and
    // LocalPath comes back in the case of the registered folder.
    ASSERT_TRUE(ctl.GetLocalPathToData(ctx_.SysDef.SysDir + "/0007/ABC", child));
    EXPECT_EQ(child.REC, 7);
    EXPECT_EQ(child.ROWNO, 2);
    EXPECT_EQ(child.PasName, "/share/kaisha7/abc");
    EXPECT_EQ(child.LocalPath, ctx_.SysDef.SysDir + "/0007/abc");
}

TEST_F(DataListTest, ReadFailureIsReportedWithTheListMessage) {
    AddRow(1, "A", 1);
    dm_.IBDatabaseDEF.Close();
    TDataSentakuListCtl ctl(dm_);
    EXPECT_FALSE(ctl.Execute(0, 1, "", false));
    // Failures are collected rather than shown: Execute's read failure and then
    // GetDataFolderName's are each handed out once by TakeFailures; rfind at 0 checks the text
    // begins with the message.
    ShowAccMessages(ui_, ctl.TakeFailures());
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages().back().text.rfind("データリストの取得に失敗しました。", 0), 0u);
    // A failed lookup of the highest REC gives 0.
    EXPECT_EQ(ctl.GetDataFolderName(1), 0);
    ShowAccMessages(ui_, ctl.TakeFailures());
    EXPECT_EQ(ui_.Messages().back().text.rfind("最大のレコー番号の取得に失敗しました。", 0), 0u);
    EXPECT_TRUE(ctl.TakeFailures().empty());  // taken once
}

TEST_F(DataListTest, ServerListFlagTurnsTheDataListOperationsOff) {
    AddRow(1, "A", 1, "", "", "/d/a");
    const auto drive = tmp_.MakeDir("share");
    test::MakeCompanyDatabase(drive + "/kaisha1");
    tmp_.MakeDir("share/DODOZIDIVEZ_BACKUP");
    TDataSentakuListCtl ctl(dm_);
    // With ServerList set the stored list is bypassed: Execute reads nothing and any folder counts
    // as registered, while ServerExecute builds rows from the folders under the drive.
    ctl.ServerList = true;
    ASSERT_TRUE(ctl.Execute(0, 1, "", false));
    EXPECT_TRUE(ctl.DataSentakuRecArray.empty());
    EXPECT_TRUE(ctl.IsDataPathToroku("/d/none"));
    ASSERT_TRUE(ctl.ServerExecute(drive, 1));
    ASSERT_EQ(ctl.DataSentakuRecArray.size(), 1u);
    EXPECT_EQ(ctl.DataSentakuRecArray[0].PasName, drive + "/kaisha1");
    TDataListRec added;
    added.PasName = drive + "/kaisha2";
    ASSERT_TRUE(ctl.UpdateServerDataListRecord(added));
    // The added row takes REC 2 and appears in the next ServerExecute.
    EXPECT_EQ(added.REC, 2);
    ASSERT_TRUE(ctl.ServerExecute(drive, 0));
    EXPECT_EQ(ctl.DataSentakuRecArray.size(), 2u);
    // ListSubFolders leaves out the other folder made under the drive.
    EXPECT_EQ(TDataSentakuListCtl::ListSubFolders(drive), std::vector<std::string>{"kaisha1"});
}

TEST_F(DataListTest, RowFromDataInformation) {
    TDataSentakuListCtl ctl(dm_);
    TDataListRec row;
    row.REC = 4;
    row.ROWNO = 1;
    row.NetDrive = 1;
    row.PasName = "/share/x/y";
    TDataInfomationRec info;
    info.DataName = "空き領域";
    info.CompanyName = "山田商事";
    info.Kishu = "2024/04/01";
    info.Kimatu = "bad";
    info.State = DataState::Locked;
    info.OpCode = 100000000 + 12;
    info.ShareState = 2;
    info.ShareOpCode = ctx_.Session.Operator.Code;
    // The row takes the company name, not the data name, as EntText; operator 100000012 becomes
    // lock 12; the sharing operator being the session's own sets KyoyuLock 1; ROWNO 1 makes it a
    // child; the bad end date leaves that side of the period empty; and the local path follows the
    // shared child rule.
    ctl.SetDataListRecFromInfo(row, info);
    EXPECT_EQ(row.EntText, "山田商事");
    EXPECT_EQ(row.DataLock, 12);
    EXPECT_EQ(row.KyoyuLock, 1);
    EXPECT_EQ(row.Gassan, TDataListRec::kChildGassan);
    EXPECT_EQ(row.KikanText, "2024/04/01 ～ ");
    EXPECT_EQ(row.LocalPath, ctx_.SysDef.SysDir + "/0004/y");
}

// Rows the batch export may take: what the selection dialog would show and accept.
TEST_F(DataListTest, SelectableExportDataFollowsTheDialogsRules) {
    const auto& sys = ctx_.SysDef.SysDir;
    test::MakeCompanyDatabase(sys + "/0001");
    test::MakeCompanyDatabase(sys + "/0006");
    AddRow(1, "法人13", 1, "", "", sys + "/0001");
    AddRow(2, "個人13", 1, "", "", sys + "/0001", 0, 2);
    AddRow(3, "法人12", 1, "", "", sys + "/0001", 0, 1, 12);
    AddRow(4, "データなし", 1, "", "", sys + "/0004", 0, 3);
    AddRow(5, "破損", 1, "", "", sys + "/0001", 0, 3);
    test::Exec(dm_.IBDatabaseDEF, "UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=5");
    AddRow(6, "使用中", 1, "", "", sys + "/0006", 0, 3);
    AddRow(7, "共有未取得", 1, "", "", "/share/k7", 1, 1);
    AddRow(8, "", 0, "", "", sys + "/0001", 0, 1);
    InstallDataOpeningHooks(dm_);
    ASSERT_TRUE(
        Shown(ctx_.Ui, dm_.fnAccDatConnected("", sys + "/0006", DataMark::InUse)));  // in use: state 2 in its file
    // Closing the connection leaves the in-use mark in the data's information file as the only
    // sign of use.
    dm_.IBDatabaseDAT.Close();

    // Only row 1 is offered: row 2 is another kind, row 3 version 12, row 4 has no database in its
    // folder, row 5 is marked damaged by DATA_STATUS, row 6 is in use, row 7 is shared with no
    // working copy and row 8 is blank.
    const auto rows = Shown(ctx_.Ui, SelectableExportData(dm_));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].REC, 1);
    EXPECT_EQ(rows[0].LocalPath, sys + "/0001");
}

// Releasing with the update-list flag copies the data's facts into its row.
TEST_F(DataListTest, ReleaseUpdatesTheDataListRow) {
    const auto folder = ctx_.SysDef.SysDir + "/0001";
    test::MakeCompanyDatabase(folder);
    AddRow(1, "旧名", 0, "", "", folder, 0, 0, 0);
    InstallDataOpeningHooks(dm_);
    ASSERT_TRUE(Shown(ctx_.Ui, dm_.fnAccDatConnected("", folder, DataMark::InUse)));
    ASSERT_TRUE(Shown(ctx_.Ui, dm_.AccDatRelease(folder, DataUnmark::Clear, DataListUpdate::Update)));
    EXPECT_FALSE(dm_.IBDatabaseDAT.Connected());
    TDataSentakuListCtl ctl(dm_);
    TDataListRec row;
    row.REC = 1;
    ASSERT_TRUE(ctl.GetDataListRecord(0, row));
    EXPECT_EQ(row.EntText, "旧名");
    // Year, kind, major version and period start come from the data itself, while the row's name
    // stays as registered.
    EXPECT_EQ(row.Nendo, 1);
    EXPECT_EQ(row.DataType, 1);
    EXPECT_EQ(row.VerMajor, 13);
    EXPECT_EQ(row.Kishu, MakeDate(2024, 4, 1));
    EXPECT_TRUE(ctl.TakeFailures().empty());
}

}  // namespace
}  // namespace rendo
