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
                                         "or leave these tests out with ctest -LE server";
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

    ExportRun Run(const demo::DemoEnvironment& env, const std::vector<std::string>& args,
                  std::function<void(std::string_view)> onStep = {}) {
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
