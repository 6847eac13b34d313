/*
 * Checks how AppInfo.ini is read into a TAppInfoRec, how that record is copied into product
 * settings, and how version strings and registry product values are looked up. Each test writes
 * its input into a fresh TempDir, as CP932 bytes built from UTF-8 text or as raw bytes, then calls
 * the function under test and compares fields or return values. ReadAppInfo reports Missing,
 * NoOem, Failed or Read, and clears the record on NoOem. ReadProductValue reads from a
 * MachineRegistry backed by an INI-style file, which is either passed in or named by
 * RENDO_REGISTRY.
 */
#include "env/app_info.h"

#include <gtest/gtest.h>

#include "env/product_settings.h"
#include "platform/cp932.h"
#include "platform/machine_registry.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::TempDir;
using test::WriteBytes;

// A complete file with Japanese values, so the CP932 conversion is exercised; its OEM value Orvane
// is one IsCoopEdition is expected to reject.
std::string FullAppInfo() {
    return Utf8ToCp932(
        "[Application]\r\nOEM=Orvane\r\nSince=2013\r\nRegKey=SOFTWARE\\Maker\\Accounting\r\nOptionBlind=1\r\n"
        "OptionURL=http://option\r\n[Company]\r\nName=製作所\r\nURL=http://maker\r\n"
        "[Zaimu]\r\nAppName=Zaimu\r\nAppTitle=会計\r\nRegKey=Zaimu\r\nHomeDir=Orvane\r\nServerDir=\\srv\\data\r\n"
        "DataDefFile=SYSDEF.FDB\r\nDataFile=ACC.FDB\r\nDataInitFile=INIT%d.FDB\r\nDataListCnt=300\r\n"
        "[ZEzezi]\r\nDataDir=View\r\n[Bunseki]\r\nHomeDir=Feature\r\n[Divuzuzi]\r\nDataDir=Cash\r\n");
}

std::string WithoutOem() {
    std::string s = FullAppInfo();
    // Swaps the 10 characters of OEM=Orvane for OEM= and keeps every other key, so the NoOem case
    // shows an empty OEM alone rejects the file.
    return s.replace(s.find("OEM=Orvane"), 10, "OEM=");
}

TEST(ReadAppInfo, ResultForEachKindOfFile) {
    struct Case {
        const char* name;
        std::string bytes;
        bool folder;
        AppInfoResult expected;
    };
    const Case cases[] = {
        {"missing", {}, false, AppInfoResult::Missing},
        {"empty file", "", false, AppInfoResult::NoOem},
        {"empty OEM, every other key", WithoutOem(), false, AppInfoResult::NoOem},
        {"garbage", std::string("\x81\0\xFF[Application\nOEM", 17), false, AppInfoResult::NoOem},
        {"a folder in its place", {}, true, AppInfoResult::Failed},
        {"full", FullAppInfo(), false, AppInfoResult::Read},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.folder) {
            std::filesystem::create_directory(dir / "AppInfo.ini");
        } else if (c.expected != AppInfoResult::Missing) {
            // Reached for every case except missing and the folder, so even the empty-file case
            // creates a zero-byte file.
            WriteBytes(dir / "AppInfo.ini", c.bytes);
        }
        TAppInfoRec info;
        // A leftover value, so that the NoOem check below shows the record is cleared rather than
        // left partly filled.
        info.AppName = "stale";
        EXPECT_EQ(ReadAppInfo(dir.Path().string(), info), c.expected) << c.name;
        if (c.expected == AppInfoResult::NoOem) {
            EXPECT_EQ(info.AppName, "") << c.name;
        }
    }
}

TEST(ReadAppInfo, ValuesNumbersAndBadBytes) {
    TempDir dir;
    WriteBytes(dir / "AppInfo.ini", FullAppInfo());
    TAppInfoRec info;
    ASSERT_EQ(ReadAppInfo(dir.Path().string(), info), AppInfoResult::Read);
    EXPECT_EQ(info.CompanyName, "製作所");
    EXPECT_EQ(info.AppTitle, "会計");
    EXPECT_EQ(info.ZaimuRegKey, "Zaimu");
    EXPECT_EQ(info.DataListCnt, 300);
    EXPECT_EQ(info.OptionBlind, 1);
    EXPECT_EQ(info.FeatureHomeDir, "Feature");
    EXPECT_FALSE(IsCoopEdition(info));

    // The same record is read a second time, so the checks below also show that unparsable values
    // fall back to defaults instead of keeping the first read's values: OptionBlind=yes gives 0,
    // an overflowing VerMajorDiff gives 0, and DataListCnt=many gives 120 rather than the earlier
    // 300.
    WriteBytes(dir / "AppInfo.ini",
               "[Application]\r\nOEM=RavelonData\r\nOptionBlind=yes\r\nVerMajorDiff=99999999999\r\n"
               "[Zaimu]\r\nDataListCnt=many\r\nAppTitle=\x82\xA0\x81\r\n");
    ASSERT_EQ(ReadAppInfo(dir.Path().string(), info), AppInfoResult::Read);
    EXPECT_EQ(info.OptionBlind, 0);
    EXPECT_EQ(info.VerMajorDiff, 0);
    EXPECT_EQ(info.DataListCnt, 120);
    // A broken byte sequence in a value does not fail the read, and the part that converts is
    // kept.
    EXPECT_EQ(info.AppTitle, "あ\xEF\xBF\xBD");
    // This file's OEM is RavelonData, and IsCoopEdition turns true where Orvane gave false.
    EXPECT_TRUE(IsCoopEdition(info));
}

TEST(CopyAppInfo, FillsProductSettingsAndCoopColours) {
    TAppInfoRec info;
    info.DataInitFile = "INIT%d.FDB";
    info.OptionBlind = 2;
    info.DataListCnt = 50;
    info.ZEzeziDataDir = "View";
    TProductSettings prd;
    // The %d in DataInitFile is filled in once per init file, giving INIT11.FDB and INIT31.FDB.
    CopyAppInfo(info, false, prd);
    EXPECT_EQ(prd.PrdInitFile11, "INIT11.FDB");
    EXPECT_EQ(prd.PrdInitFile31, "INIT31.FDB");
    EXPECT_FALSE(prd.PrdOptionBlind);  // only 1 means blind
    EXPECT_EQ(prd.PrdDataListCnt, 50);
    EXPECT_EQ(prd.PrdViewDir, "View");
    EXPECT_EQ(prd.ThemeColors[5], 0xE1F0FFu);
    // Passing true switches ThemeColors 5 to 7 to the coop set on the same prd, overwriting what
    // the first call wrote there.
    CopyAppInfo(info, true, prd);
    EXPECT_EQ(prd.ThemeColors[5], 0xF2FFEEu);
    EXPECT_EQ(prd.ThemeColors[6], 0xD6FFC8u);
    EXPECT_EQ(prd.ThemeColors[7], 0x008000u);
}

// Only the first integer conversion is replaced with the value. Later ones, non-integer ones such
// as %s and %n, and a lone % stay as text, while %% still collapses to %. Precision counts digits
// without the sign, so %.2d with -1 gives -01.
TEST(FormatOneInteger, OnlyTheFirstIntegerConversionIsFilled) {
    struct Case {
        const char* format;
        long value;
        const char* expected;
    };
    const Case cases[] = {
        {"INIT%d.FDB", 11, "INIT11.FDB"},
        {"%.2d", 7, "07"},
        {"%.2d", 13, "13"},
        {"%.2d", 123, "123"},
        {"%3d", 5, "  5"},
        {"%03d", -5, "-05"},
        {"%d%d", 1, "1%d"},
        {"%s%n%d", 2, "%s%n2"},
        {"100%%", 1, "100%"},
        {"plain", 1, "plain"},
        {"%", 1, "%"},
        {"%.2d", -1, "-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatOneInteger(c.format, c.value), c.expected) << c.format;
}

// As the cases show, VersionNumber joins the parts as decimal text, padding each part after the
// first to two digits: 13.1.5 gives 130105, and 1.100.0 gives 1, 100, 00, so 110000. Missing parts
// count as 00, and a non-numeric middle part as in 13.x.0 counts as 0. A fourth part, a negative
// part, an overflow, or an empty or non-numeric string gives 0, which CheckVersion does not accept
// even against 0.0.0.
TEST(CheckVersion, ComparesTwoDigitSlots) {
    struct Case {
        const char* installed;
        const char* required;
        long number;
        bool accepted;
    };
    const Case cases[] = {
        {"13.0.0", "13.0.0", 130000, true},  {"13.0", "13.0.0", 130000, true},   {"13", "13.0.0", 130000, true},
        {"13.1.5", "13.0.0", 130105, true},  {"9.9.99", "13.0.0", 90999, false}, {"12.5.10", "13.0.0", 120510, false},
        {"1.100.0", "11.0.0", 110000, true}, {"", "13.0.0", 0, false},           {"abc", "13.0.0", 0, false},
        {"13.0.0.1", "13.0.0", 0, false},    {"13.x.0", "13.0.0", 130000, true}, {"0.0.0", "0.0.0", 0, false},
        {"13.-1.0", "13.0.0", 0, false},     {"99999999999", "1", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionNumber(c.installed), c.number) << c.installed;
        EXPECT_EQ(CheckVersion(c.installed, c.required), c.accepted) << c.installed;
    }
}

class ProductValue : public ::testing::Test {
protected:
    void SetUp() override {
        info.RegKey = "SOFTWARE\\Maker\\Accounting";
        info.ZaimuRegKey = "Zaimu";
        // Three subkeys under RegKey, in order: Zaimu12, Zaimu13 and ZAIMU13Pro. Only the last has
        // RootDir, and its upper-case name still matches ZaimuRegKey plus 13.
        WriteBytes(dir / "registry.ini",
                   "[SOFTWARE\\Maker\\Accounting\\Zaimu12]\r\nProduct=Old\r\n"
                   "[SOFTWARE\\Maker\\Accounting\\Zaimu13]\r\nProduct=First\r\nVersion=13.0.0\r\n"
                   "[SOFTWARE\\Maker\\Accounting\\ZAIMU13Pro]\r\nProduct=Later\r\nVersion=13.2.0\r\n"
                   "RootDir=C:\\Program Files\\Maker\\\r\n");
    }
    TempDir dir;
    TAppInfoRec info;
};

TEST_F(ProductValue, LaterMatchingSubKeyWinsAndRootDirGetsTheDataFolder) {
    const MachineRegistry reg(dir / "registry.ini");
    // Both 13 sections match, and the later one wins for Product and Version alike.
    EXPECT_EQ(ReadProductValue(reg, info, 13, 0, "Product"), "Later");
    EXPECT_EQ(ReadProductValue(reg, info, 13, 0, "Version"), "13.2.0");
    EXPECT_EQ(ReadProductValue(reg, info, 12, 0, "Product"), "Old");
    // Value names match in any case. RootDir has its backslashes turned to slashes and a data
    // folder name appended, and passing 1 as the fourth argument gives that folder a trailing b.
    EXPECT_EQ(ReadProductValue(reg, info, 13, 0, "rootdir"), "C:/Program Files/Maker/zaimu21");
    EXPECT_EQ(ReadProductValue(reg, info, 13, 1, "ROOTDIR"), "C:/Program Files/Maker/zaimu21b");
    EXPECT_EQ(ReadProductValue(reg, info, 14, 0, "Product"), "");
    EXPECT_EQ(ReadProductValue(reg, info, 13, 0, "Missing"), "");
    // With a RegKey that no section starts with, nothing matches.
    info.RegKey = "SOFTWARE\\Nobody";
    EXPECT_EQ(ReadProductValue(reg, info, 13, 0, "Product"), "");
}

TEST_F(ProductValue, RegistryFileFromTheVariableAndUnreadableIsEmpty) {
    ::setenv("RENDO_REGISTRY", (dir / "registry.ini").c_str(), 1);
    // Without a registry argument, the file is taken from RENDO_REGISTRY; a folder in its place
    // reads as empty rather than throwing.
    EXPECT_EQ(ReadProductValue(info, 13, 0, "Product"), "Later");
    std::filesystem::create_directory(dir / "folder.ini");
    ::setenv("RENDO_REGISTRY", (dir / "folder.ini").c_str(), 1);
    EXPECT_EQ(ReadProductValue(info, 13, 0, "Product"), "");
    ::unsetenv("RENDO_REGISTRY");
}

}  // namespace
}  // namespace rendo
