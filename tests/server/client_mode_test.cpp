// rendo-export and the data module in client mode, over TCP against the real Firebird server.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "acc/app_context.h"
#include "acc/data_infomation.h"
#include "acc/data_module.h"
#include "platform/ini_file.h"
#include "platform/scripted_user_interface.h"
#include "server/file_operations.h"
#include "server_fixture.h"

namespace rendo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ServerTest, ExportsEqualTheStandAloneFiles) {
    const std::string single = tmp_.MakeDir("out") + "/single.xml";
    const auto r = Run(client_, {"--operator", "10", "--output", single});  // client mode from the settings
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string reference = tmp_.MakeDir("ref") + "/single.xml";
    const auto s = Run(StandAlone(), {"--operator", "10", "--standalone", "--output", reference});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(ReadFileBytes(single), ReadFileBytes(reference));

    const std::string all = tmp_.MakeDir("all");
    const auto a = Run(client_, {"--operator", "10", "--client", "--all", "--output-dir", all});
    EXPECT_EQ(a.status, 1) << a.err;  // the data without assets is information
    const std::string allRef = tmp_.MakeDir("all-ref");
    const auto b = Run(StandAlone(), {"--operator", "10", "--standalone", "--all", "--output-dir", allRef});
    EXPECT_EQ(b.status, 2) << b.err;  // and the demo's data 4, held by operator 20, counts as failed
    EXPECT_NE(b.err.find("失敗 1 件"), std::string::npos) << b.err;
    ASSERT_EQ(Files(all), Files(allRef));
    EXPECT_EQ(Files(all).size(), 2u);
    for (const auto& name : Files(all)) EXPECT_EQ(ReadFileBytes(all + "/" + name), ReadFileBytes(allRef + "/" + name)) << name;

    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
}

TEST_F(ServerTest, DataHeldByAnotherClientIsStillExportedAndSeenInUse) {
    // Another workstation works in the data.
    auto other = Connect(client_.Data.front().Folder + "/ovacc.fdb");
    const std::string file = tmp_.MakeDir("out") + "/held.xml";
    const auto r = Run(client_, {"--operator", "10", "--client", "--data", client_.Data.front().Folder, "--output", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string reference = tmp_.MakeDir("ref") + "/held.xml";
    ASSERT_EQ(Run(StandAlone(), {"--operator", "10", "--standalone", "--output", reference}).status, 0);
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(reference));

    // The in-use check asks the database for its attachments: the package user owns it, so it
    // sees every one, whoever made it, without being an administrator of the server.
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    TDM dm{ctx};
    ctx.RunMode = RunMode::Client;
    ctx.SysDef.ServerName = server_.Host;
    ctx.SysDef.SysDir = client_.SysDir;
    ctx.SysDef.DbUser = server_.User;
    ctx.SysDef.DbPassword = server_.Password;
    EXPECT_TRUE(Shown(ui, dm.AccDatInConnection(1, "", false, client_.Data.front().Folder)));
    EXPECT_FALSE(Shown(ui, dm.AccDatInConnection(1, "", false, client_.Data.at(1).Folder)));
    // The state a list or a batch reads: asked on the one attachment that reads the data.
    TDataInfomation info(dm);
    info.RunMode = RunMode::Client;
    TDataInfomationRec rec;
    Shown(ui, info.ReadIniFile("", client_.Data.front().Folder, rec));
    EXPECT_EQ(rec.State, DataState::InUse);
    Shown(ui, info.ReadIniFile("", client_.Data.at(1).Folder, rec));
    EXPECT_EQ(rec.State, DataState::Free);
    EXPECT_EQ(rec.DataCode, client_.Data.at(1).Code);
    EXPECT_FALSE(dm.IBDatabaseDAT.Connected());
    other->Close();
    EXPECT_FALSE(Shown(ui, dm.AccDatInConnection(1, "", false, client_.Data.front().Folder)));
    const std::string sysdba = SysdbaPassword();
    ASSERT_FALSE(sysdba.empty()) << "the SYSDBA password of scripts/firebird-server.sh is not readable";
    auto admin = ConnectAs("SYSDBA", sysdba, client_.Data.at(1).Folder + "/ovacc.fdb");
    EXPECT_TRUE(Shown(ui, dm.AccDatInConnection(1, "", false, client_.Data.at(1).Folder)));
    admin->Close();
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front().text;
}

// Another user of the same server, and the package user itself, get no more than they need.
TEST_F(ServerTest, AnotherServerUserGetsNothing) {
    const std::string sysdba = SysdbaPassword();
    ASSERT_FALSE(sysdba.empty()) << "the SYSDBA password of scripts/firebird-server.sh is not readable";
    const std::string sysDb = client_.SysDir + "/ovaccdef.fdb";
    const std::string companyDb = client_.Data.front().Folder + "/ovacc.fdb";
    auto admin = ConnectAs("SYSDBA", sysdba, sysDb);
    const std::string intruder = "RENDO_INTRUDER";
    const std::string intruderPassword = "Intr8der";
    Execute(*admin, "CREATE OR ALTER USER " + intruder + " PASSWORD '" + intruderPassword + "' USING PLUGIN Srp");
    struct DropUser {
        db::Database& admin;
        std::string name;
        ~DropUser() {
            try {
                Execute(admin, "DROP USER " + name + " USING PLUGIN Srp");
            } catch (...) {
            }
        }
    } dropUser{*admin, intruder};

    auto Select = [](db::Database& db, const std::string& sql) {
        db::Transaction tr(db);
        db::Query q(db, tr);
        q.SQL.Add(sql);
        tr.StartTransaction();
        q.Open();
        const db::Field& f = q.Fields(0);
        std::string value = f.IsNull() ? "NULL" : f.AsString();
        q.Close();
        tr.Commit();
        return value;
    };
    const std::string stolen = client_.ServerFolder + "/stolen.fdb";
    const std::string copy = "SELECT WBOOL FROM FILEOPERATION('FCOPY','" + companyDb + "','" + stolen + "')";
    const std::string probes[] = {
        copy,
        "SELECT WBOOL FROM FILEOPERATION('FEXIST','" + companyDb + "','')",
        "SELECT WBOOL FROM DIRECTORYTEST('MKDIR','" + client_.ServerFolder + "/new')",
        "SELECT SHORTNAME FROM LONGTOSHORTFILENAME('" + companyDb + "')",
        "SELECT COUNT(*) FROM OPERATOR",
        "SELECT COUNT(*) FROM DATALIST",
    };
    {
        auto db = ConnectAs(intruder, intruderPassword, sysDb);
        for (const auto& sql : probes) EXPECT_THROW(Select(*db, sql), db::DbError) << sql;
        auto company = ConnectAs(intruder, intruderPassword, companyDb);
        EXPECT_THROW(Select(*company, "SELECT COUNT(*) FROM KS_SISAN"), db::DbError);
    }
    // An administrator who widens the grants still leaves the file procedures to the package user.
    for (const char* proc : {"FILEOPERATION", "DIRECTORYTEST", "LONGTOSHORTFILENAME"})
        Execute(*admin, std::string("GRANT EXECUTE ON PROCEDURE ") + proc + " TO USER " + intruder);
    {
        auto db = ConnectAs(intruder, intruderPassword, sysDb);
        EXPECT_EQ(Select(*db, copy), std::to_string(server::kFileRefused));
        EXPECT_EQ(Select(*db, probes[1]), std::to_string(server::kFileRefused));
        EXPECT_EQ(Select(*db, probes[2]), std::to_string(server::kFileRefused));
        EXPECT_EQ(Select(*db, probes[3]), "NULL");
    }
    EXPECT_FALSE(fs::exists(stolen));
    EXPECT_FALSE(fs::exists(client_.ServerFolder + "/new"));
    // The package user may, and is no administrator of the server.
    auto own = Connect(sysDb);
    EXPECT_EQ(Select(*own, probes[1]), "1");
    EXPECT_THROW(Execute(*own, "CREATE USER RENDO_SECOND PASSWORD 'x' USING PLUGIN Srp"), db::DbError);
}

TEST_F(ServerTest, FileProceduresOnTheServersDisk) {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    TDM dm{ctx};
    ctx.RunMode = RunMode::Client;
    ctx.SysDef.ServerName = server_.Host;
    ctx.SysDef.SysDir = client_.SysDir;
    ctx.SysDef.DbUser = server_.User;
    ctx.SysDef.DbPassword = server_.Password;
    const std::string base = client_.ServerFolder;
    const std::string data = client_.Data.front().Folder;

    EXPECT_TRUE(Shown(ui, dm.FileExists(data + "/ovacc.fdb", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.FileExists(data + "/none.fdb", RunMode::Client)));
    EXPECT_TRUE(Shown(ui, dm.DExist(data, RunMode::Client)));
    // CP932 on the wire, UTF-8 on the disk.
    EXPECT_TRUE(Shown(ui, dm.MkDir(base + "/新しいフォルダ", RunMode::Client)));
    EXPECT_TRUE(fs::is_directory(base + "/新しいフォルダ"));
    EXPECT_TRUE(Shown(ui, dm.FCopy(data + "/ovacc.fdb", base + "/新しいフォルダ/copy.fdb", RunMode::Client)));
    EXPECT_EQ(ReadFileBytes(base + "/新しいフォルダ/copy.fdb"), ReadFileBytes(data + "/ovacc.fdb"));
    EXPECT_FALSE(Shown(ui, dm.RmDir(base + "/新しいフォルダ", RunMode::Client)));  // not empty
    EXPECT_TRUE(Shown(ui, dm.FMove(base + "/新しいフォルダ/copy.fdb", base + "/moved.fdb", RunMode::Client)));
    EXPECT_TRUE(fs::exists(base + "/moved.fdb"));
    EXPECT_TRUE(Shown(ui, dm.FDel(base + "/moved.fdb", RunMode::Client)));
    EXPECT_FALSE(fs::exists(base + "/moved.fdb"));
    EXPECT_TRUE(Shown(ui, dm.RmDir(base + "/新しいフォルダ", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.DExist(base + "/新しいフォルダ", RunMode::Client)));
    EXPECT_EQ(Shown(ui, dm.ServerLongToShortFileName(data + "//./ovacc.fdb", RunMode::Client)), data + "/ovacc.fdb");

    // Refusals: the server's own files, "..", and a symlink leading out of the root.
    TempDir outside;
    WriteBytes(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside.Path(), base + "/out");
    EXPECT_FALSE(Shown(ui, dm.FileExists("/etc/passwd", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.FCopy(data + "/ovacc.fdb", "/tmp/stolen.fdb", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.FileExists(data + "/../0001/ovacc.fdb", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.FDel(base + "/out/secret.txt", RunMode::Client)));
    EXPECT_FALSE(Shown(ui, dm.MkDir(base + "/out/new", RunMode::Client)));
    EXPECT_EQ(ReadFileBytes(outside / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists("/tmp/stolen.fdb"));
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front().text;

    // The procedure says why: refused, not merely absent.
    auto sys = Connect(client_.SysDir + "/ovaccdef.fdb");
    db::Transaction tr(*sys);
    db::Query q(*sys, tr);
    q.SQL.Add("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
    q.ParamByName("MODE").SetString("FEXIST");
    q.ParamByName("FILEPATH1").SetString("/etc/passwd");
    q.ParamByName("FILEPATH2").SetString("");
    tr.StartTransaction();
    q.Open();
    EXPECT_EQ(q.FieldByName("WBOOL").AsInteger(), server::kFileRefused);
    q.Close();
    tr.Commit();
}

TEST_F(ServerTest, DataArgumentIsTheServersPath) {
    // Even where the client's current folder would make a relative name work, it is the
    // server's to resolve, and the server takes absolute paths only.
    const fs::path cwd = fs::current_path();
    fs::current_path(client_.ServerFolder);
    const std::string file = tmp_.MakeDir("out") + "/x.xml";
    const auto relative = Run(client_, {"--operator", "10", "--client", "--data", "DATA/0001", "--output", file});
    fs::current_path(tmp_.Path());
    const auto absolute =
        Run(client_, {"--operator", "10", "--client", "--data", client_.Data.front().Folder + "/", "--output", file});
    fs::current_path(cwd);
    EXPECT_EQ(relative.status, 2) << relative.err;
    EXPECT_NE(relative.err.find("このフォルダには財務データがありません。"), std::string::npos) << relative.err;
    EXPECT_EQ(absolute.status, 0) << absolute.err;
}

TEST_F(ServerTest, WrongServerPasswordFailsTheLogon) {
    IniFile settings(client_.DataDir + "/OrvaneZaimu.ini");
    settings.WriteString("SERVER", "PASSWORD", "not-the-password");
    settings.UpdateFile();
    const std::string file = tmp_.MakeDir("out") + "/x.xml";
    const auto r = Run(client_, {"--operator", "10", "--output", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("335544472"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not-the-password"), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ServerTest, NoServerListeningGivesTheServiceHint) {
    // A port nobody listens on stands for a stopped server, without stopping the shared one.
    IniFile settings(client_.DataDir + "/OrvaneZaimu.ini");
    settings.WriteString("SERVER", "HOSTNAME", "localhost/3059");
    settings.UpdateFile();
    ASSERT_FALSE(ServerPortOpen(3059));
    const std::string file = tmp_.MakeDir("out") + "/x.xml";
    const auto r = Run(client_, {"--operator", "10", "--output", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("ログイン処理に失敗しました。以下の理由が考えられます。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("サーバー上でFireBirdサービスが起動しているか確認して下さい。"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));
}

// A killed server ends the connection with "error reading/writing data" (335544726, 335544727),
// which must count like the unreachable host: one message, the run ends, no file.
TEST_F(ServerTest, ServerKilledMidExport) {
    const std::string out = tmp_.MakeDir("out");
    const std::string file = out + "/killed.xml";
    const auto r = Run(client_, {"--operator", "10", "--output", file}, [](std::string_view step) {
        if (step != "export") return;
        // fbguard starts a new server at once; the connections of this one are gone.
        std::ifstream in(kServerPidFile);
        pid_t pid = 0;
        in >> pid;
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string lost = "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
    const auto first = r.err.find(lost);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(lost, first + 1), std::string::npos) << r.err;
    EXPECT_TRUE(Files(out).empty());
    ASSERT_TRUE(WaitForServer());
}

}  // namespace
}  // namespace rendo::test
