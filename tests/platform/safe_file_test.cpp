/*
 * Tests the helpers in safe_file: ReadRegularFile reads only small regular files, and
 * AtomicFileWriter writes to a temporary file beside the target and replaces the target on Commit.
 * FolderWritable probes a folder by trying a write, and RemoveStaleTempFiles deletes the temporary
 * files of processes that have ended. AtomicFileWriter follows links to the file they lead to, but
 * refuses another account's link in a shared sticky folder. The tests check that failures keep the
 * old file, that modes are kept or come from the umask or a mode given in the call, and that no
 * temporary file is left. Errors are FileWriteError messages naming the path the caller gave.
 */
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/system_error_text.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// lstat gives a link's own mode, so S_ISLNK below can show that a link is still a link.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// A socket file bound at `path`; the descriptor stays open until the test ends.
int BindSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    return fd;
}

// The pid of a process that has already ended.
pid_t DeadPid() {
    // The child is reaped before returning, so its pid names a process that has ended.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ReadRegularFile, RefusesWhatIsNotASmallRegularFile) {
    TempDir dir;
    WriteBytes(dir / "pw", "secret\n");
    // 4097 bytes is one more than the 4096 limit passed below.
    WriteBytes(dir / "big", std::string(4097, 'x'));
    dir.MakeDir("folder");
    // A FIFO's read would wait for a writer, so it must be refused as not regular rather than
    // opened.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        ReadFileResult expected;
    };
    const Case cases[] = {
        {dir / "pw", ReadFileResult::Read},          {dir / "none", ReadFileResult::Missing},
        {dir / "folder", ReadFileResult::NotRegular}, {dir / "fifo", ReadFileResult::NotRegular},
        {"/dev/zero", ReadFileResult::NotRegular},    {dir / "big", ReadFileResult::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting from "old" shows the output is emptied on every result other than Read.
        std::string bytes = "old";
        EXPECT_EQ(ReadRegularFile(c.path, 4096, bytes), c.expected);
        EXPECT_EQ(bytes, c.expected == ReadFileResult::Read ? "secret\n" : "");
    }
    EXPECT_EQ(ReadFileResultText(ReadFileResult::NotRegular, 4096), "通常のファイルではありません。");
}

TEST(AtomicFileWriter, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask) {
    TempDir dir;
    const std::string kept = dir / "kept.xml";
    WriteBytes(kept, "old");
    ::chmod(kept.c_str(), 0600);
    {
        AtomicFileWriter w(kept);
        w.Write("new");
        w.Commit();
    }
    // The replaced file keeps its own 0600 rather than a mode from the umask.
    EXPECT_EQ(ModeOf(kept) & 07777, 0600u);
    EXPECT_EQ(ReadBytes(kept), "new");

    // With mask 027, group write and every bit for others are cleared, and the new file comes out
    // 0640.
    const mode_t old = ::umask(027);
    {
        AtomicFileWriter w(dir / "fresh.xml");
        w.Write("x");
        w.Commit();
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(dir / "fresh.xml") & 07777, 0640u);
    EXPECT_EQ(dir.Entries().size(), 2u);  // no temporary file left
}

TEST(AtomicFileWriter, TargetThatIsNotARegularFileIsRefusedAndLeftAlone) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const int sock = BindSocket(dir / "sock");
    dir.MakeDir("folder");
    // Each one is refused in the constructor, with the path in the message and its mode left as it
    // was.
    for (const char* name : {"fifo", "sock", "folder"}) {
        SCOPED_TRACE(name);
        const mode_t before = ModeOf(dir / name);
        try {
            AtomicFileWriter w(dir / name);
            ADD_FAILURE() << "not refused";
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find(dir / name), std::string::npos);
        }
        EXPECT_EQ(ModeOf(dir / name), before);
    }
    ::close(sock);
    // Only the three entries made above remain, so nothing was added.
    EXPECT_EQ(dir.Entries().size(), 3u);
}

// A link is written through: the file it leads to is replaced, the link stays a link.
TEST(AtomicFileWriter, SymlinkedTargetIsWrittenThroughOrRefused) {
    TempDir dir;
    const std::string shared = dir.MakeDir("shared");
    const std::string work = dir.MakeDir("work");
    WriteBytes(shared + "/renketsu.xml", "old");
    ::chmod((shared + "/renketsu.xml").c_str(), 0640);
    struct Case {
        const char* name;
        std::string leadsTo;     // the link's text
        std::string writtenTo;   // empty: refused
        const char* refusal;
    };
    // A relative link is resolved from the link's folder and a link to a link is followed to the
    // end; a device, a folder and a dangling link are refused with the given text.
    const Case cases[] = {
        {"to-file.xml", shared + "/renketsu.xml", shared + "/renketsu.xml", ""},
        {"relative.xml", "../shared/renketsu.xml", shared + "/renketsu.xml", ""},
        {"to-link.xml", work + "/to-file.xml", shared + "/renketsu.xml", ""},
        {"to-device.xml", "/dev/null", "", "通常のファイルではありません"},
        {"to-folder.xml", shared, "", "フォルダ"},
        {"dangling.xml", shared + "/none.xml", "", "リンク先のファイルがありません"},
    };
    for (const auto& c : cases) ASSERT_EQ(::symlink(c.leadsTo.c_str(), (work + "/" + c.name).c_str()), 0) << c.name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = work + "/" + c.name;
        try {
            AtomicFileWriter w(link);
            w.Write(c.name);
            w.Commit();
            // Reaching here means the write went through, which only the first three cases allow.
            EXPECT_FALSE(c.writtenTo.empty()) << "not refused";
            EXPECT_EQ(ReadBytes(c.writtenTo), c.name);
            EXPECT_EQ(ModeOf(c.writtenTo) & 07777, 0640u);  // the replaced file's mode
        } catch (const FileWriteError& e) {
            EXPECT_TRUE(c.writtenTo.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    }
    namespace fs = std::filesystem;
    EXPECT_FALSE(fs::exists(shared + "/none.xml"));
    // No temporary file left beside the file or the links.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), std::ssize(cases));
    // WriteTargetPath follows the chain to the canonical file, returns a plain missing path as
    // given, and returns empty for a dangling link.
    EXPECT_EQ(WriteTargetPath(work + "/to-link.xml"), fs::canonical(shared + "/renketsu.xml").string());
    EXPECT_EQ(WriteTargetPath(work + "/plain.xml"), work + "/plain.xml");
    EXPECT_EQ(WriteTargetPath(work + "/dangling.xml"), "");
}

// A link in a world-writable sticky folder is followed only when it is this user's or the folder
// owner's, as the kernel's protected_symlinks rule has it; another account's link there could lead
// our write onto any file we may write. Other links are written through as before.
TEST(AtomicFileWriter, LinkPlantedInASharedFolderIsRefused) {
    // Giving a link and a folder to other accounts needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "links of another owner need root to make";
    constexpr uid_t kOther = 54321, kFolderOwner = 54322;
    TempDir dir;
    const std::string victim = dir.MakeDir("private") + "/root-only.conf";
    WriteBytes(victim, "secret settings");
    ::chmod(victim.c_str(), 0600);
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool viaFolder;  // the link is a folder of the path, not the file
        bool refused;
    };
    // Only the first two cases meet every condition for refusal: a sticky, world-writable folder
    // and a link owned by neither this user nor the folder owner.
    const Case cases[] = {
        {"another's link in a sticky shared folder", 01777, 0, kOther, false, true},
        {"another's folder link in a sticky shared folder", 01777, 0, kOther, true, true},
        {"my own link there", 01777, 0, 0, false, false},
        {"the folder owner's link there", 01777, kFolderOwner, kFolderOwner, false, false},
        {"another's link in a shared folder without the sticky bit", 0777, 0, kOther, false, false},
        {"another's link in a sticky folder others cannot write", 01755, 0, kOther, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shared = dir.MakeDir("shared" + std::to_string(++n));
        const std::string link = shared + "/link";
        // With viaFolder the link stands for the victim's folder, and the file is reached through
        // it.
        ASSERT_EQ(::symlink(c.viaFolder ? FolderOf(victim).c_str() : victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string target = c.viaFolder ? link + "/root-only.conf" : link;
        // RefusedSymlink names the link that causes the refusal and is empty when there is none.
        EXPECT_EQ(RefusedSymlink(target), c.refused ? link : "");
        // Rewritten each round, since an allowed case overwrote it.
        WriteBytes(victim, "secret settings");
        try {
            AtomicFileWriter w(target);
            w.Write("<REPORT/>");
            w.Commit();
            EXPECT_FALSE(c.refused) << "written through";
            EXPECT_EQ(ReadBytes(victim), "<REPORT/>");
        } catch (const FileWriteError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find("他のユーザーが共有フォルダに作成したシンボリックリンク"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
            EXPECT_EQ(ReadBytes(victim), "secret settings");
        }
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
        // The private folder holds only the victim, so no temporary file is left there whether
        // refused or not.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FolderOf(victim)), {}), 1);
    }
}

TEST(FolderWritable, TriedWithoutLeavingAnything) {
    TempDir dir;
    // The probe leaves nothing behind, checked on the next line.
    EXPECT_TRUE(FolderWritable(dir.Str()));
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_FALSE(FolderWritable(dir / "missing"));
    // /proc refuses new files whatever its mode bits say.
    EXPECT_FALSE(FolderWritable("/proc"));  // not even for root
    WriteBytes(dir / "file", "x");
    // A regular file is not a writable folder.
    EXPECT_FALSE(FolderWritable(dir / "file"));
}

TEST(AtomicFileWriter, PrivateNewFileIsTheOwnersAlone) {
    TempDir dir;
    const mode_t old = ::umask(022);
    {
        // The mode given here wins: umask 022 alone would leave the file readable by group and
        // others.
        AtomicFileWriter w(dir / "secret.ini", {}, 0600);
        w.Write("PASSWORD=x");
        w.Commit();
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(dir / "secret.ini") & 07777, 0600u);
}

TEST(AtomicFileWriter, FailedWriteNamesTheTargetAndKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir / "out.xml";
    WriteBytes(target, "precious");
    int calls = 0;
    std::string message;
    try {
        // The first write goes through and every later one fails with ENOSPC, as on a full disk.
        AtomicFileWriter w(target, [&](int fd, const void* data, std::size_t size) -> ssize_t {
            if (++calls > 1) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        });
        w.Write("first");
        w.Write("second");
        w.Commit();
    } catch (const FileWriteError& e) {
        message = e.what();
    }
    // The message names the target and the system's text for ENOSPC, never the temporary file.
    EXPECT_EQ(message, FileWriteErrorText(target, SystemErrorText(ENOSPC)));
    EXPECT_EQ(message.find(".part-"), std::string::npos);
    EXPECT_EQ(ReadBytes(target), "precious");
    // The temporary file is gone and the old content stays.
    EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(AtomicFileWriter, RefusedCommitLeavesNothing) {
    TempDir dir;
    const std::string target = dir / "out.xml";
    WriteBytes(target, "precious");
    AtomicFileWriter w(target);
    w.Write("half");
    // A check that returns false makes Commit throw FileCommitRefused, and the target keeps its
    // old bytes.
    EXPECT_THROW(w.Commit([] { return false; }), FileCommitRefused);
    EXPECT_EQ(ReadBytes(target), "precious");
    EXPECT_EQ(dir.Entries().size(), 1u);
}

// A large file is handed to the disk in stretches as it is written; cutting it back past what was
// handed over, and writing on, still gives exactly the bytes written.
TEST(AtomicFileWriter, LargeFileCutBackAndWrittenOnKeepsItsBytes) {
    TempDir dir;
    const std::string target = dir / "big.xml";
    // Six stretches give 18 MiB plus 42 bytes, and the cut to 5 MiB lands inside the second
    // stretch.
    const std::string stretch(3 * 1024 * 1024 + 7, 'a');
    AtomicFileWriter w(target);
    for (int i = 0; i < 6; ++i) w.Write(stretch);
    w.Truncate(5 * 1024 * 1024);
    const std::string tail(9 * 1024 * 1024, 'b');
    w.Write(tail);
    w.Write("end");
    w.Commit();
    const std::string bytes = ReadBytes(target);
    // 5 MiB of 'a', then 9 MiB of 'b', then the three bytes of "end".
    ASSERT_EQ(bytes.size(), 5u * 1024 * 1024 + tail.size() + 3);
    EXPECT_EQ(bytes.find_first_not_of('a'), 5u * 1024 * 1024);
    EXPECT_EQ(bytes.find_first_not_of('b', 5u * 1024 * 1024), bytes.size() - 3);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "end");
}

TEST(RemoveStaleTempFiles, OnlyFilesOfEndedProcesses) {
    TempDir dir;
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(::getpid());
    // Only a hidden name with the pid of an ended process counts as stale; a live pid, a name
    // without the leading dot, and a longer suffix are kept.
    const std::string names[] = {
        ".out.xml.part-" + dead + ".aB3xYz",  // removed
        ".out.xml.part-" + dead,              // removed: the older form without a suffix
        ".out.xml.part-" + live + ".aB3xYz",  // a writer still at work
        "out.xml.part-" + dead + ".aB3xYz",   // not hidden: not ours
        ".out.xml.part-" + dead + ".toolong",
        "out.xml",
    };
    for (const auto& n : names) WriteBytes(dir / n, "x");
    // Just the first two names are removed, with and without the suffix.
    EXPECT_EQ(RemoveStaleTempFiles(dir.Str()), 2);
    // The other four names stay.
    EXPECT_EQ(dir.Entries().size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir / names[0]));
    EXPECT_TRUE(std::filesystem::exists(dir / names[2]));
}

}  // namespace
}  // namespace rendo
