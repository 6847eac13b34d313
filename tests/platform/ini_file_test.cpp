/*
 * Tests IniFile against files written byte by byte into a temporary folder. Reads ignore letter
 * case and fall back to defaults, CP932 text is decoded and encoded, and edits keep the file's own
 * order, comments and line endings. UpdateFile replaces the file by rename and keeps its mode.
 * Each test writes its input with WriteBytes, opens an IniFile on the path, and checks either the
 * values read or the exact bytes ReadBytes finds after UpdateFile. Writes that cannot be encoded,
 * or that would read back as something else, throw before anything changes, and a path that cannot
 * be read as a regular file throws on construction.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Strings = std::vector<std::string>;

TEST(IniFile, ReadsWithoutLetterCaseAndGivesDefaultsForMissingKeys) {
    TempDir dir;
    const auto path = dir / "a.ini";
    // The input mixes ";" and "#" comments, a value with a trailing blank, a blank after an equals
    // sign, a negative number, a non-numeric "12x" and a second section that reuses USER, so each
    // read below checks one kind of line.
    WriteBytes(path,
               "; leading comment\r\n[Local]\r\nHostName = server1 \r\n# hash comment\r\nUSER=orvane\r\n"
               "Count= 42\r\nBad=12x\r\nNeg=-7\r\nFlag=1\r\n\r\n[Other]\r\nUSER=x\r\n");
    const IniFile ini(path);
    // The trailing blank of "server1 " is trimmed, and section and key names match in any letter
    // case.
    EXPECT_EQ(ini.ReadString("LOCAL", "hostname"), "server1");
    EXPECT_EQ(ini.ReadString("local", "User"), "orvane");
    EXPECT_EQ(ini.ReadString("LOCAL", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("NOSECTION", "USER", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("LOCAL", "COUNT", 5), 42);
    // "12x" is refused as a whole rather than read as 12, so the default comes back; the blank in
    // "Count= 42" did not stop the parse above.
    EXPECT_EQ(ini.ReadInteger("LOCAL", "BAD", 5), 5);
    EXPECT_EQ(ini.ReadInteger("LOCAL", "HOSTNAME", 120), 120);  // text in a number key
    EXPECT_EQ(ini.ReadInteger("LOCAL", "NEG", 0), -7);
    EXPECT_EQ(ini.ReadInteger("LOCAL", "MISSING", 9), 9);
    EXPECT_TRUE(ini.ReadBool("LOCAL", "FLAG"));
    // A value that is not a number gives the default here, just as ReadInteger does.
    EXPECT_TRUE(ini.ReadBool("LOCAL", "BAD", true));
    EXPECT_TRUE(ini.SectionExists("other"));
    // A comment line above the first header is never taken as a section.
    EXPECT_FALSE(ini.SectionExists("; leading comment"));
    // Key names come back in file order and spelled as in the file, not as asked.
    EXPECT_EQ(ini.ReadSection("LOCAL"), (Strings{"HostName", "USER", "Count", "Bad", "Neg", "Flag"}));
    // Each line comes back as name=value, with no blanks around the equals sign.
    EXPECT_EQ(ini.ReadSectionValues("Other"), (Strings{"USER=x"}));
    EXPECT_EQ(ini.ReadSections(), (Strings{"Local", "Other"}));
}

TEST(IniFile, DecodesCp932AndToleratesLfAndBom) {
    TempDir dir;
    // The value is stored as CP932 bytes with LF line endings and must read back as the same UTF-8
    // text.
    WriteBytes(dir / "sjis.ini", "[Zaimu]\nAppTitle=" + Utf8ToCp932("会計～①") + "\n");
    EXPECT_EQ(IniFile(dir / "sjis.ini").ReadString("Zaimu", "AppTitle"), "会計～①");
    // With the UTF-8 byte order mark first, the text is read as UTF-8 rather than CP932, and the
    // mark does not become part of the first header.
    WriteBytes(dir / "bom.ini", "\xEF\xBB\xBF[Zaimu]\r\nAppTitle=会計\r\n");
    EXPECT_EQ(IniFile(dir / "bom.ini").ReadString("ZAIMU", "APPTITLE"), "会計");
}

TEST(IniFile, InvalidCp932BytesReadAsReplacementAndSurviveARewrite) {
    TempDir dir;
    const auto path = dir / "bad.ini";
    // The pair \x81\x20 and the lone \xA0 each read as one replacement character, so the blank
    // after \x81 is not in the text read.
    const std::string badLine =
        "Name=a\x81\x20"
        "b\xA0";
    WriteBytes(path, "[A]\r\n" + badLine + "\r\nKey=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "Name"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // Only the Key line changes; the Name line is written from its original bytes, not re-encoded
    // from the replacement characters.
    ini.WriteString("A", "Key", "2");
    ini.UpdateFile();
    // The line nobody changed keeps its bytes.
    EXPECT_EQ(ReadBytes(path), "[A]\r\n" + badLine + "\r\nKey=2\r\n");
}

TEST(IniFile, GarbageOrEmptyFilesNeverCrash) {
    TempDir dir;
    // The cases are an empty file, blank lines only, an unclosed header, empty names, a key above
    // any header, and NUL bytes; the explicit length 9 keeps the NULs in the string.
    const std::string cases[] = {
        "", "\r\n\r\n", "[", "[]\n=\n==\n[x", std::string("\0\xFF\xFE[A]\0=\x81", 9), "no section=1\n"};
    for (const auto& bytes : cases) {
        WriteBytes(dir / "g.ini", bytes);
        IniFile ini(dir / "g.ini");
        EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
        EXPECT_TRUE(ini.ReadSectionValues("LOCAL").empty());
    }
}

TEST(IniFile, UnchangedContentIsNotWrittenAgain) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    {
        // The file does not exist yet, so UpdateFileIfChanged must write it and report true.
        IniFile ini(path);
        ini.WriteString("S", "K", "1");
        EXPECT_TRUE(ini.UpdateFileIfChanged());  // missing before
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    IniFile same(path);
    // Erasing and rewriting the same key gives content identical to the file, so nothing is
    // written and false is returned.
    same.EraseSection("S");
    same.WriteString("S", "K", "1");
    EXPECT_FALSE(same.UpdateFileIfChanged());
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Because a write would give a new inode, an unchanged inode shows the file was not touched.
    EXPECT_EQ(before.st_ino, after.st_ino);  // a write replaces the file by rename
    same.WriteString("S", "K", "2");
    EXPECT_TRUE(same.UpdateFileIfChanged());
    EXPECT_EQ(IniFile(path).ReadString("S", "K"), "2");
}

TEST(IniFile, MissingFileIsEmptyAndIsCreatedOnUpdate) {
    TempDir dir;
    const auto path = dir / "new.ini";
    // A missing file opens as empty rather than throwing.
    IniFile ini(path);
    EXPECT_FALSE(ini.SectionExists("APPLICATION"));
    ini.WriteString("APPLICATION", "TOP", "0");
    ini.WriteString("APPLICATION", "LEFT", "0");
    ini.WriteString("LOCAL", "USER", "ユーザー");
    ini.WriteInteger("LOCAL", "N", -3);
    ini.UpdateFile();
    // A new file gets CRLF endings, with sections and keys in the order first written and the
    // value encoded as CP932.
    EXPECT_EQ(ReadBytes(path),
              "[APPLICATION]\r\nTOP=0\r\nLEFT=0\r\n[LOCAL]\r\nUSER=" + Utf8ToCp932("ユーザー") + "\r\nN=-3\r\n");
    // A successful UpdateFile clears Modified.
    EXPECT_FALSE(ini.Modified());
}

TEST(IniFile, EditsKeepFileOrderCommentsAndLineEndings) {
    TempDir dir;
    const auto path = dir / "e.ini";
    // The input uses LF only, and the rewritten file keeps LF.
    WriteBytes(path, "; top\n[A]\nx=1\ny=2\n\n[DATABASE]\nz=3\n[B]\n; only a comment\n\n[C]\nw=4\n");
    IniFile ini(path);
    ini.WriteString("a", "X", "10");   // existing key keeps its name and place
    ini.WriteString("A", "new", "n");  // after the last key, ahead of the blank line
    ini.WriteString("B", "k", "v");    // a section without keys gets it under the header
    // EraseSection matches in any letter case and removes the header with all its lines.
    ini.EraseSection("database");
    // DeleteKey leaves the [C] header even with no keys left under it.
    ini.DeleteKey("C", "W");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(path), "; top\n[A]\nx=10\ny=2\nnew=n\n\n[B]\nk=v\n; only a comment\n\n[C]\n");
}

TEST(IniFile, UnencodableTextOrLineBreaksAreRefusedWithoutChangingAnything) {
    TempDir dir;
    IniFile ini(dir / "x.ini");
    // A four-byte UTF-8 character has no CP932 form, so the write throws Cp932Error.
    EXPECT_THROW(ini.WriteString("A", "K", "\xF0\x9F\x98\x80"), Cp932Error);
    // Shift_JIS holds these only as their full-width look-alikes: written, they would read back
    // as other text.
    for (const char* lookAlike : {"\u00A3", "\u00A2", "\u00AC", "\u2016", "\u2212"})
        EXPECT_THROW(ini.WriteString("A\u00A3", "K", lookAlike), Cp932Error) << lookAlike;
    // A look-alike in the section name alone is enough to refuse the write, even with other text
    // around it.
    EXPECT_THROW(ini.WriteString("o \u00A3", "K", "v"), Cp932Error);
    // Each row is section, key and value; each would add a line, split a name, or give a line that
    // reads back as a comment, header or other key, so each throws IniFileError.
    const char* const injections[][3] = {
        {"A", "HOSTNAME", "x\r\nPASSWORD=y"},
        {"A", "K\nX", "v"},
        {"A\n[B", "K", "v"},
        {"A", "K=V", "v"},
        {"A]", "K", "v"},
        {"A", " ", "v"},
        // Lines that would read back as a comment or a section header (found by fuzzing).
        {"A", ";K", "v"},
        {"A", " #K", "v"},
        {"A", "[K", "v]"},
        {"A", "[K]", "v"},
    };
    for (const auto& w : injections) EXPECT_THROW(ini.WriteString(w[0], w[1], w[2]), IniFileError) << w[2];
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_FALSE(ini.Modified());
}

TEST(IniFile, NamesWithSurroundingBlanksNameTheStoredEntry) {
    // Written names lose their blanks; asking with the same blanks must find them (found by fuzzing:
    // a second write made a second section, and the value was not found).
    TempDir dir;
    const auto path = dir / "x.ini";
    IniFile ini(path);
    ini.WriteString(" A ", " K ", "1");
    ini.WriteString(" A ", " K ", "2");
    // A key starting with "[" but never closed is accepted, because its line does not read back as
    // a header.
    ini.WriteString("A", "[K", "no bracket closes it");
    EXPECT_EQ(ini.ReadString(" a", "k "), "2");
    EXPECT_TRUE(ini.ValueExists(" A", " K"));
    ini.UpdateFile();
    // Both writes of " A " went to one section with trimmed names, and the later value replaced
    // the earlier.
    EXPECT_EQ(ReadBytes(path), "[A]\r\nK=2\r\n[K=no bracket closes it\r\n");
    IniFile again(path);
    // Reading "[K" from a reopened file shows the written line was not parsed as a header.
    EXPECT_EQ(again.ReadString("A", "[K"), "no bracket closes it");
    again.DeleteKey(" A ", " K ");
    again.EraseSection(" A ");
    // Erasing A takes the "[K" key with it, so no section remains.
    EXPECT_EQ(again.ReadSections(), Strings{});
}

TEST(IniFile, FailedUpdateThrowsAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto path = dir / "s.ini";
    IniFile ini(path);
    ini.WriteString("A", "K", "new");
    // Something that is not a file took the name meanwhile: the rename fails.
    std::filesystem::create_directories(path + "/keep");
    // The directory at the target path makes the rename fail.
    EXPECT_THROW(ini.UpdateFile(), IniFileError);
    // After a failed update Modified stays true, so the content is still pending and can be
    // written again.
    EXPECT_TRUE(ini.Modified());
    EXPECT_TRUE(std::filesystem::exists(path + "/keep"));
    // Only the directory remains in the folder: the temporary file was removed after the failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(IniFile, UpdateReplacesTheFileAndKeepsItsMode) {
    TempDir dir;
    const auto path = dir / "m.ini";
    WriteBytes(path, "[A]\r\nK=old\r\n");
    ::chmod(path.c_str(), 0640);
    IniFile ini(path);
    ini.WriteString("A", "K", "new");
    ini.UpdateFile();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement file keeps the old file's 0640 rather than getting a mode from the umask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(IniFile(path).ReadString("A", "K"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(IniFile, UnreadableFileIsAnError) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");  // exists, but cannot be read as a file
    // A directory at the path throws, unlike a missing file, which opens as empty.
    EXPECT_THROW(IniFile(dir / "folder.ini"), IniFileError);
    // A FIFO would block the read until something writes to it.
    ASSERT_EQ(::mkfifo((dir / "ovacc.ini").c_str(), 0600), 0);
    EXPECT_THROW(IniFile(dir / "ovacc.ini"), IniFileError);
}

}  // namespace
}  // namespace rendo
