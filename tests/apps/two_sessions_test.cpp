// Two operators' sessions on one computer in stand-alone mode, as real processes over one demo
// environment: the first is held at a known step with its data in use while the second runs. The
// second is refused only when it wants the same data, as it would be against a server.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo_builder.h"
#include "support/export_child.h"
#include "platform/ini_file.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecondPassword = "second-session";

// One rendo-export process and what it wrote to standard error.
class Session {
public:
    using Vars = std::vector<std::pair<std::string, std::string>>;

    // Starts the program with `vars`; with `step`, it stops there until it is signalled.
    Session(const Vars& vars, const std::vector<std::string>& args, const std::string& step = {}) : step_(step) {
        int errPipe[2];
        if (::pipe(errPipe) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(errPipe[1], STDERR_FILENO);
            ::close(errPipe[0]);
            test::ExecExportChild(RENDO_EXPORT_BINARY, vars, step, args);
        }
        ::close(errPipe[1]);
        fd_ = errPipe[0];
    }
    ~Session() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // True once the program says it is held at its step.
    bool Held() { return ReadUntil("RENDO_PAUSED " + step_ + "\n"); }

    // Signals a held program (0: none) and waits for its end: its exit status, or 128 + signal.
    int End(int signal = 0) {
        if (signal != 0) ::kill(pid_, signal);
        ReadUntil({});
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    const std::string& Err() const { return err_; }

private:
    // Reads standard error until `marker` (empty: its end); false when it never came.
    bool ReadUntil(const std::string& marker) {
        char buf[4096];
        while (marker.empty() || err_.find(marker) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 120000) <= 0) return false;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return marker.empty();
            err_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

    std::string step_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string err_;
};

class TwoSessions : public ::testing::Test {
protected:
    void SetUp() override {
        demo_ = demo::BuildDemoEnvironment(tmp_.File("demo"));
        out_ = tmp_.MakeDir("out");
        first_ = demo_.Variables;
        // The second operator (the demo's administrator, code 11) logs on from a session of its
        // own: its own runtime folder, so the one-copy-per-session mutexes are not the first's.
        auto sys = test::OpenDatabase(demo_.SysDir + "/ovaccdef.fdb");
        test::Exec(*sys, std::string("UPDATE OPERATOR SET PASWORD='") + kSecondPassword + "' WHERE OPCODE=11");
        second_ = demo_.Variables;
        for (auto& [name, value] : second_) {
            if (name == "RENDO_PASSWORD") value = kSecondPassword;
            if (name == "RENDO_RUNTIME_DIR") value = tmp_.MakeDir("runtime-second");
        }
    }

    std::string Folder(int data) const { return demo_.Data.at(static_cast<std::size_t>(data - 1)).Folder; }
    std::int64_t DataState(int data) const {
        return IniFile(Folder(data) + "/ovacc.ini").ReadInteger("DATASTS", "STATUS", -1);
    }
    std::vector<std::string> Export(const std::string& op, int data, const std::string& file) const {
        return {"--operator", op, "--data", Folder(data), "--output", out_ + "/" + file};
    }

    test::TempDir tmp_;
    demo::DemoEnvironment demo_;
    std::string out_;
    Session::Vars first_, second_;
};

// While the first session holds data 1, the second gets any other data and is refused data 1 with
// the in-use message; a batch of the second takes every data but that one. The first then ends as
// usual and everything is released.
TEST_F(TwoSessions, SecondIsRefusedOnlyTheDataTheFirstHolds) {
    Session first(first_, Export("10", 1, "first.xml"), "export");
    ASSERT_TRUE(first.Held()) << first.Err();
    ASSERT_EQ(DataState(1), 2);

    {
        SCOPED_TRACE("different data");
        Session second(second_, Export("11", 2, "second.xml"));
        EXPECT_EQ(second.End(), 0) << second.Err();
        EXPECT_TRUE(fs::is_regular_file(out_ + "/second.xml"));
    }
    {
        SCOPED_TRACE("the same data");
        Session second(second_, Export("11", 1, "same.xml"));
        EXPECT_EQ(second.End(), 2) << second.Err();
        // Named with the operator who holds it, not a failed logon.
        EXPECT_NE(second.Err().find("このデータは使用中のため処理が行えません。"), std::string::npos) << second.Err();
        EXPECT_NE(second.Err().find("デモ 太郎"), std::string::npos) << second.Err();
        EXPECT_EQ(second.Err().find("ログイン処理に失敗しました"), std::string::npos) << second.Err();
        EXPECT_FALSE(fs::exists(out_ + "/same.xml"));
        EXPECT_EQ(DataState(1), 2);  // still the first's
    }
    {
        SCOPED_TRACE("a batch");
        const std::string dir = tmp_.MakeDir("batch");
        Session second(second_, {"--operator", "11", "--all", "--output-dir", dir, "--jobs", "1"});
        EXPECT_EQ(second.End(), 2) << second.Err();
        // Data 1 and the demo's data held by operator 20 are refused; data 2 is made, data 3 has no assets.
        EXPECT_NE(second.Err().find("対象 4 件、作成 1 件、情報 1 件、失敗 2 件"), std::string::npos) << second.Err();
        EXPECT_EQ(DataState(1), 2);
    }

    EXPECT_EQ(first.End(SIGTERM), 1) << first.Err();
    EXPECT_NE(first.Err().find("処理が中断されました。"), std::string::npos) << first.Err();
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(DataState(d), 1) << "data " << d;
    EXPECT_EQ(test::QueryInt64(demo_.SysDir + "/ovaccdef.fdb", "SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
}

// Both sessions export different data, started at once; each makes the file a session alone makes.
TEST_F(TwoSessions, BothExportDifferentDataAtOnce) {
    {
        Session alone(first_, Export("10", 2, "alone.xml"));
        ASSERT_EQ(alone.End(), 0) << alone.Err();
    }
    Session first(first_, Export("10", 1, "first.xml"));
    Session second(second_, Export("11", 2, "second.xml"));
    EXPECT_EQ(first.End(), 0) << first.Err();
    EXPECT_EQ(second.End(), 0) << second.Err();
    EXPECT_TRUE(fs::is_regular_file(out_ + "/first.xml"));
    EXPECT_EQ(test::ReadBytes(out_ + "/second.xml"), test::ReadBytes(out_ + "/alone.xml"));
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(DataState(d), 1) << "data " << d;
}

}  // namespace
}  // namespace rendo
