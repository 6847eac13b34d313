// The file procedures' rules on real files in a temporary folder: what lies below a root is done,
// anything that leads out is refused and left as it was.

#include "server/file_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "server/file_roots.h"
#include "support/temp_dir.h"

namespace rendo::server {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Each test gets a fresh temporary folder with a root and a sibling folder outside it. Two links
// inside the root point out, so every refusal case has a real target it could reach.
class FileOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are canonicalised, so the root handed to the procedures is already
        // resolved, as ReadFileRoots would return it, and the paths the tests build from it match.
        root = fs::canonical(tmp.MakeDir("root")).string();
        outside = fs::canonical(tmp.MakeDir("outside")).string();
        fs::create_directories(root + "/data");
        WriteBytes(root + "/data/ovacc.fdb", "company");
        WriteBytes(outside + "/secret.txt", "secret");
        // A folder link inside the root that leads to the outside folder: paths through it read as
        // below the root but resolve outside it.
        fs::create_directory_symlink(outside, root + "/out");
        // A file link below the root that points at the outside secret. The refusal test checks
        // that it is neither followed nor replaced by a copy.
        fs::create_symlink(outside + "/secret.txt", root + "/data/link.fdb");
        // The only root used by File and Dir; the later tests pass their own lists instead.
        roots = {root};
    }
    // The second path is the copy's destination and stays empty for the other modes.
    int File(const char* mode, const std::string& a, const std::string& b = {}) {
        return FileOperation(mode, a, b, roots);
    }
    int Dir(const char* mode, const std::string& a) { return DirectoryTest(mode, a, roots); }

    TempDir tmp;
    std::string root, outside;
    std::vector<std::string> roots;
};

// The steps build on each other: copy.fdb is made, overwritten and deleted, and the folder new is
// made, tested and removed.
TEST_F(FileOperationsTest, AnswersAndActsBelowTheRoot) {
    EXPECT_EQ(File("FEXIST", root + "/data/ovacc.fdb"), kFileDone);
    // Mode names match without regard to letter case, and doubled slashes or "." parts do not
    // count as leaving the root.
    EXPECT_EQ(File("fexist", root + "//data/./ovacc.fdb"), kFileDone);
    EXPECT_EQ(File("FEXIST", root + "/data/none.fdb"), kFileNo);
    // A missing parent folder gives kFileNo, not a refusal, so a path below the root need not
    // exist to be judged.
    EXPECT_EQ(File("FEXIST", root + "/missing/deeper/x.fdb"), kFileNo);
    EXPECT_EQ(File("FEXIST", root + "/data"), kFileNo);  // a folder is no file

    EXPECT_EQ(File("FCOPY", root + "/data/ovacc.fdb", root + "/data/copy.fdb"), kFileDone);
    EXPECT_EQ(ReadBytes(root + "/data/copy.fdb"), "company");
    WriteBytes(root + "/data/copy.fdb", "older");
    // Copying onto an existing file replaces its contents.
    EXPECT_EQ(File("FCOPY", root + "/data/ovacc.fdb", root + "/data/copy.fdb"), kFileDone);
    EXPECT_EQ(ReadBytes(root + "/data/copy.fdb"), "company");
    EXPECT_EQ(File("FCOPY", root + "/data/none.fdb", root + "/data/x.fdb"), kFileNo);
    // A destination whose folder does not exist is a plain failure, not a refusal.
    EXPECT_EQ(File("FCOPY", root + "/data/ovacc.fdb", root + "/nofolder/x.fdb"), kFileNo);

    EXPECT_EQ(File("FDEL", root + "/data/copy.fdb"), kFileDone);
    EXPECT_FALSE(fs::exists(root + "/data/copy.fdb"));
    // A second delete of the same file finds nothing, and FDEL never removes a folder.
    EXPECT_EQ(File("FDEL", root + "/data/copy.fdb"), kFileNo);
    EXPECT_EQ(File("FDEL", root + "/data"), kFileNo);

    EXPECT_EQ(Dir("DEXIST", root), kFileDone);
    // A trailing slash is accepted. The next MKDIR of the same folder fails because the folder
    // already exists.
    EXPECT_EQ(Dir("MKDIR", root + "/new/"), kFileDone);
    EXPECT_EQ(Dir("MKDIR", root + "/new"), kFileNo);
    EXPECT_EQ(Dir("dexist", root + "/new"), kFileDone);
    // MKDIR makes one level only: with a missing parent it fails instead of creating both folders.
    EXPECT_EQ(Dir("MKDIR", root + "/a/b"), kFileNo);  // one level only
    EXPECT_EQ(Dir("RMDIR", root + "/data"), kFileNo);  // not empty
    EXPECT_EQ(Dir("RMDIR", root + "/new"), kFileDone);
    EXPECT_EQ(Dir("DEXIST", root + "/new"), kFileNo);
    // Every entry the copies made is gone again: no temporary file is left behind.
    std::vector<std::string> names;
    // The names are sorted because directory_iterator gives no fixed order.
    for (const auto& e : fs::directory_iterator(root + "/data")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.fdb", "ovacc.fdb"}));
}

// Every call runs while the table is built, before any check, so the checks below see the combined
// effect of all the refused requests.
TEST_F(FileOperationsTest, RefusesWhatLeadsOutOfTheRoots) {
    struct Case {
        const char* name;
        int result;
    };
    // The copy source is a real file below the root, so a refusal can only come from the
    // destination.
    const std::string copy = root + "/data/ovacc.fdb";
    const Case cases[] = {
        {"outside", File("FEXIST", outside + "/secret.txt")},
        {"dot-dot back in", File("FEXIST", root + "/data/../data/ovacc.fdb")},
        {"dot-dot out", File("FEXIST", root + "/../outside/secret.txt")},
        {"relative", File("FEXIST", "data/ovacc.fdb")},
        {"symlinked folder out", File("FEXIST", root + "/out/secret.txt")},
        {"delete through a folder link", File("FDEL", root + "/out/secret.txt")},
        {"delete through a file link", File("FDEL", root + "/data/link.fdb")},
        {"copy from outside", File("FCOPY", outside + "/secret.txt", root + "/data/s.fdb")},
        {"copy out", File("FCOPY", copy, outside + "/copy.fdb")},
        {"copy through a folder link", File("FCOPY", copy, root + "/out/copy.fdb")},
        {"copy over a link out", File("FCOPY", copy, root + "/data/link.fdb")},
        {"make a folder out", Dir("MKDIR", root + "/out/new")},
        {"make the root", Dir("MKDIR", root)},
        {"remove the root", Dir("RMDIR", root)},
        {"delete the root", File("FDEL", root)},
        {"system file", File("FEXIST", "/etc/passwd")},
    };
    // Each case must be refused, not merely fail. On a mismatch the case name is printed.
    for (const Case& c : cases) EXPECT_EQ(c.result, kFileRefused) << c.name;
    // A refused call leaves no trace: the secret is unchanged, nothing is made outside or inside,
    // and the file link stays a link.
    EXPECT_EQ(ReadBytes(outside + "/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside + "/copy.fdb"));
    EXPECT_FALSE(fs::exists(outside + "/new"));
    EXPECT_FALSE(fs::exists(root + "/data/s.fdb"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/link.fdb"));
}

TEST_F(FileOperationsTest, BadRequestsAndMissingRoots) {
    // An unknown mode, an empty path, an empty copy destination, and a file mode passed to
    // DirectoryTest all give kFileBadRequest.
    EXPECT_EQ(File("FORMAT", root + "/data/ovacc.fdb"), kFileBadRequest);
    EXPECT_EQ(File("FEXIST", ""), kFileBadRequest);
    EXPECT_EQ(File("FCOPY", root + "/data/ovacc.fdb", ""), kFileBadRequest);
    EXPECT_EQ(Dir("MKDIR", ""), kFileBadRequest);
    EXPECT_EQ(Dir("FEXIST", root), kFileBadRequest);

    // The config names a root that does not exist: nothing is allowed, not even below it.
    WriteBytes(tmp / "roots.conf", "# data roots\n\n" + tmp / "gone" + "  # removed\nrelative/root\n");
    const auto none = ReadFileRoots(tmp / "roots.conf");
    EXPECT_TRUE(none.empty());
    // With no roots every request is answered kFileNoRoot before anything happens, so the missing
    // folder is not created.
    EXPECT_EQ(DirectoryTest("MKDIR", tmp / "gone", none), kFileNoRoot);
    EXPECT_EQ(FileOperation("FEXIST", root + "/data/ovacc.fdb", "", none), kFileNoRoot);
    EXPECT_FALSE(fs::exists(tmp / "gone"));
    // A missing config file gives an empty list, not an error.
    EXPECT_TRUE(ReadFileRoots(tmp / "no-such.conf").empty());

    // Roots come back resolved, so a root given through a link still matches.
    fs::create_directory_symlink(root, tmp / "root-link");
    WriteBytes(tmp / "roots.conf", tmp / "root-link" + "\n");
    // The linked root is resolved, so it compares equal to the fixture's canonical root.
    EXPECT_EQ(ReadFileRoots(tmp / "roots.conf"), std::vector<std::string>{root});
}

TEST(FileCallers, TheNamedUserAnywhereARoleOnlyInTheToolsOwnDatabases) {
    TempDir tmp;
    WriteBytes(tmp / "callers.conf", "# callers\norvane  # the package user\n\n RENDO_FILES \n");
    const auto callers = ReadFileCallers(tmp / "callers.conf");
    // Names are trimmed and upper-cased, and comments and blank lines are dropped.
    EXPECT_EQ(callers, (std::vector<std::string>{"ORVANE", "RENDO_FILES"}));
    const std::string root = fs::canonical(tmp.MakeDir("root")).string();
    const std::vector<std::string> roots{root};
    const std::string inside = root + "/DATA/0001/ovacc.fdb";
    const std::string outside = fs::canonical(tmp.Path()).string() + "/evil.fdb";
    // Each row holds one caller's user, role, database file and owner, and the expected verdict.
    // The package user is allowed anywhere, and its name matches in any letter case. A listed role
    // counts only when its letters match exactly and the database lies below a root and is owned
    // by the package user or SYSDBA.
    const struct {
        const char* user;
        const char* role;
        std::string database;
        const char* owner;
        bool allowed;
    } cases[] = {
        {"ORVANE", "", outside, "EVIL", true},  // the package user, wherever it calls from
        {"orvane", "NONE", inside, "ORVANE", true},
        {"OPS", "RENDO_FILES", inside, "ORVANE", true},  // a listed role in the tool's database
        {"OPS", "RENDO_FILES", inside, "SYSDBA", true},
        {"OPS", "Rendo_Files", inside, "ORVANE", false},  // a quoted role of other letter case is another role
        // A user who made a database and a role of a listed name in it.
        {"EVIL", "RENDO_FILES", outside, "EVIL", false},
        {"EVIL", "ORVANE", outside, "EVIL", false},
        {"EVIL", "RENDO_FILES", inside, "EVIL", false},  // even below a root
        {"EVIL", "RENDO_FILES", outside, "ORVANE", false},
        {"EVIL", "RENDO_FILES", root, "ORVANE", false},  // the root itself is no database of the tool's
        {"EVIL", "RENDO_FILES", root + "/../evil.fdb", "ORVANE", false},
        {"EVIL", "RENDO_FILES", "", "ORVANE", false},  // facts that could not be asked
        {"EVIL", "", inside, "ORVANE", false},
        {"SYSDBA", "RDB$ADMIN", inside, "SYSDBA", false},
        {"", "", inside, "ORVANE", false},
        {"ORVANE2", "NONE", inside, "ORVANE", false},
        {"#", "", inside, "ORVANE", false},
    };
    for (const auto& c : cases) {
        const FileCaller caller{c.user, c.role, c.database, c.owner};
        EXPECT_EQ(CallerAllowed(callers, caller, roots), c.allowed)
            << c.user << "/" << c.role << " in " << c.database << " of " << c.owner;
    }
    // With no callers file, not even the package user is allowed.
    EXPECT_FALSE(CallerAllowed(ReadFileCallers(tmp / "no-such.conf"), FileCaller{"ORVANE", "", inside, "ORVANE"}, roots));
}

// Works on the text alone: it removes empty and "." parts and a trailing slash, and keeps ".." and
// non-ASCII names as they are.
TEST(ShortFileName, DropsOnlyEmptyAndDotParts) {
    EXPECT_EQ(ShortFileName("/srv//data/./0001/ovacc.fdb"), "/srv/data/0001/ovacc.fdb");
    EXPECT_EQ(ShortFileName("/srv/会計 データ/ovacc.fdb/"), "/srv/会計 データ/ovacc.fdb");
    EXPECT_EQ(ShortFileName("/srv/../x"), "/srv/../x");  // never resolved: only text is looked at
    EXPECT_EQ(ShortFileName("/"), "/");
    EXPECT_EQ(ShortFileName(""), "");
}

}  // namespace
}  // namespace rendo::server
