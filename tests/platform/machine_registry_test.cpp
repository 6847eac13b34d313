/*
 * Tests MachineRegistry, which reads an INI file whose section names are key paths. A key exists
 * when a section names it or lies below it, and sub-key names are the next path component under a
 * key. Values are read from the key last opened or from a key named in the call. Matching ignores
 * letter case and leading, trailing or doubled delimiters, and a slash works as a delimiter like a
 * backslash. The file path comes from the RENDO_REGISTRY environment variable when it is set.
 */
#include "platform/machine_registry.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using Strings = std::vector<std::string>;

TEST(MachineRegistry, KeysSubKeysAndValues) {
    test::TempDir dir;
    const auto path = dir / "registry.ini";
    test::WriteBytes(path, "[SOFTWARE\\Maker\\Accounting\\Zaimu13]\r\nProduct=" + Utf8ToCp932("会計13") +
                               "\r\nVersion=13.0.0\r\n"
                               "[SOFTWARE\\Maker\\Accounting\\Zaimu13\\Deep]\r\nX=1\r\n"
                               "[software\\maker\\accounting\\ZAIMU12]\r\nVersion=12.5.10\r\n"
                               "[SOFTWARE\\Maker\\Accounting\\Zaimu13b]\r\nVersion=13.1.0\r\n"
                               "[SOFTWARE\\Other]\r\nA=b\r\n");
    MachineRegistry reg(path);
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\MAKER\\Accounting"));  // implied by the sections below it
    EXPECT_TRUE(reg.KeyExists("\\software\\maker\\accounting\\"));
    // A prefix of a component is not a key: "Account" does not match "Accounting".
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Maker\\Account"));
    // Sub-keys come in file order, each once, spelled as in their section; Zaimu13 is listed once
    // though Zaimu13\Deep also lies below it.
    EXPECT_EQ(reg.SubKeyNames("SOFTWARE\\Maker\\Accounting"), (Strings{"Zaimu13", "ZAIMU12", "Zaimu13b"}));
    // "Maker" keeps the spelling of the first section that names it, though a later section writes
    // "maker".
    EXPECT_EQ(reg.SubKeyNames("SOFTWARE"), (Strings{"Maker", "Other"}));
    ASSERT_TRUE(reg.OpenKey("software\\maker\\accounting\\zaimu13"));
    EXPECT_EQ(reg.ReadString("product"), "会計13");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // OpenKey fails for a path with no section at or below it.
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\None"));
    EXPECT_EQ(reg.ReadString("Product"), "会計13");  // still the old key
    // The two-argument form reads from the key named in the call.
    EXPECT_EQ(reg.ReadString("SOFTWARE\\Maker\\Accounting\\ZAIMU12", "VERSION"), "12.5.10");
}

TEST(MachineRegistry, DoubledDelimitersInASectionNameStillGiveTheRightSubKey) {
    // Found through the fuzz target's invariant: the sub-key was cut from the written name at the
    // length of the collapsed path, so a name after doubled delimiters came out cut or wrong.
    test::TempDir dir;
    const auto path = dir / "registry.ini";
    // The first header has four backslashes in a row, and the second uses slashes with a leading
    // and a trailing one; both must reduce to the same parent path.
    test::WriteBytes(path, "[Soft\\\\\\\\Maker\\Zaimu13]\r\nV=1\r\n[/Soft//Maker/Zaimu14/]\r\nV=2\r\n");
    MachineRegistry reg(path);
    EXPECT_EQ(reg.SubKeyNames("soft\\maker"), (Strings{"Zaimu13", "Zaimu14"}));
    EXPECT_EQ(reg.SubKeyNames("SOFT"), (Strings{"Maker"}));
    EXPECT_EQ(reg.ReadString("soft\\maker\\zaimu14", "V"), "2");
}

TEST(MachineRegistry, MissingFileIsEmptyAndPathComesFromTheVariable) {
    test::TempDir dir;
    MachineRegistry reg(dir / "none.ini");
    EXPECT_FALSE(reg.KeyExists("SOFTWARE"));
    EXPECT_TRUE(reg.SubKeyNames("SOFTWARE").empty());
    // The length 16 keeps the NUL in the string; "[\\]" names no component and "[\\\\A]" leaves
    // only A below the root.
    test::WriteBytes(dir / "garbage.ini", std::string("\xFF\0[\\]\n[\\\\A]\n=x\n\x81", 16));
    MachineRegistry garbage(dir / "garbage.ini");
    EXPECT_FALSE(garbage.KeyExists("SOFTWARE"));
    // An empty path asks for the root, whose only sub-key here is A.
    EXPECT_EQ(garbage.SubKeyNames(""), (Strings{"A"}));
    ::setenv("RENDO_REGISTRY", "/x/reg.ini", 1);
    EXPECT_EQ(MachineRegistry::DefaultPath(), "/x/reg.ini");
    ::unsetenv("RENDO_REGISTRY");
    // Without the variable the fixed default path is used.
    EXPECT_EQ(MachineRegistry::DefaultPath(), "/etc/rendo/registry.ini");
}

}  // namespace
}  // namespace rendo
