// The reference schema: both databases build from the embedded scripts, the procedures give the
// outcomes the callers rely on, and the optional columns come and go with their switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/reference_schema.h"
#include "db/sql_script.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo::db {
namespace {

using rendo::test::Exec;
using rendo::test::OpenDatabase;
using rendo::test::TempDir;

// ---------------------------------------------------------------- script splitting

TEST(SqlScriptTest, SplitsAtTerminatorSkippingCommentsAndQuotes) {
    // Four statements are expected: the comment-only first line, COMMIT, SET NAMES and the empty
    // ";;" give none, and no semicolon inside the DEFAULT string, the block comment, the doubled
    // quote, the quoted identifier or the q-literal splits a statement.
    const auto st = SplitSqlScript(
        "-- heading; not a statement\n"
        "CREATE TABLE T (A VARCHAR(5) DEFAULT ';');\n"
        "/* a ; comment */ INSERT INTO T VALUES ('it''s;');\n"
        "INSERT INTO \"T;X\" VALUES (q'{a;b}');\n"
        "COMMIT;\n"
        "SET NAMES UTF8;\n"
        ";;\n"
        "SELECT 1 FROM RDB$DATABASE");
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].text, "CREATE TABLE T (A VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[1].text, "INSERT INTO T VALUES ('it''s;')");
    EXPECT_EQ(st[1].line, 3);
    EXPECT_EQ(st[2].text, "INSERT INTO \"T;X\" VALUES (q'{a;b}')");
    EXPECT_EQ(st[3].text, "SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(st[3].line, 8);
}

TEST(SqlScriptTest, SetTermKeepsProcedureBodiesWhole) {
    const auto st = SplitSqlScript(
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS\n"
        "BEGIN\n"
        "  EXIT; -- inside\n"
        "END^\n"
        "SET TERM ; ^\n"
        "DROP PROCEDURE P;\n");
    ASSERT_EQ(st.size(), 2u);
    // After SET TERM ^ the semicolons and the line comment stay inside the body and only the ^ is
    // stripped; neither SET TERM line gives a statement of its own.
    EXPECT_EQ(st[0].text, "CREATE PROCEDURE P AS\nBEGIN\n  EXIT; -- inside\nEND");
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[1].text, "DROP PROCEDURE P");
}

TEST(SqlScriptTest, UnterminatedQuoteOrCommentIsRefused) {
    for (const char* script : {"SELECT 'abc FROM X;", "/* never closed\nSELECT 1;", "SELECT \"X FROM Y;"}) {
        // An unclosed single quote, block comment or double quote makes the whole split throw
        // instead of returning any statements.
        EXPECT_THROW(SplitSqlScript(script), std::invalid_argument) << script;
    }
}

TEST(SqlScriptTest, FailingStatementNamesScriptAndLine) {
    TempDir dir;
    Database db;
    db.DatabaseName = dir.File("x.fdb");
    db.Params.Add("user_name=SYSDBA");
    db.Params.Add("lc_ctype=SJIS_0208");
    db.CreateDatabase();
    try {
        RunSqlScript(db, "CREATE TABLE T (A INTEGER);\n\nCREATE TABLE T (A INTEGER);\n", "x.sql");
        FAIL() << "expected a DbError";
    } catch (const DbError& e) {
        EXPECT_NE(e.Message().find("(x.sql, line 3)"), std::string::npos) << e.Message();
    }
    db.Close();
}

// ---------------------------------------------------------------- both databases

bool HasColumn(Database& db, const std::string& table, const std::string& column) {
    // Callers pass names in upper case, the form the system tables hold for unquoted identifiers;
    // the parameters are bound before the transaction starts, and only Open needs it running.
    Transaction tr(db);
    Query q(db, tr);
    q.SQL.Add("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS");
    q.SQL.Add("WHERE RDB$RELATION_NAME=:T AND RDB$FIELD_NAME=:C");
    q.ParamByName("T").SetString(table);
    q.ParamByName("C").SetString(column);
    tr.StartTransaction();
    q.Open();
    const bool has = q.FieldByName("N").AsInteger() > 0;
    q.Close();
    tr.Commit();
    return has;
}

bool HasTable(Database& db, const std::string& table) {
    Transaction tr(db);
    Query q(db, tr);
    q.SQL.Add("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:T");
    q.ParamByName("T").SetString(table);
    tr.StartTransaction();
    q.Open();
    const bool has = q.FieldByName("N").AsInteger() > 0;
    tr.Commit();
    return has;
}

TEST(ReferenceSchemaTest, CompanyOptionalColumnsFollowTheSwitch) {
    TempDir dir;
    // The last argument switches the optional columns on or off; each database is built in its own
    // folder.
    const std::string newer = rendo::test::MakeCompanyDatabase(dir.MakeDir("DATA/0001"), true);
    const std::string older = rendo::test::MakeCompanyDatabase(dir.MakeDir("DATA/0002"), false);
    const std::vector<std::pair<std::string, std::string>> optional = {
        {"KS_SISAN", "TEIRITU250"},   {"KS_SISAN", "TEIRITU200"},     {"KS_SISAN", "SYUTOKUKAGAKUCHOSEI"},
        {"ACCDEF1", "KESSAN_KIKAN"},  {"ACCDEF1", "CASHFLOW_KIKAN1"}, {"ACCDEF1", "CASHFLOW_KIKAN2"},
        {"ACCDEF1", "SDAI_HASUU3"},   {"ACCDEF1", "WEB_HOLDER"},      {"ACCDEF1", "KURIKOSI1"},
        {"ACCDEF1", "KURIKOSI2"},     {"ACCDEF1", "GENKA_HWORD6"},    {"ACCDEF1", "CLOUD_LINE"},
        {"ACCDEF1", "CLOUD_TIME"},    {"ACCDEF1", "READ_ONLY"}};
    auto n = OpenDatabase(newer);
    auto o = OpenDatabase(older);
    for (const auto& [table, column] : optional) {
        EXPECT_TRUE(HasColumn(*n, table, column)) << table << "." << column;
        EXPECT_FALSE(HasColumn(*o, table, column)) << table << "." << column;
    }
    // TUSIN_ID is a whole table that only the build with the switch on has.
    EXPECT_TRUE(HasTable(*n, "TUSIN_ID"));
    EXPECT_FALSE(HasTable(*o, "TUSIN_ID"));
    // columns every company database has
    for (const char* column : {"GSHOUHOU", "KANRI", "SYUTODATE", "ZANKAHOSYOUGAKU", "KAITEISYUTOKUKAGAKU_INPUT"}) {
        // These columns are present even with the switch off.
        EXPECT_TRUE(HasColumn(*o, "KS_SISAN", column)) << column;
    }
}

TEST(ReferenceSchemaTest, SystemOptionalColumnsFollowTheSwitch) {
    TempDir dir;
    auto n = OpenDatabase(rendo::test::MakeSystemDatabase(dir.MakeDir("new"), true));
    auto o = OpenDatabase(rendo::test::MakeSystemDatabase(dir.MakeDir("old"), false));
    for (const char* table : {"DATALIST", "DATALIST_EX", "CHILD_DATALIST"}) {
        for (const char* column : {"CLOUD", "READ_ONLY"}) {
            EXPECT_TRUE(HasColumn(*n, table, column)) << table << "." << column;
            EXPECT_FALSE(HasColumn(*o, table, column)) << table << "." << column;
        }
    }
    for (const char* column : {"MYNUMBER_ADM", "SHONIN"}) {
        EXPECT_TRUE(HasColumn(*n, "OPERATOR", column));
        EXPECT_FALSE(HasColumn(*o, "OPERATOR", column));
    }
    // the version the capability checks read matches the columns
    auto version = [](Database& db) {
        // Reads the first row under descending MAJOR, MINOR1 and MINOR2, so the highest version
        // wins when VERSION has several rows.
        Transaction tr(db);
        Query q(db, tr);
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM VERSION");
        q.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        tr.StartTransaction();
        q.Open();
        return std::to_string(q.FieldByName("MAJOR").AsInteger()) + "." +
               std::to_string(q.FieldByName("MINOR1").AsInteger()) + "." +
               std::to_string(q.FieldByName("MINOR2").AsInteger());
    };
    // The build with the switch on reports 13.0.0, the one with it off 11.0.0.
    EXPECT_EQ(version(*n), "13.0.0");
    EXPECT_EQ(version(*o), "11.0.0");
}

TEST(ReferenceSchemaTest, SeedRowsAreThere) {
    TempDir dir;
    auto sys = OpenDatabase(rendo::test::MakeSystemDatabase(dir.Str()));
    {
        Transaction tr(*sys);
        Query q(*sys, tr);
        q.SQL.Add("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO");
        q.SQL.Add("ORDER BY YEAROFFSET DESC");
        tr.StartTransaction();
        q.Open();
        std::vector<std::string> eras;
        // Rows come by descending YEAROFFSET, so the newest era is first; each entry joins name
        // and sign.
        for (; !q.Eof(); q.Next()) eras.push_back(q.FieldByName("GNAME").AsString() + q.FieldByName("GSIGN").AsString());
        EXPECT_EQ(eras, (std::vector<std::string>{"令和R", "平成H", "昭和S", "大正T", "明治M"}));
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT STARTDATE FROM GENGO WHERE GSIGN='R'");
        // The same query object is opened again with new text inside the same transaction after
        // Close.
        q.Open();
        EXPECT_EQ(q.FieldByName("STARTDATE").AsDate(),
                  Date(std::chrono::year{2019}, std::chrono::month{5}, std::chrono::day{1}));
        tr.Commit();
    }
    auto com = OpenDatabase(rendo::test::MakeCompanyDatabase(dir.MakeDir("c")));
    Transaction tr(*com);
    Query q(*com, tr);
    q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
    tr.StartTransaction();
    q.Open();
    ASSERT_FALSE(q.Eof());
    // The ACCVERSION row with REC 1 reports major 13, and ACCDEF1 holds exactly one row after the
    // build.
    EXPECT_EQ(q.FieldByName("MAJOR").AsInteger(), 13);
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(*) AS N FROM ACCDEF1");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
    tr.Commit();
}

TEST(ReferenceSchemaTest, FinishedFileWritesSynchronouslyAndIsNeverOverwritten) {
    TempDir dir;
    const std::string path = rendo::test::MakeCompanyDatabase(dir.Str());
    const auto size = std::filesystem::file_size(path);
    // Creating again at a path that holds a finished file throws, and the file keeps its size.
    EXPECT_THROW(CreateCompanyDatabase(path, rendo::test::kTestDbUser, "", true), DbError);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    // the finished file writes synchronously again (the build switched it off for speed)
    auto db = OpenDatabase(path);
    Transaction tr(*db);
    Query q(*db, tr);
    q.SQL.Add("SELECT MON$FORCED_WRITES AS FW FROM MON$DATABASE");
    tr.StartTransaction();
    q.Open();
    // MON$FORCED_WRITES 1 means forced (synchronous) writes are on.
    EXPECT_EQ(q.FieldByName("FW").AsInteger(), 1);
    tr.Commit();
}

TEST(ReferenceSchemaTest, AnotherUserWorksOnTheTablesOfTheOwner) {
    TempDir dir;
    const std::string path = dir.File("ovacc.fdb");
    // Created by SYSDBA, then opened as ORVANE: the insert, the update and the procedure call must
    // all succeed for a user that does not own the objects.
    CreateCompanyDatabase(path, "SYSDBA", "", true);
    Database db;
    db.DatabaseName = path;
    db.Params.Add("user_name=ORVANE");
    db.Params.Add("lc_ctype=SJIS_0208");
    db.Open();
    EXPECT_NO_THROW(Exec(db, "INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES ('100', '建物')"));
    EXPECT_NO_THROW(Exec(db, "UPDATE KS_SISAN SET TEIRITU200=1"));
    EXPECT_NO_THROW(Exec(db, "EXECUTE PROCEDURE OPINF_DELETE(1, 'x', 'y')"));
    db.Close();
}

// ---------------------------------------------------------------- system procedures

class SystemProcedureTest : public ::testing::Test {
protected:
    // Each test gets a new system database with two operators in group 10000: opcode 10 at job
    // level 9 with a password, opcode 11 at level 1 with an empty one.
    void SetUp() override {
        db_ = OpenDatabase(rendo::test::MakeSystemDatabase(dir_.Str()));
        Exec(*db_, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) "
                   "VALUES (10000, 10, '管理者', 9, 'secret')");
        Exec(*db_, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) "
                   "VALUES (10000, 11, '入力', 1, '')");
    }

    // One LOGONUSERTEST row: NUM is the outcome code, and the cases below expect LOGINCODE and
    // JOBLEVEL to be 0 whenever NUM is not 0 or 1.
    struct Logon {
        int num, loginCode, jobLevel;
    };
    Logon LogonUserTest(const std::string& pc, int group, int opcode, const std::string& password) {
        Transaction tr(*db_);
        Query q(*db_, tr);
        q.SQL.Add("SELECT NUM,LOGINCODE,JOBLEVEL FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)");
        q.ParamByName("PCNAME").SetString(pc);
        q.ParamByName("GROUPID").SetInteger(group);
        q.ParamByName("OPCODE").SetInteger(opcode);
        // Every logon in these tests sends APPVERSION 2.
        q.ParamByName("APPVERSION").SetInteger(2);
        q.ParamByName("PASWORD").SetString(password);
        tr.StartTransaction();
        q.Open();
        Logon r{q.FieldByName("NUM").AsInteger(), q.FieldByName("LOGINCODE").AsInteger(),
                q.FieldByName("JOBLEVEL").AsInteger()};
        q.Close();
        tr.Commit();
        return r;
    }
    // Returns the first column of the first row as an integer, so the text must yield at least one
    // row.
    int Count(const std::string& sql) {
        Transaction tr(*db_);
        Query q(*db_, tr);
        q.SQL.SetText(sql);
        tr.StartTransaction();
        q.Open();
        const int n = q.Fields(0).AsInteger();
        tr.Commit();
        return n;
    }

    TempDir dir_;
    std::unique_ptr<Database> db_;
};

TEST_F(SystemProcedureTest, PasswordIsStoredAsSaltedDigest) {
    Transaction tr(*db_);
    Query q(*db_, tr);
    q.SQL.Add("SELECT OPCODE,PASWORD FROM OPERATOR ORDER BY OPCODE");
    tr.StartTransaction();
    q.Open();
    std::vector<std::string> stored;
    for (; !q.Eof(); q.Next()) stored.push_back(q.FieldByName("PASWORD").AsString());
    tr.Commit();
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& s : stored) {
        // Both values, the empty password of opcode 11 included, start with "sha256$", are 104
        // characters long and do not contain the password's text.
        EXPECT_EQ(s.rfind("sha256$", 0), 0u) << s;
        EXPECT_EQ(s.size(), 104u) << s;
        EXPECT_EQ(s.find("secret"), std::string::npos);
    }
    // the same password twice gives two different salts
    Exec(*db_, "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (10000, 12, 'x', 1, 'secret')");
    // Since the empty password is stored as a digest too, all three rows pass PASWORD <> ''; three
    // distinct values mean the two "secret" rows got different salts.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT PASWORD) FROM OPERATOR WHERE PASWORD <> ''"), 3);
}

TEST_F(SystemProcedureTest, LogonOutcomes) {
    struct Case {
        const char* what;
        std::string pc;
        int opcode;
        std::string password;
        int num, loginCode, jobLevel;
    };
    // in order: each case sees the logon records the earlier ones left
    const std::vector<Case> cases = {
        {"unknown operator", "PC1", 99, "secret", -1, 0, 0},
        {"wrong password", "PC1", 10, "Secret", -1, 0, 0},
        {"password with a blank more", "PC1", 10, "secret ", -1, 0, 0},
        {"right password", "PC1", 10, "secret", 0, 10, 9},
        {"same operator from another computer", "PC2", 10, "secret", -3, 0, 0},
        {"same computer again (stale record)", "PC1", 10, "secret", 1, 10, 9},
        {"wrong password while logged on", "PC2", 10, "bad", -1, 0, 0},
        {"empty password", "PC2", 11, "", 0, 11, 1},
        {"other group", "PC3", 10, "secret", -1, 0, 0},
    };
    for (const auto& c : cases) {
        // Only the "other group" case uses group 20000, where SetUp created no operator.
        const int group = std::string(c.what) == "other group" ? 20000 : 10000;
        const Logon r = LogonUserTest(c.pc, group, c.opcode, c.password);
        EXPECT_EQ(r.num, c.num) << c.what;
        EXPECT_EQ(r.loginCode, c.loginCode) << c.what;
        EXPECT_EQ(r.jobLevel, c.jobLevel) << c.what;
    }
    // one record per logged-on operator, keyed as the shutdown deletes it
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LOGONUSERLIST WHERE OPCODE=100000010 AND PCNAME='PC1'"), 1);
    // After the cases two operators are logged on: 10 from PC1 and 11 from PC2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LOGONUSERLIST"), 2);
    // after the shutdown's delete the operator logs on anywhere
    Exec(*db_, "DELETE FROM LOGONUSERLIST WHERE OPCODE=100000010");
    // With its record gone, operator 10 now logs on from PC2, where it got -3 before.
    EXPECT_EQ(LogonUserTest("PC2", 10000, 10, "secret").num, 0);
}

TEST_F(SystemProcedureTest, PasswordChangeAndCopiedDigest) {
    Exec(*db_, "UPDATE OPERATOR SET PASWORD='新しい' WHERE OPCODE=10");
    // The plain text written by UPDATE is stored as a new digest: the old password now fails and
    // the new one works.
    EXPECT_EQ(LogonUserTest("PC1", 10000, 10, "secret").num, -1);
    EXPECT_EQ(LogonUserTest("PC1", 10000, 10, "新しい").num, 0);
    // a stored digest copied to another operator is kept as it is, not hashed again
    Exec(*db_, "UPDATE OPERATOR SET PASWORD=(SELECT PASWORD FROM OPERATOR WHERE OPCODE=10) WHERE OPCODE=11");
    EXPECT_EQ(LogonUserTest("PC1", 10000, 11, "新しい").num, 0);
    // changing another column keeps the password
    Exec(*db_, "UPDATE OPERATOR SET OPNAME='改名' WHERE OPCODE=11");
    // The list is cleared because 11 is still logged on from PC1 after the last logon, and a logon
    // from there would return 1, not 0.
    Exec(*db_, "DELETE FROM LOGONUSERLIST");
    EXPECT_EQ(LogonUserTest("PC1", 10000, 11, "新しい").num, 0);
}

TEST_F(SystemProcedureTest, DataListInsertMakesThePlaceSlots) {
    Transaction tr(*db_);
    Query q(*db_, tr);
    q.SQL.Add("SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)");
    q.ParamByName("REC").SetInteger(3);
    q.ParamByName("PATH").SetString("/srv/acc/data03/");
    q.ParamByName("MAXCNT").SetInteger(120);
    tr.StartTransaction();
    q.Open();  // the caller reads the first row only: every slot must exist already
    // The first row already carries MAXCNT, 120.
    EXPECT_EQ(q.FieldByName("REC").AsInteger(), 120);
    q.Close();
    tr.Commit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3 AND GROUPID=10000 AND ENTTEXT=''"), 120);
    // Slot 7's path is the folder followed by the slot number in four digits.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE REC=7 AND PASNAME='/srv/acc/data03/0007'"), 1);
    // DATALIST itself gets no rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST"), 0);

    // a named slot survives a second call; a Windows-style folder keeps its separator
    Exec(*db_, "UPDATE DATALIST_EX SET ENTTEXT='株式会社' WHERE DATAPLACEREC=3 AND REC=1");
    tr.StartTransaction();
    q.ParamByName("REC").SetInteger(3);
    // The same place again, the path this time without its trailing separator: the count stays 120
    // and the slot named above keeps its text.
    q.ParamByName("PATH").SetString("/srv/acc/data03");
    q.ParamByName("MAXCNT").SetInteger(120);
    q.Open();
    EXPECT_EQ(q.FieldByName("REC").AsInteger(), 120);
    q.Close();
    q.ParamByName("REC").SetInteger(4);
    q.ParamByName("PATH").SetString("D:\\ACC\\DATA04");
    q.ParamByName("MAXCNT").SetInteger(2);
    q.Open();
    EXPECT_EQ(q.FieldByName("REC").AsInteger(), 2);
    q.Close();
    tr.Commit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), 120);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3 AND ENTTEXT='株式会社'"), 1);
    // The backslash path gets a backslash before the slot number, so slot 2 of place 4 becomes
    // D:\ACC\DATA04\0002.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=4 AND PASNAME='D:\\ACC\\DATA04\\0002'"), 1);
}

// ---------------------------------------------------------------- company procedures and tables

TEST(CompanySchemaTest, HistoryAndFormSizeStatementsRunAsWritten) {
    TempDir dir;
    auto db = OpenDatabase(rendo::test::MakeCompanyDatabase(dir.Str()));
    Transaction tr(*db);
    Query q(*db, tr);
    tr.StartTransaction();
    // Records a state through OPINF_DELETE for operator 100000010; it is called once before any
    // OPINF row exists and once after one is inserted.
    auto record = [&](const std::string& state) {
        q.SQL.Clear();
        q.SQL.Add("EXECUTE PROCEDURE OPINF_DELETE(:OPCODE,:JOBNAME,:STATE)");
        q.ParamByName("OPCODE").SetInteger(100000010);
        q.ParamByName("JOBNAME").SetString("データ選択");
        q.ParamByName("STATE").SetString(state);
        q.ExecSQL();
    };
    // No OPINF row exists yet, and the call must still succeed.
    record("エラー終了");
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO OPINF(OPCODE,JOBNAME,PCNAME,OPENTIME)");
    q.SQL.Add("VALUES(:OPCODE,:JOBNAME,:PCNAME,:OPENTIME)");
    q.ParamByName("OPCODE").SetInteger(100000010);
    q.ParamByName("JOBNAME").SetString("データ選択");
    q.ParamByName("PCNAME").SetString("PC1");
    q.ParamByName("OPENTIME").SetDateTime(Timestamp{Date{std::chrono::year{2024}, std::chrono::month{4}, std::chrono::day{1}}, {}});
    q.ExecSQL();
    // The row inserted above is the one the select below finds with CLOSETIME set and this state.
    record("正常終了");
    q.SQL.Clear();
    q.SQL.Add("SELECT STATE FROM OPINF WHERE CLOSETIME IS NOT NULL");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("STATE").AsString(), "正常終了");
    q.Close();

    // FORMRSIZE is written without a column list: the column order is part of the schema
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO FORMRSIZE");
    q.SQL.Add("VALUES(:OPCODE ,:FNAME,:TOP,:LEFT,:HEIGHT,:WIDTH,:DEFHEIGHT,:DEFWIDTH)");
    const std::vector<std::pair<const char*, int>> values = {
        {"OPCODE", 100000010}, {"TOP", 1}, {"LEFT", 2}, {"HEIGHT", 648}, {"WIDTH", 1012}, {"DEFHEIGHT", 648},
        {"DEFWIDTH", 1012}};
    // The markers fill FORMRSIZE's columns by position, so TOP and LEFT land in FMTOP and FMLEFT,
    // as the select below reads them.
    for (const auto& [name, v] : values) q.ParamByName(name).SetInteger(v);
    q.ParamByName("FNAME").SetString("TDataSentakuBox");
    q.ExecSQL();
    q.SQL.Clear();
    q.SQL.Add("SELECT FMTOP,FMLEFT,FMHEIGHT,FMWIDTH FROM FORMRSIZE");
    q.SQL.Add("WHERE FMNAME=:FMNAME AND OPCODE=:OPCODE");
    q.ParamByName("FMNAME").SetString("TDataSentakuBox");
    q.ParamByName("OPCODE").SetInteger(100000010);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("FMLEFT").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("FMWIDTH").AsInteger(), 1012);
    tr.Commit();
}

TEST(CompanySchemaTest, LedgerQueryAndAmountsRoundTrip) {
    TempDir dir;
    auto db = OpenDatabase(rendo::test::MakeCompanyDatabase(dir.Str()));
    Exec(*db, "INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES ('110', '建物')");
    // SYUTOKIN uses all four decimals; as a raw Currency, 123456789012.3456 times 10,000 is
    // 1234567890123456.
    Exec(*db, "INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, SYOUKIKANSTR, SYOUKIKANEND, "
              "TAIYOUYY, SYUTOKIN, SYOURITU, TEIRITU200, SYUTOKUKAGAKUCHOSEI) "
              "VALUES (1, 'A-1', '110', '本社ビル', 2, DATE '2012-04-01', 1, 12, 39, 123456789012.3456, 0.051, 1, 1.5)");
    Transaction tr(*db);
    Query q(*db, tr);
    q.SQL.Add("SELECT KS.*,K.KNAME FROM KS_SISAN KS");
    q.SQL.Add("INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)");
    q.SQL.Add("WHERE KS.GSHOUHOU=2");
    q.SQL.Add("ORDER BY KS.KANRI,KS.REC");
    tr.StartTransaction();
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("KNAME").AsString(), "建物");
    EXPECT_EQ(q.FieldByName("MEISYOU").AsString(), "本社ビル");
    EXPECT_EQ(q.FieldByName("SYUTOKIN").AsCurrency(), Currency::FromRaw(1234567890123456));
    EXPECT_DOUBLE_EQ(q.FieldByName("SYOURITU").AsDouble(), 0.051);
    EXPECT_EQ(q.FieldByName("TEIRITU200").AsInteger(), 1);
    // unset amounts read as zero, not NULL
    EXPECT_FALSE(q.FieldByName("WARISYOUKIN").IsNull());
    // Currency{} is zero, the value the unset WARISYOUKIN holds.
    EXPECT_EQ(q.FieldByName("WARISYOUKIN").AsCurrency(), Currency{});
    tr.Commit();
}

}  // namespace
}  // namespace rendo::db
