// How rendo-export ends when it is stopped, killed or pointed at hostile files: the real program
// over the demo environment, held at a known step by its test hook so that a signal lands there
// whatever the machine's speed.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "demo_builder.h"
#include "support/export_child.h"
#include "platform/ini_file.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

struct Ended {
    int status = -1;  // exit status, or 128 + signal
    std::string err;
};

class ExportEndings : public ::testing::Test {
protected:
    void SetUp() override {
        demo_ = demo::BuildDemoEnvironment(tmp_.File("demo"));
        out_ = tmp_.MakeDir("out");
    }

    // Runs the program; with `step`, waits until it is held there, looks at it with `held`, then
    // sends `signal`.
    Ended Run(const std::vector<std::string>& args, const std::string& step = {}, int signal = 0,
              const std::string& passwordFile = {}, const std::function<void(pid_t)>& held = {}) {
        int errPipe[2];
        EXPECT_EQ(::pipe(errPipe), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(errPipe[1], STDERR_FILENO);
            ::close(errPipe[0]);
            auto vars = demo_.Variables;
            if (!passwordFile.empty()) vars.emplace_back("RENDO_PASSWORD", "");
            test::ExecExportChild(RENDO_EXPORT_BINARY, vars, step, args);
        }
        ::close(errPipe[1]);
        Ended e;
        const std::string marker = "RENDO_PAUSED " + step + "\n";
        bool signalled = step.empty();
        char buf[4096];
        for (;;) {
            pollfd p{errPipe[0], POLLIN, 0};
            if (::poll(&p, 1, 120000) <= 0) break;  // the program hangs: the test fails below
            const ssize_t n = ::read(errPipe[0], buf, sizeof buf);
            if (n <= 0) break;
            e.err.append(buf, static_cast<std::size_t>(n));
            if (!signalled && e.err.find(marker) != std::string::npos) {
                signalled = true;
                if (held) held(pid);
                ::kill(pid, signal);
            }
        }
        ::close(errPipe[0]);
        // Its standard error is closed; the process itself ends a moment later.
        int raw = 0;
        pid_t done = 0;
        for (int i = 0; i < 3000 && (done = ::waitpid(pid, &raw, WNOHANG)) == 0; ++i) ::usleep(10000);
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            ADD_FAILURE() << "the program did not end\n" << e.err;
        }
        e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        EXPECT_TRUE(signalled) << "never reached step " << step << "\n" << e.err;
        EXPECT_EQ(e.err.find(demo_.Password), std::string::npos) << "password in the output";
        return e;
    }

    std::int64_t LogonRecords() {
        return test::QueryInt64(demo_.SysDir + "/ovaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST");
    }
    std::string Folder(int data) const { return demo_.Data.at(static_cast<std::size_t>(data - 1)).Folder; }
    std::int64_t DataState(int data) const {
        return IniFile(Folder(data) + "/ovacc.ini").ReadInteger("DATASTS", "STATUS", -1);
    }
    // No logon record, every data free, and nothing in the output folder but `kept`.
    void ExpectClean(const std::vector<std::string>& kept = {}) {
        EXPECT_EQ(LogonRecords(), 0);
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(DataState(d), 1) << "data " << d;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, kept);
    }
    static bool WellFormed(const std::string& file) {
        xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlFreeDoc(doc);
        return doc != nullptr;
    }

    test::TempDir tmp_;
    demo::DemoEnvironment demo_;
    std::string out_;
};

// The program is held at a step by its test hook, which a Release build does not have.
#ifdef RENDO_TEST_HOOKS
#define REQUIRE_PAUSE_HOOK()
#else
#define REQUIRE_PAUSE_HOOK() GTEST_SKIP() << "a Release build has no pause hook"
#endif

// A stop signal at any step: exit 1, nothing written, the old file as it was, all released.
TEST_F(ExportEndings, StopSignalAtEachStepReleasesEverythingAndKeepsTheOldFile) {
    REQUIRE_PAUSE_HOOK();
    const std::string target = out_ + "/x.xml";
    struct Case {
        int signal;
        const char* step;
    };
    const Case cases[] = {{SIGTERM, "open"}, {SIGTERM, "export"}, {SIGINT, "export"},
                          {SIGTERM, "saved"}, {SIGHUP, "saved"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.step);
        WriteBytes(target, "OLD");
        const Ended e = Run({"--operator", "10", "--output", target}, c.step, c.signal);
        EXPECT_EQ(e.status, 1) << e.err;
        EXPECT_NE(e.err.find("処理が中断されました。"), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ"), std::string::npos) << e.err;
        EXPECT_EQ(ReadBytes(target), "OLD");
        ExpectClean({"x.xml"});
    }
}

// The running program holds the passwords: it leaves no core file, whatever the shell allowed.
TEST_F(ExportEndings, NoCoreDumpOfTheRunningProgram) {
    REQUIRE_PAUSE_HOOK();
    std::string limits;
    Run({"--operator", "10", "--output", out_ + "/x.xml"}, "export", SIGTERM, {}, [&](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Max core file size", 0) == 0) limits = line;
    });
    // Soft and hard limit both 0: the program cannot raise it again either.
    std::istringstream fields(limits.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << limits;
    EXPECT_EQ(hard, "0") << limits;
    ExpectClean();
}

// SIGKILL leaves the data in use, the logon record and a complete temporary file; the next start
// removes the file, refuses the data pointing at --recover, which clears it for the next export.
TEST_F(ExportEndings, KilledRunIsRecoveredWithRecover) {
    REQUIRE_PAUSE_HOOK();
    const std::string target = out_ + "/x.xml";
    const std::vector<std::string> args = {"--operator", "10", "--data", Folder(1), "--output", target};
    Run(args, "saved", SIGKILL);
    EXPECT_EQ(DataState(1), 2);
    EXPECT_EQ(LogonRecords(), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), {}), 1);  // the dead run's temporary file

    Ended e = Run(args);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_NE(e.err.find("--recover"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("情報ボタン"), std::string::npos) << e.err;
    EXPECT_TRUE(fs::is_empty(out_));  // removed on start-up: its process is gone
    EXPECT_EQ(DataState(1), 2);

    e = Run({"--operator", "10", "--data", Folder(1), "--recover"});
    EXPECT_EQ(e.status, 0) << e.err;
    ExpectClean();

    e = Run(args);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(WellFormed(target));
    ExpectClean({"x.xml"});

    // Nothing left to recover.
    e = Run({"--operator", "10", "--data", Folder(1), "--recover"});
    EXPECT_EQ(e.status, 1) << e.err;
}

// Recovery follows the selection dialog's rule: another operator's data stays refused.
TEST_F(ExportEndings, RecoverRefusesAnotherOperatorsData) {
    IniFile info(Folder(2) + "/ovacc.ini");
    info.WriteInteger("DATASTS", "STATUS", 2);
    info.WriteInteger("DATASTS", "OPCODE", 100099);
    info.UpdateFile();
    const Ended e = Run({"--operator", "10", "--data", Folder(2), "--recover"});
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_EQ(DataState(2), 2);
    EXPECT_EQ(LogonRecords(), 0);
}

// A batch must notice data it cannot take: in use counts as failed. Besides data 2 marked here,
// the demo's data 4 is held by operator 20, as a run that never ended leaves it.
TEST_F(ExportEndings, AllCountsDataInUseAsFailed) {
    IniFile info(Folder(2) + "/ovacc.ini");
    info.WriteInteger("DATASTS", "STATUS", 2);
    info.WriteInteger("DATASTS", "OPCODE", 100010);
    info.UpdateFile();
    const Ended e = Run({"--operator", "10", "--all", "--output-dir", out_});
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_NE(e.err.find("対象 4 件、作成 1 件、情報 1 件、失敗 2 件"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("--recover"), std::string::npos) << e.err;
    EXPECT_EQ(DataState(2), 2);  // left for --recover
}

// Targets and inputs that are not regular files are refused and left as they were.
TEST_F(ExportEndings, HostileTargetsAndInputsAreRefused) {
    ASSERT_EQ(::mkfifo((out_ + "/fifo.xml").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (out_ + "/sock.xml").c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::vector<std::string> kept = {"fifo.xml", "sock.xml"};
    // A device node of our own, where the system lets us make one.
    if (::mknod((out_ + "/null.xml").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) kept.push_back("null.xml");
    std::sort(kept.begin(), kept.end());
    for (const std::string& name : kept) {
        SCOPED_TRACE(name);
        const Ended e = Run({"--operator", "10", "--output", out_ + "/" + name});
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_NE(e.err.find("通常のファイルではありません"), std::string::npos) << e.err;
    }
    struct stat st {};
    EXPECT_EQ(::stat((out_ + "/fifo.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::close(sock);
    ExpectClean(kept);

    const std::string folder = tmp_.MakeDir("pwdir");
    WriteBytes(tmp_ / "pw-big", std::string(5000, 'x'));
    for (const std::string& pw : {folder, std::string("/dev/zero"), tmp_ / "pw-big"}) {
        SCOPED_TRACE(pw);
        const Ended e = Run({"--operator", "10", "--password-file", pw, "--output", out_ + "/x.xml"}, {}, 0, pw);
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_EQ(LogonRecords(), 0);
    }
    for (const char* empty : {"--output=", "--output-dir="}) {
        const Ended e = Run({"--operator", "10", empty});
        EXPECT_EQ(e.status, 2) << e.err;
    }
    EXPECT_FALSE(fs::exists(demo_.ExportFile));  // the remembered file was not written instead
}

// A replaced file keeps its mode; text XML cannot hold becomes blanks, with one warning an asset.
TEST_F(ExportEndings, ModeKeptAndControlCharactersBlanked) {
    {
        auto db = test::OpenDatabase(Folder(1) + "/ovacc.fdb");
        test::Exec(*db,
                   "UPDATE KS_SISAN SET MEISYOU = 'A' || ASCII_CHAR(1) || ASCII_CHAR(27) || 'B' "
                   "WHERE REC = (SELECT MIN(REC) FROM KS_SISAN WHERE GSHOUHOU = 1)");
    }
    const std::string target = out_ + "/x.xml";
    WriteBytes(target, "OLD");
    ::chmod(target.c_str(), 0600);
    const Ended e = Run({"--operator", "10", "--data", Folder(1), "--output", target});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(WellFormed(target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::size_t warnings = 0;
    for (auto at = e.err.find("XMLで使用できない文字"); at != std::string::npos;
         at = e.err.find("XMLで使用できない文字", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << e.err;
    EXPECT_NE(e.err.find("A  B"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find('\x1B'), std::string::npos);
    ExpectClean({"x.xml"});
}

}  // namespace
}  // namespace rendo
