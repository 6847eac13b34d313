/*
 * Tests the reading and writing of a data's information file: its path beside the data file, a
 * full round trip in CP932, writing one section while keeping the other, defaults for missing or
 * damaged values, operators set and cleared by state writes, and failure in an unwritable folder.
 * Each test writes into its own TempDir, so no file is shared between tests. WriteDataInfoFile
 * takes an empty section name to write the whole record, or a name such as DATASTS to write only
 * that section.
 */
#include "acc/list/data_info_file.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Every field gets a value other than its default, with full-width and half-width kana text, so a
// round trip that drops or mis-encodes any field fails the record comparison.
TDataInfomationRec SampleRec() {
    TDataInfomationRec rec;
    rec.State = DataState::InUse;
    rec.OpCode = 100010;
    rec.OpName = "山田 太郎";
    rec.ShareState = 2;
    rec.ShareOpCode = 100011;
    rec.ShareOpName = "佐藤";
    rec.UpdateLock = 1;
    rec.ReadOnly = 1;
    rec.DataName = "第５期データ";
    rec.DataCode = "A001";
    rec.DataKind = 1;
    rec.CodeType = 1;
    rec.CompanyName = "株式会社　髙橋商事";
    rec.CompanyKana = "ﾀｶﾊｼｼｮｳｼﾞ";
    rec.Nendo = 5;
    rec.Kishu = "2024/04/01";
    rec.Kimatu = "2025/03/31";
    rec.Tantou = 3;
    rec.Siten = 1;
    rec.SitenCount = 2;
    rec.Bumon = 1;
    rec.BumonCount = 4;
    rec.SiwakeCount = 120;
    rec.TotalSiwakeCount = 125;
    // Major 13 and minors 0 and 2 are written together as VERSION1=13.0.2, which the round-trip
    // test looks for in the raw bytes.
    rec.VerMajor = 13;
    rec.VerMinor1 = 0;
    rec.VerMinor2 = 2;
    rec.EditionName = "21版";
    rec.GassanKind = 1;
    rec.UseMyNumber = 1;
    rec.CloudShare = 1;
    return rec;
}

TEST(DataInfoFile, PathChangesTheDataFileExtension) {
    // The data file's name keeps its stem and takes .ini, whatever the case of its extension, and
    // a trailing slash on the folder is not doubled.
    EXPECT_EQ(DataInfoFilePath("/d/0001", "ovacc.fdb"), "/d/0001/ovacc.ini");
    EXPECT_EQ(DataInfoFilePath("/d/0001/", "other.FDB"), "/d/0001/other.ini");
}

TEST(DataInfoFile, RoundTripKeepsEveryFieldInCp932) {
    TempDir dir;
    auto path = dir / "ovacc.ini";
    auto rec = SampleRec();
    ASSERT_TRUE(WriteDataInfoFile(path, "", rec));
    EXPECT_EQ(ReadDataInfoFile(path), rec);

    auto bytes = ReadBytes(path);
    // The raw bytes are searched for the CP932 form of key and value, so a file written in UTF-8
    // would not match.
    EXPECT_NE(bytes.find(Utf8ToCp932("SHOUGOU=株式会社　髙橋商事")), std::string::npos);
    EXPECT_NE(bytes.find("VERSION1=13.0.2"), std::string::npos);
}

TEST(DataInfoFile, OperatorKeysOnlyWithAnOperator) {
    TempDir dir;
    auto path = dir / "ovacc.ini";
    // A default record has no operator, and the writer leaves the OPCODE and OPERATOR keys out
    // entirely.
    TDataInfomationRec rec;  // free, no operator
    ASSERT_TRUE(WriteDataInfoFile(path, "", rec));
    auto bytes = ReadBytes(path);
    EXPECT_EQ(bytes.find("OPCODE"), std::string::npos);
    EXPECT_EQ(bytes.find("OPERATOR"), std::string::npos);
}

TEST(DataInfoFile, WritingOneSectionKeepsTheOther) {
    TempDir dir;
    auto path = dir / "ovacc.ini";
    ASSERT_TRUE(WriteDataInfoFile(path, "", SampleRec()));
    TDataInfomationRec freed = SampleRec();
    freed.State = DataState::Free;
    freed.OpCode = 0;
    freed.OpName.clear();
    freed.CompanyName = "not written";
    // Only DATASTS is rewritten: the free state and cleared operator land, while the changed
    // company name, a DATAINFO key, keeps the value from the first full write.
    ASSERT_TRUE(WriteDataInfoFile(path, "DATASTS", freed));
    auto back = ReadDataInfoFile(path);
    EXPECT_EQ(back.State, DataState::Free);
    EXPECT_EQ(back.OpCode, 0);
    EXPECT_EQ(back.OpName, "");
    EXPECT_EQ(back.CompanyName, "株式会社　髙橋商事");
}

TEST(DataInfoFile, MissingAndGarbageValuesReadAsDefaults) {
    struct Case {
        const char* name;
        std::string text;
        std::uint8_t state;
        std::uint8_t shareState;
        std::int32_t nendo;
        const char* dataName;
    };
    // Missing, non-numeric or out-of-range state values read as 1 for both state and share state,
    // and bad numbers as 0; a stored state of 2 is kept even with no DATAINFO section. The binary
    // case passes an explicit length of 20 so the embedded NUL byte stays in the text.
    const Case cases[] = {
        {"no file", "", 1, 1, 0, ""},
        {"no DATASTS", "[DATAINFO]\r\nSHOUGOU=ABC\r\nNENDO=7\r\n", 1, 1, 7, "ABC"},
        {"garbage", "[DATASTS]\r\nSTATUS=abc\r\nSHARE_STATUS=\r\n[DATAINFO]\r\nNENDO=x7\r\nVERSION1=a.b\r\n", 1, 1, 0,
         ""},
        {"out of range", "[DATASTS]\r\nSTATUS=300\r\nSHARE_STATUS=-1\r\n", 1, 1, 0, ""},
        {"in use left behind", "[DATASTS]\r\nSTATUS=2\r\nOPCODE=100010\r\n", 2, 1, 0, ""},
        {"binary junk", std::string("\xff\xfe\x00\x81[DATASTS\r\nSTATUS=2", 20), 1, 1, 0, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto path = dir / "ovacc.ini";
        if (!c.text.empty()) WriteBytes(path, c.text);
        auto rec = ReadDataInfoFile(path);
        EXPECT_EQ(rec.State, c.state) << c.name;
        EXPECT_EQ(rec.ShareState, c.shareState) << c.name;
        EXPECT_EQ(rec.Nendo, c.nendo) << c.name;
        EXPECT_EQ(rec.DataName, c.dataName) << c.name;
        EXPECT_EQ(rec.VerMajor, 0) << c.name;
    }
}

TEST(DataInfoFile, StateWritesSetAndClearTheOperator) {
    TempDir dir;
    auto path = dir / "ovacc.ini";
    ASSERT_TRUE(WriteDataInfoFile(path, "", TDataInfomationRec{}));

    ASSERT_TRUE(WriteDataStateFile(path, DataState::InUse, 100010, "山田", false));
    auto rec = ReadDataInfoFile(path);
    EXPECT_EQ(rec.State, DataState::InUse);
    EXPECT_EQ(rec.OpCode, 100010);
    EXPECT_EQ(rec.OpName, "山田");

    ASSERT_TRUE(WriteDataStateFile(path, 2, 100011, "佐藤", true));
    // The last argument false writes the using operator and true the sharing one, so freeing here
    // clears OpCode and OpName but leaves the share fields written just before.
    ASSERT_TRUE(WriteDataStateFile(path, DataState::Free, 100010, "山田", false));
    rec = ReadDataInfoFile(path);
    EXPECT_EQ(rec.State, DataState::Free);
    EXPECT_EQ(rec.OpCode, 0);
    EXPECT_EQ(rec.OpName, "");
    EXPECT_EQ(rec.ShareState, 2);
    EXPECT_EQ(rec.ShareOpCode, 100011);
    EXPECT_EQ(rec.ShareOpName, "佐藤");
}

TEST(DataInfoFile, UnwritableFolderFailsWithoutThrowing) {
    TempDir dir;
    auto path = dir / "missing-folder/ovacc.ini";
    // Both writers report a path inside a missing folder by returning false.
    EXPECT_FALSE(WriteDataInfoFile(path, "", SampleRec()));
    EXPECT_FALSE(WriteDataStateFile(path, 2, 1, "x", false));
}

}  // namespace
}  // namespace rendo
