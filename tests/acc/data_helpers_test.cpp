/*
 * Tests for the text helpers (trimming, CP932 right cells, field splitting, date text), the folder
 * guards and operations that refuse root and system folders, the comma-split messages, and the
 * keyed scrambling of data passwords.
 */
#include "acc/records/data_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acc/records/data_password.h"
#include "platform/scripted_user_interface.h"
#include "session/shown_messages.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

TEST(TextRoutines, TrimAndSpaces) {
    const std::pair<const char*, const char*> trims[] = {
        {"  abc\t", "abc"}, {"　 abc 　", "abc"}, {" 　\t　x　y　 \r\n", "x　y"}, {"　", ""}, {"", ""},
    };
    // Half-width and full-width spaces, tabs, CR and LF are stripped from both ends only; inner
    // full-width spaces stay.
    for (auto [in, out] : trims) EXPECT_EQ(TrimWide(in), out) << in;
    EXPECT_EQ(RemoveSpaces(" a　b c　"), "abc");
    EXPECT_EQ(Spaces(3), "   ");
    // 510 is the longest run; 511 and negative counts give "".
    EXPECT_EQ(Spaces(510).size(), 510u);
    EXPECT_EQ(Spaces(511), "");
    EXPECT_EQ(Spaces(-1), "");
}

// Takes the last n CP932 bytes, padding on the left with spaces. "あいう" is 6 bytes, so n=3 cuts い
// in half and gives " う".
TEST(TextRoutines, RightCellCountsCp932Bytes) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"abc", 5, "  abc"},   {"abcdef", 3, "def"},
        {"あいう", 4, "いう"}, {"あいう", 3, " う"},  // the cut half of い becomes a space
        {"aあ", 2, "あ"},      {"x", 0, ""},
    };
    for (auto [in, n, out] : cases) EXPECT_EQ(RightCell(in, n), out) << in << " " << n;
}

TEST(TextRoutines, SplitFields) {
    std::vector<std::string> pieces;
    // The result is the separator count, one less than the pieces. "//" ends the text, so "a,b //
    // c,d" gives {"a","b "} and 1. Text without a separator gives 0 and the whole text as one
    // piece; empty text gives 0 and no pieces.
    EXPECT_EQ(SplitFields("a,b,,c", ",", pieces), 3);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(SplitFields("a,b // c,d", ",", pieces), 1);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b "}));
    EXPECT_EQ(SplitFields("", ",", pieces), 0);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(SplitFields("no separator", ",", pieces), 0);
    EXPECT_EQ(pieces, std::vector<std::string>{"no separator"});
    // More separators than the pieces hold: the last piece keeps the rest.
    EXPECT_EQ(SplitFields("1,2,3,4", ",", pieces, 3), 2);
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2", "3,4"}));
}

TEST(TextRoutines, DateText) {
    const Timestamp t{MakeDate(2009, 3, 4), std::chrono::hours(13) + std::chrono::minutes(5)};
    // Format 2 gives a two-digit year, 4 a full year, and 1 adds hours and minutes. The zero
    // timestamp gives "".
    EXPECT_EQ(DateText(2, t), "09/03/04");
    EXPECT_EQ(DateText(4, t), "2009/03/04");
    EXPECT_EQ(DateText(1, t), "2009/03/04 13:05");
    EXPECT_EQ(DateText(4, Timestamp{}), "");
}

TEST(Folders, ChangeableFolders) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},         {"   ", false},       {"/", false},         {"c:", false},        {"C:\\", false},
        {"/usr/lib", false}, {"/USR/LIB/", false}, {"/usr/lib/x", true}, {"/data/0001", true},
    };
    // Refused: empty or blank paths, roots, drive names, and the system folder itself in any case
    // and with a trailing slash. Folders below it and other folders are allowed.
    for (auto [path, ok] : cases) EXPECT_EQ(IsChangeableFolder(path, "/usr/lib"), ok) << path;
}

TEST(Folders, OperationsRefuseProtectedFoldersAndActOnOthers) {
    test::TempDir tmp;
    ScriptedUserInterface ui;
    // Operation 3 deletes and 4 renames to the last argument. The system folder and "/" are
    // refused with an error message naming the path. Operation 5 on an ordinary folder also
    // returns false.
    EXPECT_FALSE(Shown(ui, FolderOperation("/usr/lib", "/usr/lib", 3, false, true)));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.Messages()[0].text, "ルート・システムディレクトリは、削除できません。</usr/lib> \r");
    EXPECT_FALSE(Shown(ui, FolderOperation("/usr/lib", "/", 4, false, true)));
    EXPECT_EQ(ui.Messages()[1].text, "ルート・システムディレクトリは、変更できません。</> \r");
    EXPECT_FALSE(Shown(ui, FolderOperation("/usr/lib", tmp.Str(), 5, false, true)));

    const std::string src = tmp.MakeDir("src/sub");
    std::ofstream(src + "/f.txt") << "x";
    const std::string from = tmp.File("src");
    // 2 copies and 1 moves. Copying into a folder that exists puts the source inside it under its
    // own name.
    EXPECT_TRUE(Shown(ui, CopyMoveFolder("/usr/lib", from, tmp.File("copy"), 2)));
    EXPECT_TRUE(fs::exists(tmp.File("copy/sub/f.txt")));
    EXPECT_TRUE(Shown(ui, CopyMoveFolder("/usr/lib", from, tmp.File("copy"), 2)));  // into the existing folder
    EXPECT_TRUE(fs::exists(tmp.File("copy/src/sub/f.txt")));
    EXPECT_TRUE(Shown(ui, CopyMoveFolder("/usr/lib", from, tmp.File("moved"), 1)));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_TRUE(fs::exists(tmp.File("moved/sub/f.txt")));
    EXPECT_TRUE(Shown(ui, FolderOperation("/usr/lib", tmp.File("moved"), 4, false, true, tmp.File("renamed"))));
    EXPECT_TRUE(Shown(ui, FolderOperation("/usr/lib", tmp.File("renamed"), 3, true, true)));
    EXPECT_FALSE(fs::exists(tmp.File("renamed")));
    const std::size_t shown = ui.Messages().size();

    // A missing folder fails; the error is shown only when asked.
    EXPECT_FALSE(Shown(ui, FolderOperation("/usr/lib", tmp.File("renamed"), 3, false, false)));
    EXPECT_EQ(ui.Messages().size(), shown);
    EXPECT_FALSE(Shown(ui, FolderOperation("/usr/lib", tmp.File("renamed"), 3, false, true)));
    EXPECT_EQ(ui.Messages().size(), shown + 1);

    // A drive-name target is refused with a message naming both paths.
    EXPECT_FALSE(Shown(ui, CopyMoveFolder("/usr/lib", tmp.File("copy"), "C:", 2)));
    EXPECT_EQ(ui.Messages().back().text, "指定ディレクトリ[" + tmp.File("copy") + "->C:]の複写・移動はできません。 \r");
}

TEST(Folders, LinesMessageBreaksAtCommas) {
    // The text is split at commas into lines, each ending in "\r", with only an Ok button.
    const MessageRequest one = LinesMessage("one line", MessageKind::Information);
    const MessageRequest three = LinesMessage("a,b,c", MessageKind::Warning);
    EXPECT_EQ(one.text, "one line\r");
    EXPECT_EQ(one.buttons, Buttons::Ok);
    EXPECT_EQ(three.text, "a\rb\rc\r");
    EXPECT_EQ(three.kind, MessageKind::Warning);
}

TEST(DataPassword, ScrambleRoundTripNeedsTheKey) {
    // The scrambled text does not contain the plain "pw". Only the same key gets it back; another
    // key, an empty key or non-hex input gives nullopt. An empty text round-trips.
    const std::string s = ScrambleText("秘密pw", "key-1");
    EXPECT_EQ(s.find("pw"), std::string::npos);
    EXPECT_EQ(UnscrambleText(s, "key-1"), std::optional<std::string>("秘密pw"));
    EXPECT_EQ(UnscrambleText(s, "key-2"), std::nullopt);
    EXPECT_EQ(UnscrambleText(s, ""), std::nullopt);
    EXPECT_EQ(UnscrambleText("not hex", "key-1"), std::nullopt);
    EXPECT_EQ(UnscrambleText(ScrambleText("", "k"), "k"), std::optional<std::string>(""));
}

}  // namespace
}  // namespace rendo
