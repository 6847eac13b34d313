// rendo-export and the data module in client mode, over TCP against the real Firebird server.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "acc/records/app_context.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_pick_check.h"
#include "acc/store/data_module.h"
#include "platform/ini_file.h"
#include "platform/scripted_user_interface.h"
#include "platform/text_case.h"
#include "server/file_operations.h"
#include "server_fixture.h"
#include "session/shown_messages.h"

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

// A workstation sees nothing of the server's data roots, so every check of a data must ask the
// server: the data password, the operator's rights, a batch over data with and without them.
TEST_F(ServerTest, ChecksHoldAtAWorkstationThatCannotSeeTheServersDisk) {
    const std::string companyDb = client_.Data.front().Folder + "/ovacc.fdb";
    ASSERT_TRUE(fs::exists(companyDb));
    const std::string probeOut = tmp_ / "probe.out", probeErr = tmp_ / "probe.err";
    EXPECT_EQ(WaitExit(SpawnAtWorkstation({"/usr/bin/test", "-e", companyDb}, {}, probeOut, probeErr)), 1)
        << "the workstation still sees the server's files: " << ReadFileBytes(probeErr);

    const std::string protectedData = client_.Data.at(2).Folder;  // Z001: a data password, no assets
    const std::string out = tmp_.MakeDir("ws");
    const struct {
        std::string password;
        int status;
        const char* says;
    } cases[] = {
        {"", 2, "このデータにはパスワードが設定されています。"},
        {"wrong", 2, "このデータに設定されている「パスワード」と一致しませんでした。"},
        {demo::kDemoDataPassword, 1, "対象の減価償却資産が登録されていません。"},
    };
    for (const auto& c : cases) {
        const auto r = RunAtWorkstation(
            client_, {"--operator", "10", "--client", "--data", protectedData, "--output", out + "/z.xml"},
            {{"RENDO_DATA_PASSWORD", c.password}});
        EXPECT_EQ(r.status, c.status) << "password \"" << c.password << "\": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << "password \"" << c.password << "\": " << r.err;
        EXPECT_EQ(r.err.find(demo::kDemoDataPassword), std::string::npos);
        EXPECT_FALSE(fs::exists(out + "/z.xml"));
    }

    // An operator of the office with no right to the data.
    {
        auto sys = Connect(client_.SysDir + "/ovaccdef.fdb");
        Execute(*sys, std::string("INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,JIMUSHO) VALUES "
                                  "(10000,40,'NORIGHTS',5,'") + kOperatorPassword + "',1)");
    }
    const auto refused = RunAtWorkstation(
        client_, {"--operator", "40", "--client", "--data", client_.Data.front().Folder, "--output", out + "/a.xml"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("このデータを扱う権限がありません。"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out + "/a.xml"));

    // A batch without the data password: the protected data fails, the others are made.
    const std::string all = tmp_.MakeDir("ws-all");
    const auto batch = RunAtWorkstation(client_, {"--operator", "10", "--client", "--all", "--output-dir", all},
                                        {{"RENDO_DATA_PASSWORD", ""}});
    EXPECT_EQ(batch.status, 2) << batch.err;
    EXPECT_NE(batch.err.find("このデータにはパスワードが設定されています。"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("失敗 1 件"), std::string::npos) << batch.err;
    EXPECT_EQ(Files(all).size(), 2u);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
}

// The selection dialog's check of a pick, as a workstation runs it: a child of this binary in the
// workstation's namespace (ServerTest.PickOfProtectedDataAtAWorkstation starts it).
TEST(WorkstationPick, ProtectedDataAsksForItsPassword) {
    const char* folder = std::getenv("RENDO_TEST_WS_PICK");
    if (folder == nullptr) GTEST_SKIP() << "the child of ServerTest.PickOfProtectedDataAtAWorkstation";
    ASSERT_FALSE(fs::exists(std::string(folder) + "/ovacc.fdb")) << "not a workstation's view";
    // The key of the data passwords, from the demo's program folder (test binaries start without
    // the tool's variables).
    setenv("RENDO_PROGRAM_DIR", std::getenv("RENDO_TEST_WS_PROGRAM_DIR"), 1);
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    TDM dm{ctx};
    ctx.RunMode = RunMode::Client;
    ctx.SysDef.ServerName = std::getenv("RENDO_TEST_WS_HOST");
    ctx.SysDef.SysDir = std::getenv("RENDO_TEST_WS_SYSDIR");
    ctx.SysDef.DbUser = std::getenv("RENDO_TEST_WS_USER");
    ctx.SysDef.DbPassword = std::getenv("RENDO_TEST_WS_PASSWORD");
    PickCheckOptions options;
    for (const char* entry : {"wrong1", "wrong2", "wrong3"}) ui.QueueInput(std::string(entry));
    const PickResult wrong = CheckPickedData(dm, folder, options, AskDataPassword(ui));
    EXPECT_EQ(wrong.Value, PickCheck::Refused);
    EXPECT_EQ(ui.Inputs().size(), 3u);
    ASSERT_EQ(wrong.Messages.size(), 1u);
    EXPECT_EQ(wrong.Messages[0].Box.lines.at(0).text, "このデータに設定されている「パスワード」と一致しませんでした。");
    ui.QueueInput(std::string(demo::kDemoDataPassword));
    const PickResult right = CheckPickedData(dm, folder, options, AskDataPassword(ui));
    EXPECT_EQ(right.Value, PickCheck::Usable);
    EXPECT_EQ(ui.Inputs().size(), 4u);
    EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front().text;
    EXPECT_FALSE(dm.IBDatabaseDAT.Connected());
}

TEST_F(ServerTest, PickOfProtectedDataAtAWorkstation) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string out = tmp_ / "pick.out", err = tmp_ / "pick.err";
    const std::vector<std::pair<std::string, std::string>> env{{"RENDO_TEST_WS_PICK", client_.Data.at(2).Folder},
                           {"RENDO_TEST_WS_HOST", server_.Host},
                           {"RENDO_TEST_WS_SYSDIR", client_.SysDir},
                           {"RENDO_TEST_WS_USER", server_.User},
                           {"RENDO_TEST_WS_PASSWORD", server_.Password},
                           {"RENDO_TEST_WS_PROGRAM_DIR", client_.ProgramDir}};
    const pid_t pid =
        SpawnAtWorkstation({self, "--gtest_filter=WorkstationPick.ProtectedDataAsksForItsPassword"}, env, out, err);
    EXPECT_EQ(WaitExit(pid), 0) << ReadFileBytes(out) << ReadFileBytes(err);
    EXPECT_NE(ReadFileBytes(out).find("[  PASSED  ] 1 test"), std::string::npos) << ReadFileBytes(out);
}

// Whoever may create a database on the server may create a role of a caller's name in it: the file
// procedures take a role only in the tool's own databases.
TEST_F(ServerTest, ARoleOfACallersNameCountsOnlyInTheToolsOwnDatabases) {
    const std::string sysdba = SysdbaPassword();
    ASSERT_FALSE(sysdba.empty()) << "the SYSDBA password of scripts/firebird-server.sh is not readable";
    const std::string sysDb = client_.SysDir + "/ovaccdef.fdb";
    const std::string companyDb = client_.Data.front().Folder + "/ovacc.fdb";
    const std::string intruder = "RENDO_INTRUDER2";
    const std::string intruderPassword = "Intr9der";
    auto admin = ConnectAs("SYSDBA", sysdba, sysDb);
    Execute(*admin, "CREATE OR ALTER USER " + intruder + " PASSWORD '" + intruderPassword + "' USING PLUGIN Srp");
    Execute(*admin, "GRANT CREATE DATABASE TO USER " + intruder);
    // Databases the server makes need a folder of its own user.
    char evilTemplate[] = "/tmp/rendo-intruder-XXXXXX";
    ASSERT_NE(::mkdtemp(evilTemplate), nullptr);
    const std::string evilDir = evilTemplate;
    const passwd* firebird = ::getpwnam("firebird");
    ASSERT_NE(firebird, nullptr);
    ASSERT_EQ(::chown(evilDir.c_str(), firebird->pw_uid, firebird->pw_gid), 0);
    struct CleanUp {
        db::Database& admin;
        std::string user, dir;
        ~CleanUp() {
            try {
                Execute(admin, "DROP USER " + user + " USING PLUGIN Srp");
            } catch (const db::DbError&) {
            }
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanUp{*admin, intruder, evilDir};

    auto connect = [&](const std::string& user, const std::string& password, const std::string& path,
                       const std::string& role) {
        auto db = std::make_unique<db::Database>();
        db->DatabaseName = server_.Host + ":" + path;
        db->Params.Add("user_name=" + user);
        db->Params.Add("password=" + password);
        if (!role.empty()) db->Params.Add("sql_role_name=" + role);
        return db;
    };
    auto wbool = [](db::Database& db, const std::string& procedure, const std::string& mode, const std::string& path1,
                    const std::string& path2) {
        db::Transaction tr(db);
        db::Query q(db, tr);
        q.SQL.Add("SELECT WBOOL FROM " + procedure + "(:M,:P1,:P2)");
        q.ParamByName("M").SetString(mode);
        q.ParamByName("P1").SetString(path1);
        q.ParamByName("P2").SetString(path2);
        tr.StartTransaction();
        q.Open();
        const int value = q.Fields(0).AsInteger();
        q.Close();
        tr.Commit();
        return value;
    };
    // The intruder's own database and a role of the package user's name in it (the server refuses a
    // role spelt as the user is, but takes it in other letter case), outside the data roots and
    // below one.
    const std::string role = "\"" + server_.User.substr(0, 1) + LowerAscii(server_.User.substr(1)) + "\"";
    const std::string stolen = evilDir + "/stolen.fdb";
    for (const std::string& own : {evilDir + "/evil.fdb", client_.ServerFolder + "/evil.fdb"}) {
        {
            auto db = connect(intruder, intruderPassword, own, "");
            db->CreateDatabase("NONE");
            Execute(*db, "CREATE ROLE " + role);
            Execute(*db, "GRANT " + role + " TO USER " + intruder);
            Execute(*db, "CREATE PROCEDURE FO (M VARCHAR(10), P1 VARCHAR(500), P2 VARCHAR(500)) RETURNS (WBOOL INTEGER) "
                         "EXTERNAL NAME 'rendo_udr!fileoperation' ENGINE UDR");
        }
        auto db = connect(intruder, intruderPassword, own, role);
        db->Open();
        EXPECT_EQ(wbool(*db, "FO", "FEXIST", companyDb, ""), server::kFileRefused) << own;
        EXPECT_EQ(wbool(*db, "FO", "FCOPY", companyDb, stolen), server::kFileRefused) << own;
        db->DropDatabase();
    }
    EXPECT_FALSE(fs::exists(stolen));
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

// A singleton select prepared once in the process runs at once on a later attachment (nothing is
// left prepared there): its row, no row, a null, and more than one row failing as it should.
TEST_F(ServerTest, SingletonSelectsRunAtOnceOnALaterAttachment) {
    const std::string sysDb = client_.SysDir + "/ovaccdef.fdb";
    struct Row {
        bool eof = true;
        std::string name;
        std::int64_t offset = 0;
        bool signNull = false;
    };
    auto lookup = [](db::Database& db, const std::string& name, bool singleton) {
        db::Transaction tr(db);
        db::Query q(db, tr);
        q.SQL.Add("SELECT GNAME,YEAROFFSET,NULLIF(GSIGN,GSIGN) AS NOSIGN FROM GENGO WHERE GNAME=:G");
        q.ParamByName("G").SetString(name);
        tr.StartTransaction();
        q.Singleton = singleton;
        q.Open();
        Row r;
        r.eof = q.Eof();
        if (!r.eof) {
            r.name = q.FieldByName("GNAME").AsString();
            r.offset = q.FieldByName("YEAROFFSET").AsInteger();
            r.signNull = q.FieldByName("NOSIGN").IsNull();
            EXPECT_TRUE(q.Active());
            q.Next();
            EXPECT_TRUE(q.Eof());
        }
        q.Close();
        tr.Commit();
        return r;
    };
    std::string name;
    std::int64_t offset = 0;
    {
        const auto first = Connect(sysDb);
        db::Transaction tr(*first);
        db::Query q(*first, tr);
        q.SQL.Add("SELECT GNAME,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC");
        tr.StartTransaction();
        q.Open();
        ASSERT_FALSE(q.Eof());
        name = q.Fields(0).AsString();
        offset = q.Fields(1).AsInteger();
        q.Close();
        tr.Commit();
        EXPECT_EQ(lookup(*first, name, false).offset, offset);  // prepared: the format is known
    }
    const auto later = Connect(sysDb);
    const Row found = lookup(*later, name, true);
    EXPECT_FALSE(found.eof);
    EXPECT_EQ(found.name, name);
    EXPECT_EQ(found.offset, offset);
    EXPECT_TRUE(found.signNull);
    EXPECT_TRUE(lookup(*later, "NONE", true).eof);
    EXPECT_EQ(later->KeptStatements(), 0U);

    auto all = [](db::Database& db, bool singleton) {
        db::Transaction tr(db);
        db::Query q(db, tr);
        q.SQL.Add("SELECT GNAME FROM GENGO");
        tr.StartTransaction();
        q.Singleton = singleton;
        q.Open();
        q.Close();
        tr.Commit();
    };
    all(*later, false);
    const auto third = Connect(sysDb);
    EXPECT_THROW(all(*third, true), db::DbError);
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

// The traffic with the server is encrypted: the tool's connections are, and a client whose
// settings turn encryption off is refused by the server.
TEST_F(ServerTest, WireEncryptionIsRequired) {
    const std::string sysdb = client_.SysDir + "/ovaccdef.fdb";
    EXPECT_EQ(QueryInt64(*Connect(sysdb),
                         "SELECT IIF(RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') = 'TRUE', 1, 0) "
                         "FROM RDB$DATABASE"),
              1);

    const std::string conf = tmp_.MakeDir("plain");
    std::ofstream(conf + "/firebird.conf") << "WireCrypt = Disabled\n";
    fs::create_symlink("/etc/firebird/3.0/plugins.conf", conf + "/plugins.conf");
    fs::create_symlink("/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg", conf + "/firebird.msg");
    const std::string sql = tmp_ / "select.sql";
    std::ofstream(sql) << "SELECT 'LET IN' FROM RDB$DATABASE;\n";
    const std::string out = tmp_ / "isql.out", err = tmp_ / "isql.err";
    const int status = WaitExit(SpawnAtWorkstation(
        {"/usr/bin/isql-fb", "-q", "-i", sql, server_.Host + ":" + sysdb},
        {{"FIREBIRD", conf}, {"ISC_USER", server_.User}, {"ISC_PASSWORD", server_.Password}}, out, err));
    EXPECT_NE(status, 0);
    EXPECT_EQ(ReadFileBytes(out).find("LET IN"), std::string::npos);
    EXPECT_NE(ReadFileBytes(err).find("Incompatible wire encryption levels"), std::string::npos) << ReadFileBytes(err);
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
