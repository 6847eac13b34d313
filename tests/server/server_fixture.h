#pragma once
// Tests against the Firebird server that scripts/firebird-server.sh runs on this computer
// (label "server"). Each test gets a client-mode demo whose databases live in a folder of its own
// below the server's first data root; a stand-alone demo of the same data gives the files the
// client exports must equal.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "db/database.h"
#include "demo_builder.h"
#include "export_command.h"
#include "server/file_roots.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

extern "C" char** environ;

namespace rendo::test {

inline constexpr int kServerPort = 3050;
inline constexpr const char* kServerPidFile = "/run/rendo-firebird/server.pid";
// The demo operator's password in both demos, so that one environment serves both.
inline constexpr const char* kOperatorPassword = "Srv8Demo2Pw";

inline bool ServerPortOpen(int port = kServerPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return open;
}

// Waits (up to a minute) until the server answers again, e.g. after fbguard restarted it.
inline bool WaitForServer() {
    for (int i = 0; i < 600; ++i) {
        if (ServerPortOpen()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

struct ExportRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts `args` (args[0] a program path) as a workstation: without a view of the server's data
// roots. `env` is added to this process's environment (a name with an empty value is taken out of
// it); standard output and error go to the files.
inline pid_t SpawnAtWorkstation(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env,
                                const std::string& outFile, const std::string& errFile) {
    args.insert(args.begin(), RENDO_WORKSTATION_BINARY);
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        bool replaced = false;
        for (const auto& [n, v] : env) replaced = replaced || n == name;
        if (!replaced) vars.push_back(var);
    }
    for (const auto& [n, v] : env)
        if (!v.empty()) vars.push_back(n + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

inline int WaitExit(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Building a server's system database here loads the file procedures' module into this
        // process's engine, which unloads it at exit; kept mapped, the three procedures it
        // registers for the whole process are reported under its name, which the leak check knows.
        dlopen("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/udr/librendo_udr.so", RTLD_NOW | RTLD_NODELETE);
    }
    void SetUp() override {
        ASSERT_TRUE(ServerPortOpen()) << "no Firebird server on port 3050: run scripts/firebird-server.sh start, "
                                         "or leave these tests out with ctest -LE '^server$'";
        server_ = demo::DefaultDemoServer(tmp_ / "client");
        server_.Folder = (std::filesystem::path(server_.Folder).parent_path() / tmp_.Path().filename()).string();
        client_ = demo::BuildDemoEnvironment(tmp_ / "client", kOperatorPassword, &server_);
    }
    void TearDown() override {
        for (const auto& [name, value] : client_.Variables) unsetenv(name.c_str());
        std::error_code ec;
        if (!server_.Folder.empty()) std::filesystem::remove_all(server_.Folder, ec);
    }

    // The stand-alone demo of the same data, built on first use.
    const demo::DemoEnvironment& StandAlone() {
        if (!standAlone_) standAlone_ = demo::BuildDemoEnvironment(tmp_ / "standalone", kOperatorPassword);
        return *standAlone_;
    }

    // A client-mode demo's export runs as a workstation runs it (RunAtWorkstation); the stand-alone
    // demo's, and one that needs a hook between its steps, in this process.
    ExportRun Run(const demo::DemoEnvironment& env, const std::vector<std::string>& args,
                  std::function<void(std::string_view)> onStep = {}) {
        if (!env.ServerFolder.empty() && !onStep) return RunAtWorkstation(env, args);
        for (const auto& [name, value] : env.Variables) setenv(name.c_str(), value.c_str(), 1);
        std::ostringstream out, err;
        cli::ExportRunOptions options;
        options.ExePath = env.ProgramDir + "/rendo-export";
        options.OnStep = std::move(onStep);
        ExportRun r;
        r.status = cli::RunExport(args, out, err, options);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // rendo-export in a process that sees nothing of the server's data roots.
    // `extraEnv` replaces the demo's variables of the same name; one with an empty value is left out.
    ExportRun RunAtWorkstation(const demo::DemoEnvironment& env, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) {
        std::vector<std::pair<std::string, std::string>> vars;
        for (const auto& [name, value] : env.Variables) {
            bool replaced = false;
            for (const auto& [n, v] : extraEnv) replaced = replaced || n == name;
            if (!replaced) vars.emplace_back(name, value);
        }
        vars.insert(vars.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> argv{RENDO_EXPORT_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = tmp_ / ".workstation.out", err = tmp_ / ".workstation.err";
        ExportRun r;
        r.status = WaitExit(SpawnAtWorkstation(argv, vars, out, err));
        r.out = ReadFileBytes(out);
        r.err = ReadFileBytes(err);
        EXPECT_NE(r.status, 125) << "no workstation namespace (run the server tests as root): " << r.err;
        return r;
    }

    // A connection over TCP as the package user, or as another user of the server.
    std::unique_ptr<db::Database> Connect(const std::string& path) const {
        return ConnectAs(server_.User, server_.Password, path);
    }
    std::unique_ptr<db::Database> ConnectAs(const std::string& user, const std::string& password,
                                            const std::string& path) const {
        auto db = std::make_unique<db::Database>();
        db->DatabaseName = server_.Host + ":" + path;
        db->Params.Add("user_name=" + user);
        db->Params.Add("password=" + password);
        db->Params.Add("lc_ctype=SJIS_0208");
        db->Open();
        return db;
    }
    // One statement in a transaction of its own.
    static void Execute(db::Database& db, const std::string& sql) {
        db::Transaction tr(db);
        db::Query q(db, tr);
        q.SQL.Add(sql);
        tr.StartTransaction();
        q.ExecSQL();
        q.Close();
        tr.Commit();
    }
    // The server administrator's password that scripts/firebird-server.sh keeps root-only.
    static std::string SysdbaPassword() {
        std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
        std::string line;
        while (std::getline(in, line)) {
            if (!line.starts_with("ISC_PASSWORD=")) continue;
            std::string value = line.substr(13);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return value;
        }
        return {};
    }
    std::int64_t CountSys(const std::string& sql) const {
        const auto db = Connect(client_.SysDir + "/ovaccdef.fdb");
        return QueryInt64(*db, sql);
    }

    TempDir tmp_;
    demo::DemoServer server_;
    demo::DemoEnvironment client_;
    std::optional<demo::DemoEnvironment> standAlone_;
};

}  // namespace rendo::test
