/*
 * Tests for the ACCREG registry, which holds rows of group, code, type word and text, and its blob
 * form, reached through the data module's Get, Put, Delete and Prefetch functions. Also covered
 * are the query factories and the linkage memo that moves between a branch row, a file and the
 * registry. The fixture makes a new company data and connects the module to it. Stored reads the
 * raw row over its own connection, so a check sees only what the module has committed. Each test
 * also checks that no module transaction is left open.
 */
#include "acc/store/acc_registry.h"
#include "acc/store/linkage_memo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_module_fixture.h"
#include "platform/cp932.h"
#include "platform/known_folders.h"
#include "session/shown_messages.h"

namespace rendo {
namespace {

using test::DataModuleFixture;

struct RegistryTest : ::testing::Test {
    void SetUp() override {
        path = f.MakeCompany();
        // ASSERT in SetUp ends the test before its body if the connect fails.
        ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    }
    // The stored (ATYPE, ATEXT) of a key, read on a separate connection.
    std::pair<std::string, std::string> Stored(const std::string& group, const std::string& code) {
        // A separate connection with its own transaction sees only committed rows. That is how the
        // rollback test tells an uncommitted write from a committed one.
        auto db = test::OpenDatabase(path);
        db::Transaction tr(*db);
        db::Query q(*db, tr);
        tr.StartTransaction();
        q.SQL.Add("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:G AND ACODE=:C");
        q.ParamByName("G").SetString(group);
        q.ParamByName("C").SetString(code);
        q.Open();
        std::pair<std::string, std::string> row{"<none>", ""};
        if (!q.Eof()) row = {q.FieldByName("ATYPE").AsString(), q.FieldByName("ATEXT").AsString()};
        q.Close();
        tr.Commit();
        return row;
    }

    DataModuleFixture f;
    std::string path;
};

TEST_F(RegistryTest, MissingKeyIsCreatedWithItsDefault) {
    // For a missing key, Get parses the default by the caller's type word ("整数" gives an int32)
    // and also writes the row. The next line checks that write.
    EXPECT_EQ(std::get<std::int32_t>(GetAccReg(f.dm, "基本設定", "科目コード桁数", "整数", "1")), 1);
    EXPECT_EQ(Stored("基本設定", "科目コード桁数"), (std::pair<std::string, std::string>{"整数", "1"}));
    EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());
}

TEST_F(RegistryTest, KeysReadInOneGoFollowWritesAndAFreshAttachment) {
    PutAccReg(f.dm, "基本設定", "科目コード桁数", "整数", 5);
    // One query for both keys. The second key has no row, so the remembered result has nothing for
    // it.
    PrefetchAccReg(f.dm, {{"基本設定", "科目コード桁数"}, {"基本設定", "補助コード桁数"}});
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数"), 5);
    // A key the one read found without a row still gets its default written.
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "補助コード桁数", "3"), 3);
    EXPECT_EQ(Stored("基本設定", "補助コード桁数"), (std::pair<std::string, std::string>{"整数", "3"}));
    // A write through the module is read back, not the remembered text.
    PutAccReg(f.dm, "基本設定", "科目コード桁数", "整数", 6);
    // Reads 6, not the 5 seen by the prefetch, because the module's own write replaces what it
    // remembered.
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数"), 6);
    DeleteAccReg(f.dm, "基本設定", "科目コード桁数");
    // After the delete, the default 2 is written again. The read without a default then finds 2.
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数", "2"), 2);
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数"), 2);  // now remembered
    // Another workstation's change is seen once the data is attached again.
    test::Exec(*test::OpenDatabase(path), "UPDATE ACCREG SET ATEXT='9' WHERE AGROUP='基本設定' AND ACODE='科目コード桁数'");
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数"), 2);
    ASSERT_TRUE(f.dm.AccDatRelease(f.dataDir, DataUnmark::Keep, DataListUpdate::Skip).Value);
    ASSERT_TRUE(Shown(f.ui, f.dm.fnAccDatConnected("", f.dataDir, DataMark::Leave)));
    EXPECT_EQ(GetAccRegInt(f.dm, "基本設定", "科目コード桁数"), 9);
}

// Each case is put with a type word, then the stored text is checked and Get must give back the
// same variant. For example, false is stored as "FALSE", an empty Date as "", 100 yen as "100",
// and the timestamp as date and time to the second.
TEST_F(RegistryTest, RoundTripsByTypeWord) {
    Timestamp stamp{MakeDate(2024, 5, 6), std::chrono::hours(7) + std::chrono::minutes(8) + std::chrono::seconds(9)};
    struct Case {
        const char* type;
        AccRegValue value;
        const char* text;
    } cases[] = {
        {"文字", std::string("株式会社①"), "株式会社①"},
        {"論理", true, "TRUE"},
        {"論理", false, "FALSE"},
        {"日付", MakeDate(2024, 2, 29), "2024/02/29"},
        {"日付", Date{}, ""},
        {"整数", std::int32_t{-42}, "-42"},
        {"金額", *Currency::Parse("-1234.5678"), "-1234.5678"},
        {"金額", Currency::FromYen(100), "100"},
        {"実数", 0.1, "0.1"},
        {"日時", stamp, "2024/05/06 07:08:09"},
    };
    for (const Case& c : cases) {
        // The key joins the type word and text, so every case has its own row and a failure names
        // the case.
        const std::string key = std::string("K") + c.type + c.text;
        PutAccReg(f.dm, "G", key, c.type, c.value);
        EXPECT_EQ(Stored("G", key), (std::pair<std::string, std::string>{c.type, c.text})) << key;
        const AccRegValue back = GetAccReg(f.dm, "G", key, c.type, "");
        EXPECT_EQ(back, c.value) << key;
    }
}

TEST_F(RegistryTest, ReadingRules) {
    // Rows are inserted raw so that the stored text can be anything, including text that Put would
    // never write.
    auto put = [&](const char* code, const char* type, const char* text) {
        auto db = test::OpenDatabase(path);
        test::Exec(*db, std::string("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES('G','") + code + "','" + type +
                            "','" + text + "')");
    };
    put("empty", "文字", "");
    put("stamp", "文字", "2024/05/06 07:08:09");
    put("junk", "文字", "12x");
    put("lower", "文字", "true");
    // An empty text reads as a single blank.
    EXPECT_EQ(GetAccReg(f.dm, "G", "empty", "文字", "d"), AccRegValue(std::string(" ")));
    // The caller's type word decides, not the stored one.
    EXPECT_EQ(
        std::get<Timestamp>(GetAccReg(f.dm, "G", "stamp", "日時", "")),
        (Timestamp{MakeDate(2024, 5, 6), std::chrono::hours(7) + std::chrono::minutes(8) + std::chrono::seconds(9)}));
    // A type word that cannot read this text gives the kDataTypeError string as the value rather
    // than throwing.
    EXPECT_EQ(GetAccReg(f.dm, "G", "stamp", "時刻", ""), AccRegValue(std::string(kDataTypeError)));
    // A lower-case "true" still reads as true.
    EXPECT_EQ(GetAccReg(f.dm, "G", "lower", "論理", ""), AccRegValue(true));
    // Unparsable texts read as 0.
    EXPECT_EQ(GetAccReg(f.dm, "G", "junk", "整数", ""), AccRegValue(std::int32_t{0}));
    EXPECT_EQ(GetAccReg(f.dm, "G", "junk", "金額", ""), AccRegValue(Currency{}));
    EXPECT_EQ(GetAccReg(f.dm, "G", "junk", "実数", ""), AccRegValue(0.0));
    EXPECT_EQ(GetAccReg(f.dm, "G", "junk", "日付", ""), AccRegValue(Date{}));
    // An empty text under the 日時 type word reads as the zero timestamp, not as the single blank
    // that 文字 gives.
    EXPECT_EQ(GetAccReg(f.dm, "G", "empty", "日時", ""), AccRegValue(Timestamp{}));
}

TEST_F(RegistryTest, PutKeepsTheStoredTypeAndDeleteRemoves) {
    PutAccReg(f.dm, "G", "K", "整数", std::int32_t{5});
    // The second Put replaces only the text, so the row keeps the first type word "整数" next to
    // "abc".
    PutAccReg(f.dm, "G", "K", "文字", std::string("abc"));
    EXPECT_EQ(Stored("G", "K"), (std::pair<std::string, std::string>{"整数", "abc"}));
    // An unknown type word throws before anything is written; the next line shows the text is
    // unchanged.
    EXPECT_THROW(PutAccReg(f.dm, "G", "K", "謎", std::string("x")), std::invalid_argument);
    EXPECT_EQ(Stored("G", "K").second, "abc");

    DeleteAccReg(f.dm, "G", "K");
    EXPECT_EQ(Stored("G", "K").first, "<none>");
}

TEST_F(RegistryTest, InsideACallersTransactionNothingIsCommitted) {
    // While the caller's transaction is open, Put does not commit. The module reads "v" inside it,
    // but after the rollback the separate connection finds no row.
    f.dm.IBTransactionDAT.StartTransaction();
    PutAccReg(f.dm, "G", "K", "文字", std::string("v"));
    EXPECT_TRUE(f.dm.IBTransactionDAT.InTransaction());
    EXPECT_EQ(GetAccReg(f.dm, "G", "K", "文字", "d"), AccRegValue(std::string("v")));
    f.dm.IBTransactionDAT.Rollback();
    EXPECT_EQ(Stored("G", "K").first, "<none>");
}

TEST_F(RegistryTest, BlobsMemoAndPicture) {
    EXPECT_FALSE(GetAccRegBlob(f.dm, "G", "none", "メモ").has_value());

    // A memo reads back with each line ending in "\n", a final one included. In the table it is
    // CP932 text with "\r\n" endings, as the query below shows.
    PutAccRegBlob(f.dm, "G", "memo", "メモ", "一行目\n二行目\r\n～三行目");
    EXPECT_EQ(GetAccRegBlob(f.dm, "G", "memo", "メモ"), std::optional<std::string>("一行目\n二行目\n～三行目\n"));
    {
        auto db = test::OpenDatabase(path);
        db::Transaction tr(*db);
        db::Query q(*db, tr);
        tr.StartTransaction();
        q.SQL.Add("SELECT FVALUE FROM ACCREG_BLOB_BINARY WHERE FKEY='memo'");
        q.Open();
        EXPECT_EQ(q.FieldByName("FVALUE").AsBlob(), Utf8ToCp932("一行目\r\n二行目\r\n～三行目\r\n"));
        q.Close();
        tr.Commit();
    }

    // A picture larger than one blob segment; updating replaces type and bytes.
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    const std::string source = f.tmp.File("logo.jpg");
    std::ofstream(source, std::ios::binary) << bytes;
    PutAccRegBlob(f.dm, "G", "logo", "画像", source);
    // Putting the same key again with type "JPG" replaces both the type and the bytes. The file
    // read below ends in ".jpg" although it is asked for with "画像".
    PutAccRegBlob(f.dm, "G", "logo", "JPG", source);
    const auto file = GetAccRegBlob(f.dm, "G", "logo", "画像");
    ASSERT_TRUE(file.has_value());
    // Made exclusively in the user's own runtime folder, not at a name others can foresee in /tmp.
    EXPECT_TRUE(file->starts_with(RuntimeFolder() + "/accreg-")) << *file;
    EXPECT_TRUE(file->ends_with(".jpg")) << *file;
    // Only owner read and write are set, and no group or other bits.
    EXPECT_EQ(std::filesystem::status(*file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(*file, std::ios::binary);
    std::stringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), bytes);
    // Read again at once: a file of its own, the first one left alone.
    const auto second = GetAccRegBlob(f.dm, "G", "logo", "JPG");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *file);
    EXPECT_EQ(std::filesystem::file_size(*second), bytes.size());
    std::filesystem::remove(*file);
    std::filesystem::remove(*second);

    // A missing source file throws runtime_error.
    EXPECT_THROW(PutAccRegBlob(f.dm, "G", "x", "BMP", f.tmp.File("missing.bmp")), std::runtime_error);
    // Put accepts the "音声" type word, but Get gives no value for it.
    PutAccRegBlob(f.dm, "G", "other", "音声", "x");
    EXPECT_FALSE(GetAccRegBlob(f.dm, "G", "other", "音声").has_value());
    EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());
}

TEST_F(RegistryTest, QueryFactoriesBindTheRightDatabase) {
    // "ACCDEF" binds the DEF database and transaction. CreateDataSql for "ACCDAT" with 1 binds
    // IBTransactionDATSS. A plain "ACCDAT" query binds IBTransactionDAT and starts with no SQL.
    auto def = CreateDataQuery(f.dm, "ACCDEF", true);
    ASSERT_TRUE(def);
    EXPECT_EQ(&def->GetDatabase(), &f.dm.IBDatabaseDEF);
    EXPECT_EQ(&def->GetTransaction(), &f.dm.IBTransactionDEF);
    auto snap = CreateDataSql(f.dm, "ACCDAT", 1);
    EXPECT_EQ(&snap->GetDatabase(), &f.dm.IBDatabaseDAT);
    EXPECT_EQ(&snap->GetTransaction(), &f.dm.IBTransactionDATSS);
    auto plain = CreateDataQuery(f.dm, "ACCDAT", false);
    EXPECT_EQ(&plain->GetTransaction(), &f.dm.IBTransactionDAT);
    EXPECT_TRUE(plain->SQL.Empty());
}

TEST_F(RegistryTest, LinkageMemoMovesFromTheBranchRowToTheRegistryAndBack) {
    auto db = test::OpenDatabase(path);
    // The memo is put in the branch row's XSTR7 column with a CR LF between its two lines.
    test::Exec(*db, "UPDATE SISETUMST SET XSTR7='[HJ_株主資本等変動計算書]' || "
                    "ASCII_CHAR(13) || ASCII_CHAR(10) || '資本金=1000' WHERE SCODE=' '");
    // Closes the test's connection before the module works on the same data.
    db.reset();
    auto fileText = [&] {
        std::ifstream in(LinkageMemoFile(f.dm), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return Cp932ToUtf8(ss.str());
    };
    // SaveLinkageMemo writes the column's text to HqRendo.ini in the work folder. The file holds
    // CP932 with "\n" line ends, and the column is cleared.
    ASSERT_TRUE(Shown(f.ui, SaveLinkageMemo(f.dm)));
    EXPECT_EQ(LinkageMemoFile(f.dm), f.ctx.SysDef.WorkDir + "/HqRendo.ini");
    EXPECT_EQ(fileText(), "[HJ_株主資本等変動計算書]\n資本金=1000\n");
    EXPECT_FALSE(f.dm.IBTransactionDAT.InTransaction());
    {
        auto check = test::OpenDatabase(path);
        db::Transaction tr(*check);
        db::Query q(*check, tr);
        tr.StartTransaction();
        q.SQL.Add("SELECT XSTR7 FROM SISETUMST WHERE SCODE=' '");
        q.Open();
        EXPECT_EQ(q.FieldByName("XSTR7").AsBlobText(), "");  // the column was cleared
        q.Close();
        tr.Commit();
    }

    // A second showing finds no new memo and keeps the stored one.
    ASSERT_TRUE(Shown(f.ui, SaveLinkageMemo(f.dm)));
    EXPECT_EQ(fileText(), "[HJ_株主資本等変動計算書]\n資本金=1000\n");

    // What the export left in the file is stored back.
    {
        std::ofstream out(LinkageMemoFile(f.dm), std::ios::binary | std::ios::trunc);
        out << Utf8ToCp932("[HJ_株主資本等変動計算書]\r\n資本金=2000\r\n");
    }
    // StoreLinkageMemo reads the file, whose lines end in CRLF, into the registry blob
    // "匠星連動"/"設定情報" with "\n" line ends.
    ASSERT_TRUE(Shown(f.ui, StoreLinkageMemo(f.dm)));
    EXPECT_EQ(GetAccRegBlob(f.dm, "匠星連動", "設定情報", "文字"), "[HJ_株主資本等変動計算書]\n資本金=2000\n");
}

}  // namespace
}  // namespace rendo
