/*
 * Tests path and environment helpers: splitting a text into numbered fields, path delimiter
 * handling, folder creation, known folders taken from RENDO_* variable overrides with their
 * fallbacks, temporary and runtime folder choice, and the computer name for each run mode.
 * ScopedEnv sets or unsets a variable for one scope and puts back what was there, so no test leaks
 * settings into the next.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/field_split.h"
#include "platform/file_paths.h"
#include "platform/known_folders.h"
#include "platform/system_names.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// Sets (or, with nullptr, unsets) a variable for one scope.
class ScopedEnv {
public:
    // had_ tells an unset variable apart from one set to an empty string, so the destructor can
    // restore the exact earlier state.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old, had_ = true;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }
    // Copying is refused so that only one destructor restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(FieldSplit, TakesTheNthFieldOrNothing) {
    struct Case {
        const char* text;
        const char* sep;
        int n;
        const char* expected;
    };
    // Fields are numbered from 1. A number of 0, a number past the last field, or an empty field
    // all give "".
    const Case cases[] = {
        {"123,1024,7,/home/u/out.xml", ",", 1, "123"},
        {"123,1024,7,/home/u/out.xml", ",", 4, "/home/u/out.xml"},
        {"123,1024,7,/a,b.xml", ",", 4, "/a"},  // a comma in the file name cuts it
        {"123,1024", ",", 3, ""},
        {"a,,c", ",", 2, ""},
        {"a,,c", ",", 3, "c"},
        {"a,b,", ",", 3, ""},
        {"", ",", 1, ""},
        {"a", ",", 0, ""},
        {"x\r\ny,z", ",", 2, "y"},  // line breaks already in the text end a field too
    };
    for (const auto& c : cases) EXPECT_EQ(FieldSplit(c.text, c.sep, c.n), c.expected) << c.text << " #" << c.n;
}

TEST(FilePaths, TrailingDelimiterAndNormalisation) {
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/b"), "/a/b/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/b/"), "/a/b/");
    // An empty path becomes "/", and the root "/" is kept as it is when the delimiter is taken
    // off.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/b/"), "/a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/b"), "/a/b");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(NormalisePathDelimiters("c:\\data\\x"), "c:/data/x");
    EXPECT_EQ(ExtractFileDir("/a/b/c.ini"), "/a/b");
    // The folder of a file at the root is "/", and a bare file name has no folder.
    EXPECT_EQ(ExtractFileDir("/c.ini"), "/");
    EXPECT_EQ(ExtractFileDir("c.ini"), "");
}

TEST(FilePaths, MakeFolderCreatesParentsAndReportsFailure) {
    test::TempDir dir;
    // Missing parents are created. A folder that already exists still counts as success, but a
    // path through a plain file or an empty path fails.
    EXPECT_TRUE(MakeFolder(dir / "x/y/z"));
    EXPECT_TRUE(FolderExists(dir / "x/y/z"));
    EXPECT_TRUE(MakeFolder(dir / "x/y/z"));
    test::WriteBytes(dir / "file", "");
    EXPECT_FALSE(MakeFolder(dir / "file/sub"));
    EXPECT_FALSE(MakeFolder(""));
}

TEST(KnownFolders, OverridesWinAndEmptyFallsBackToTheProgramFolder) {
    test::TempDir dir;
    // The override is given with a trailing slash, yet ProgramFolder returns it without one.
    ScopedEnv program("RENDO_PROGRAM_DIR", (dir / "prog/").c_str());
    ScopedEnv common("RENDO_COMMON_APPDATA", (dir / "common").c_str());
    ScopedEnv user("RENDO_USER_APPDATA", (dir / "user").c_str());
    ScopedEnv docs("RENDO_DOCUMENTS", (dir / "docs").c_str());
    ScopedEnv desk("RENDO_DESKTOP", (dir / "desk").c_str());
    EXPECT_EQ(ProgramFolder(), dir / "prog");
    EXPECT_EQ(ApplicationDataFolder(true), dir / "common");
    EXPECT_EQ(ApplicationDataFolder(false), dir / "user");
    EXPECT_EQ(DocumentsFolder(), dir / "docs");
    EXPECT_EQ(DesktopOrDocuments("DeskTop"), dir / "desk");
    EXPECT_EQ(DesktopOrDocuments("mydocument"), dir / "docs");
    // A selector that names neither the desktop nor the documents folder falls back to the program
    // folder.
    EXPECT_EQ(DesktopOrDocuments("other"), dir / "prog");
    {
        ScopedEnv none("RENDO_PROGRAM_DIR", nullptr);
        EXPECT_EQ(ProgramFolder(), ExecutableFolder());
        EXPECT_FALSE(ExecutableFolder().empty());
    }
    {
        ScopedEnv none("RENDO_COMMON_APPDATA", nullptr);
        // With no override, the common data folder is /var/lib.
        EXPECT_EQ(CommonAppDataFolder(), "/var/lib");
    }
}

TEST(KnownFolders, TemporaryFolderNeedsAnExistingFolder) {
    test::TempDir dir;
    {
        ScopedEnv tmp("TMPDIR", dir.Path().c_str());
        // TMPDIR is used only when that folder exists. Otherwise the caller's default is returned,
        // even an empty one.
        EXPECT_EQ(TemporaryFolder("dflt"), dir.Path().string());
    }
    {
        ScopedEnv tmp("TMPDIR", (dir / "missing").c_str());
        EXPECT_EQ(TemporaryFolder(""), "");
        EXPECT_EQ(TemporaryFolder("dflt"), "dflt");
    }
}

// Order: RENDO_RUNTIME_DIR, then XDG_RUNTIME_DIR with its trailing slash dropped, then
// /tmp/rendo-<uid>. The last is created and must be owned by the current user.
TEST(KnownFolders, RuntimeFolderOrder) {
    ScopedEnv rt("RENDO_RUNTIME_DIR", "/run/r");
    EXPECT_EQ(RuntimeFolder(), "/run/r");
    ScopedEnv none("RENDO_RUNTIME_DIR", nullptr);
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", "/run/user/5/");
        EXPECT_EQ(RuntimeFolder(), "/run/user/5");
    }
    ScopedEnv noXdg("XDG_RUNTIME_DIR", nullptr);
    const std::string own = "/tmp/rendo-" + std::to_string(::getuid());
    EXPECT_EQ(RuntimeFolder(), own);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
}

// Third mode uses the given name, or ANONYMOUS when it is empty. StandAlone ignores the given name
// for the host name, and Client with an empty name gives that same host.
TEST(SystemNames, ComputerNameRules) {
    EXPECT_EQ(ComputerName(RunMode::Third, "taro"), "taro");
    EXPECT_EQ(ComputerName(RunMode::Third, ""), "ANONYMOUS");
    const std::string host = ComputerName(RunMode::StandAlone, "taro");
    EXPECT_FALSE(host.empty());
    EXPECT_NE(host, "taro");
    EXPECT_EQ(ComputerName(RunMode::Client, ""), host);
    EXPECT_FALSE(LogonUserName().empty());
}

}  // namespace
}  // namespace rendo
