// rendo-export end to end over the demo environment: real system and company databases in a
// temporary folder, the command line run in-process, and once as the real program.

#include "export_command.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "acc/records/data_password.h"
#include "batch_export.h"
#include "db/database.h"
#include "demo_builder.h"
#include "export/schedule_summary.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

class HeadlessExport : public ::testing::Test {
protected:
    void SetUp() override {
        const demo::ReferenceDatabases references{test::ReferenceSystemDatabase(), test::ReferenceCompanyDatabase()};
        demo_ = demo::BuildDemoEnvironment(tmp_.File("demo"), {}, nullptr, &references);
        for (const auto& [name, value] : demo_.Variables) setenv(name.c_str(), value.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : demo_.Variables) unsetenv(name.c_str());
    }

    RunResult Run(std::vector<std::string> args, std::function<void(std::string_view)> onStep = {},
                  const volatile std::sig_atomic_t* stop = nullptr) {
        std::ostringstream out, err;
        cli::ExportRunOptions options;
        options.ExePath = demo_.ProgramDir + "/rendo-export";
        options.OnStep = std::move(onStep);
        options.Stop = stop;
        RunResult r;
        r.status = cli::RunExport(args, out, err, options);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::int64_t CountSys(const std::string& sql) {
        return test::QueryInt64(demo_.SysDir + "/ovaccdef.fdb", sql);
    }
    void ExecDat(int data, const std::string& sql) {
        auto db = test::OpenDatabase(Folder(data) + "/ovacc.fdb");
        test::Exec(*db, sql);
    }
    std::string Folder(int data) const { return demo_.Data.at(static_cast<std::size_t>(data - 1)).Folder; }
    std::string InfoFile(int data) const { return Folder(data) + "/ovacc.ini"; }
    std::int64_t DataState(int data) const { return IniFile(InfoFile(data)).ReadInteger("DATASTS", "STATUS", -1); }

    // Every road out leaves no logon record and no data marked in use by this run.
    void ExpectCleanShutdown(const std::string& label) {
        EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST"), 0) << label;
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(DataState(d), 1) << label << " data " << d;
    }

    test::TempDir tmp_;
    demo::DemoEnvironment demo_;
};

// The six schedule forms of a Shift_JIS intermediate file, as libxml2 reads it.
std::vector<std::string> FormsOf(const std::string& path, std::string* encoding = nullptr) {
    std::vector<std::string> forms;
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return forms;
    if (encoding && doc->encoding) *encoding = reinterpret_cast<const char*>(doc->encoding);
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(n->name)) != "DATA") continue;
        for (xmlNodePtr f = n->children; f; f = f->next)
            if (f->type == XML_ELEMENT_NODE) forms.emplace_back(reinterpret_cast<const char*>(f->name));
    }
    xmlFreeDoc(doc);
    return forms;
}

const std::vector<std::string> kSixForms = {"HJK160119", "HJK160219", "HJK160419",
                                            "HJK160619", "HJK160719", "HJK160819"};

TEST_F(HeadlessExport, OperatorAloneExportsLastUsedDataIntoRememberedFile) {
    const auto r = Run({"--operator", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, demo_.ExportFile + "\n");
    EXPECT_NE(r.err.find("中間ファイルが作成されました。"), std::string::npos) << r.err;
    std::string encoding;
    EXPECT_EQ(FormsOf(demo_.ExportFile, &encoding), kSixForms);
    EXPECT_EQ(encoding, "Shift_JIS");
    EXPECT_EQ(ReadAll(demo_.ExportFile).rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u);
    ExpectCleanShutdown("export");
    // The release wrote the data's facts back into its data-list row.
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM DATALIST WHERE REC=1 AND DATACODE='A001' AND VER_MAJOR=13"), 1);
    EXPECT_EQ(r.err.find(demo_.Password), std::string::npos);
    EXPECT_EQ(r.out.find(demo_.Password), std::string::npos);
}

TEST_F(HeadlessExport, PasswordFileAndExplicitDataAndOutput) {
    unsetenv("RENDO_PASSWORD");
    const std::string pw = tmp_.File("pw");
    WriteAll(pw, demo_.Password + "\n");
    const std::string out = tmp_.File("medical.xml");
    const auto r =
        Run({"--operator", "10", "--standalone", "--data", Folder(2), "--output", out, "--password-file", pw});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto forms = FormsOf(out);
    EXPECT_EQ(forms, (std::vector<std::string>{"HJK160119", "HJK160219"}));
    ExpectCleanShutdown("password file");
}

// The lines of the summary table that describe a form.
std::vector<std::string> SummaryLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("HJK", 0) == 0) lines.push_back(line);
    return lines;
}

TEST_F(HeadlessExport, SummaryListsEveryFormAndTheDryRunWritesNothing) {
    const std::string file = tmp_.File("summary.xml");
    const auto made = Run({"--operator", "10", "--output", file, "--summary"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> lines = SummaryLines(made.err);
    ASSERT_EQ(lines.size(), kSixForms.size()) << made.err;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 9), kSixForms[i]);
    EXPECT_NE(made.err.find(TScheduleSummary::Header()), std::string::npos);

    fs::remove(demo_.ExportFile);
    const auto dry = Run({"--operator", "10", "--summary", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(SummaryLines(dry.err), lines);
    EXPECT_EQ(dry.out, "");
    EXPECT_FALSE(fs::exists(demo_.ExportFile));
    EXPECT_EQ(dry.err.find("中間ファイルが作成されました。"), std::string::npos);
    ExpectCleanShutdown("dry run");

    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--operator", "10", "--dry-run"}, "--dry-run は --summary と共に指定して下さい。"},
        {{"--operator", "10", "--summary", "--dry-run", "--output", file}, "--dry-run と --output は同時に指定できません。"},
        {{"--operator", "10", "--summary", "--all", "--output-dir", tmp_.Path().string()}, "--summary と --all は同時に指定できません。"},
    };
    for (const auto& [args, message] : refused) {
        const auto r = Run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

// The demo's data 4 is held by operator 20, as a run that never ended leaves it: a batch counts it
// as failed, so that a script notices.
TEST_F(HeadlessExport, AllExportsOfferedDataAndReportsTheOneWithoutAssets) {
    const std::string dir = tmp_.MakeDir("out");
    const auto r = Run({"--operator", "10", "--all", "--output-dir", dir});
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string f1 = dir + "/0001_A001_12.xml", f2 = dir + "/0002_M001_12.xml";
    EXPECT_EQ(r.out, f1 + "\n" + f2 + "\n");
    EXPECT_EQ(FormsOf(f1), kSixForms);
    EXPECT_FALSE(FormsOf(f2).empty());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2u);  // nothing for the data without assets, no leftovers
    EXPECT_NE(r.err.find("[3/4]"), std::string::npos);
    EXPECT_NE(r.err.find("対象の減価償却資産が登録されていません。"), std::string::npos);
    EXPECT_NE(r.err.find("[4/4] データが使用中またはロックされています。異常終了した場合は --recover で回復できます。"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("対象 4 件、作成 2 件、情報 1 件、失敗 1 件"), std::string::npos) << r.err;
    ExpectCleanShutdown("all");

    // Another fiscal year offers nothing: information.
    const auto none = Run({"--operator", "10", "--all", "--output-dir", dir, "--fiscal-year", "3"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("連動できるデータがデータリストにありません。"), std::string::npos);
}

TEST_F(HeadlessExport, AllGoesOnAfterOneDataFails) {
    // The operator loses the right to the first data only.
    ExecDat(1, "DELETE FROM OPLICENSE");
    const std::string dir = tmp_.MakeDir("out");
    const auto r = Run({"--operator", "10", "--all", "--output-dir", dir});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("このデータを扱う権限がありません。"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/0001_A001_12.xml"));
    EXPECT_TRUE(fs::exists(dir + "/0002_M001_12.xml"));
    EXPECT_NE(r.err.find("作成 1 件、情報 1 件、失敗 2 件"), std::string::npos) << r.err;  // and data 4
    ExpectCleanShutdown("all with a failure");
}

// Bad input and faults: each with its message and exit status, nothing written, an existing
// file untouched, and a clean shutdown. The cases share one demo and undo what they change.
// The file a link leads to is replaced and the link stays, as an office's shared file would be.
TEST_F(HeadlessExport, SymlinkedOutputIsWrittenThrough) {
    const std::string shared = tmp_.MakeDir("shared");
    WriteAll(shared + "/renketsu.xml", "OLD");
    const std::string link = tmp_.File("link.xml");
    fs::create_symlink(shared + "/renketsu.xml", link);
    const auto r = Run({"--operator", "10", "--output", link});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, link + "\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FormsOf(shared + "/renketsu.xml"), kSixForms);
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);

    fs::create_symlink(shared + "/gone/x.xml", tmp_.File("dangling.xml"));
    const auto d = Run({"--operator", "10", "--output", tmp_.File("dangling.xml")});
    EXPECT_EQ(d.status, 2);
    EXPECT_NE(d.err.find("壊れたシンボリックリンク"), std::string::npos) << d.err;
    EXPECT_FALSE(fs::exists(shared + "/gone"));
}

// What holds a password is its owner's alone, and a program names such a file others can read.
TEST_F(HeadlessExport, FilesWithPasswordsAreTheOwners) {
    const std::string settings = demo_.DataDir + "/OrvaneZaimu.ini";
    for (const std::string& path : {demo_.ProgramDir + "/rendo.ini", settings})
        EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
            << path;
    fs::permissions(settings, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    testing::internal::CaptureStderr();
    const auto r = Run({"--operator", "10", "--summary", "--dry-run"});
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(warned.find(settings), std::string::npos) << warned;
    // Left as it was: the mode is the operator's to change.
    EXPECT_EQ(fs::status(settings).permissions() & fs::perms::others_all, fs::perms::others_read);
}

// No output may be a database or settings file of the environment, however it is reached: the run
// is refused with exit 2 before the data is opened, and the file stays what it was.
TEST_F(HeadlessExport, TargetsThatAreTheEnvironmentsFilesAreRefused) {
    const std::string links = tmp_.MakeDir("links");
    fs::create_symlink(demo_.SysDir + "/ovaccdef.fdb", links + "/system.xml");
    fs::create_symlink(links + "/system.xml", links + "/chain.xml");
    fs::create_symlink(Folder(2), links + "/data2");
    fs::create_symlink(demo_.Registry, links + "/registry.xml");
    const std::string local = demo_.DataDir + "/OrvaneZaimu.ini";
    const struct {
        const char* name;
        std::string target;
        std::string file;  // what the target is
        const char* kind;
    } cases[] = {
        {"system database", demo_.SysDir + "/ovaccdef.fdb", demo_.SysDir + "/ovaccdef.fdb", "システムデータベース"},
        {"the exported data's database", Folder(1) + "/ovacc.fdb", Folder(1) + "/ovacc.fdb",
         "会計データのデータベース"},
        {"another data's database", Folder(2) + "/ovacc.fdb", Folder(2) + "/ovacc.fdb", "会計データのデータベース"},
        {"a data's information file", Folder(2) + "/ovacc.ini", Folder(2) + "/ovacc.ini", "会計データの情報ファイル"},
        {"local settings", local, local, "ローカル設定ファイル"},
        {"linkage settings", demo_.DataDir + "/ini/Syousei.ini", demo_.DataDir + "/ini/Syousei.ini",
         "連動設定ファイル"},
        {"tool settings", demo_.ProgramDir + "/rendo.ini", demo_.ProgramDir + "/rendo.ini", "ツールの設定ファイル"},
        {"application settings", demo_.ProgramDir + "/AppInfo.ini", demo_.ProgramDir + "/AppInfo.ini",
         "アプリケーションの設定ファイル"},
        {"registry file", demo_.Registry, demo_.Registry, "インストール情報のファイル"},
        {"a link to the system database", links + "/system.xml", demo_.SysDir + "/ovaccdef.fdb",
         "システムデータベース"},
        {"a link to that link", links + "/chain.xml", demo_.SysDir + "/ovaccdef.fdb", "システムデータベース"},
        {"through a folder link", links + "/data2/ovacc.fdb", Folder(2) + "/ovacc.fdb", "会計データのデータベース"},
        {"a link to the registry file", links + "/registry.xml", demo_.Registry, "インストール情報のファイル"},
        {"a relative path to the data", fs::relative(Folder(1) + "/ovacc.fdb").string(), Folder(1) + "/ovacc.fdb",
         "会計データのデータベース"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadAll(c.file);
        const auto r = Run({"--operator", "10", "--data", Folder(1), "--output", c.target});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("中間ファイルに会計データのデータベースや設定ファイルは指定できません。"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.kind), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Not replaced; a settings file not even rewritten (the logon writes into the system database).
        EXPECT_EQ(ReadAll(c.file).find("<REPORT"), std::string::npos);
        if (fs::path(c.file).extension() != ".fdb") {
            EXPECT_EQ(ReadAll(c.file), before);
        }
        for (const auto& e : fs::directory_iterator(fs::path(c.file).parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".part-"), std::string::npos) << e.path();
        ExpectCleanShutdown(c.name);
    }
    // Every later run still reads the environment.
    EXPECT_EQ(Run({"--operator", "10", "--data", Folder(1), "--output", tmp_.File("after.xml")}).status, 0);

    // A batch's file name planted as a link to a database: that data fails, the others are made.
    const std::string dir = tmp_.MakeDir("all");
    fs::create_symlink(Folder(2) + "/ovacc.fdb", dir + "/0002_M001_12.xml");
    const auto all = Run({"--operator", "10", "--all", "--output-dir", dir, "--jobs", "1"});
    EXPECT_EQ(all.status, 2) << all.err;
    EXPECT_NE(all.err.find("会計データのデータベース"), std::string::npos) << all.err;
    EXPECT_EQ(ReadAll(Folder(2) + "/ovacc.fdb").find("<REPORT"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir + "/0002_M001_12.xml"));
    EXPECT_EQ(FormsOf(dir + "/0001_A001_12.xml"), kSixForms);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM DATALIST WHERE REC=2"), 1);  // the system database still reads
    ExpectCleanShutdown("batch");
}

// A link in a world-writable sticky folder that neither this user nor the folder's owner made is
// not followed, as the kernel's protected_symlinks rule has it; the run is refused before it opens
// the data.
TEST_F(HeadlessExport, LinkPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another owner needs root to make";
    const std::string shared = tmp_.MakeDir("shared");
    ::chmod(shared.c_str(), 01777);
    const std::string victim = tmp_.File("root-only.txt");
    WriteAll(victim, "root only");
    ::chmod(victim.c_str(), 0600);
    fs::create_symlink(victim, shared + "/x.xml");
    ASSERT_EQ(::lchown((shared + "/x.xml").c_str(), 54321, 54321), 0);
    const auto r = Run({"--operator", "10", "--output", shared + "/x.xml"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("他のユーザーが共有フォルダに作成したシンボリックリンク"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(victim), "root only");
    EXPECT_TRUE(fs::is_symlink(shared + "/x.xml"));
    ExpectCleanShutdown("planted link");
}

TEST_F(HeadlessExport, RefusalsAndFaults) {
    const std::string existing = tmp_.File("kept.xml");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
        std::function<void()> setUp = [] {};
        std::function<void()> tearDown = [] {};
        const char* misleading = nullptr;  // what the message must not say
    };
    const std::string appInfo = demo_.ProgramDir + "/AppInfo.ini";
    const std::string appInfoText = ReadAll(appInfo);
    const std::string lock = demo_.RuntimeDir + "/mutex/SYOUSEI_RENDO.lock";
    const std::string linkage = demo_.DataDir + "/ini/Syousei.ini";
    const std::string linkageText = ReadAll(linkage);
    const std::string localSettings = demo_.DataDir + "/OrvaneZaimu.ini";
    const std::string localText = ReadAll(localSettings);
    // Two levels up from the settings folder: where HomeDir=.. would have put "ini".
    const std::string climbed = fs::path(demo_.DataDir).parent_path().parent_path().string() + "/ini";
    const std::string registry = ReadAll(demo_.Registry);
    const std::string info1 = ReadAll(InfoFile(1));
    NamedMutex held;
    const std::vector<std::string> base = {"--operator", "10", "--output", existing};
    auto with = [&](std::vector<std::string> extra) {
        auto a = base;
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    const Case cases[] = {
        {"no AppInfo.ini", base, 2, "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。",
         [&] { fs::rename(appInfo, appInfo + ".away"); }, [&] { fs::rename(appInfo + ".away", appInfo); }},
        {"AppInfo.ini without OEM", base, 2, "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。",
         [&] {
             fs::rename(appInfo, appInfo + ".away");
             WriteAll(appInfo, "[Zaimu]\r\nHomeDir=Orvane\r\n");
         },
         [&] { fs::rename(appInfo + ".away", appInfo); }},
        {"AppInfo.ini unreadable", base, 2, "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。",
         [&] {
             fs::rename(appInfo, appInfo + ".away");
             fs::create_directory(appInfo);
         },
         [&] {
             fs::remove(appInfo);
             fs::rename(appInfo + ".away", appInfo);
         }},
        {"older installed product", base, 2, "バージョン:13.0.0以降をインストールしてください。",
         [&] {
             IniFile ini(demo_.Registry);
             ini.WriteString("SOFTWARE\\Orvane\\Accounting\\Zaimu13", "Version", "12.5.0");
             ini.UpdateFile();
         },
         [&] { WriteAll(demo_.Registry, registry); }},
        {"wrong password", base, 2, "コードまたはパスワードが違います。",
         [] { setenv("RENDO_PASSWORD", "not-the-password", 1); },
         [&] { setenv("RENDO_PASSWORD", demo_.Password.c_str(), 1); }},
        {"password on the command line", with({"--password", "x"}), 2,
         "パスワードはコマンドラインでは指定できません。"},
        {"data folder that does not exist", with({"--data", tmp_.File("nowhere")}), 2,
         "このフォルダには財務データがありません。"},
        {"data of another kind", with({"--data", ""}), 2, "連動できないデータ区分（個人）",
         [&] { ExecDat(3, "UPDATE ACCDEF1 SET DATATYPE=2, CODETYPE=1"); },
         [&] { ExecDat(3, "UPDATE ACCDEF1 SET DATATYPE=1, CODETYPE=1"); }},
        {"data below 13.0.0", with({"--data", ""}), 2, "データバージョン:13.0.0以降のデータを選択して下さい。",
         [&] { ExecDat(3, "UPDATE ACCVERSION SET MAJOR=12, MINOR1=5 WHERE REC=1"); },
         [&] { ExecDat(3, "UPDATE ACCVERSION SET MAJOR=13, MINOR1=0 WHERE REC=1"); }},
        {"data in use by another process", base, 2, "このデータは使用中のため処理が行えません。",
         [&] {
             IniFile ini(InfoFile(1));
             ini.WriteString("DATASTS", "STATUS", "2");
             ini.WriteString("DATASTS", "OPCODE", "100000020");
             ini.WriteString("DATASTS", "OPNAME", "入力 花子");
             ini.UpdateFile();
         },
         [&] {
             // The other process's mark is left alone.
             EXPECT_EQ(DataState(1), 2);
             WriteAll(InfoFile(1), info1);
         }},
        {"second rendo-export", base, 2, "アプリケーションは既に起動しています。",
         [&] { ASSERT_TRUE(held.Create("SYOUSEI_RENDO", demo_.RuntimeDir)); }, [&] { held.Release(); }},
        {"co-op package running", base, 2, "Palvrin財務が起動しています。",
         [&] { ASSERT_TRUE(held.Create("LANOMAR000", demo_.RuntimeDir)); }, [&] { held.Release(); }},
        {"output folder missing",
         {"--operator", "10", "--output", tmp_.File("none/x.xml")},
         2,
         "中間ファイルの保存先フォルダが存在しないか、書き込みできません。"},
        {"output folder of --all missing",
         {"--operator", "10", "--all", "--output-dir", tmp_.File("none")},
         2,
         "出力先フォルダが存在しないか、書き込みできません。"},
        {"no assets", with({"--data", ""}), 1, "対象の減価償却資産が登録されていません。"},
        {"--jobs without --all", with({"--jobs", "2"}), 2, "--jobs は --all と共に指定して下さい。"},
        {"--jobs 0",
         {"--operator", "10", "--all", "--output-dir", tmp_.File("none"), "--jobs", "0"},
         2,
         "--jobs には 1 から 999 までの整数を指定して下さい。"},
        // The lock could not be taken: nothing says another copy runs.
        {"single-instance lock that cannot be made", base, 2, "多重起動を防ぐロックファイルを作成できませんでした。",
         [&] {
             fs::remove(lock);
             fs::create_directories(lock);
         },
         [&] { fs::remove(lock); }, "既に起動しています"},
        {"registry file that cannot be read", base, 2, "インストール情報のファイルを読み込めませんでした。",
         [&] {
             fs::rename(demo_.Registry, demo_.Registry + ".away");
             fs::create_directory(demo_.Registry);
         },
         [&] {
             fs::remove(demo_.Registry);
             fs::rename(demo_.Registry + ".away", demo_.Registry);
         }},
        {"HomeDir that climbs out", base, 2, "HomeDir=..",
         [&] { WriteAll(appInfo, std::regex_replace(appInfoText, std::regex("HomeDir=Orvane"), "HomeDir=..")); },
         [&] {
             WriteAll(appInfo, appInfoText);
             EXPECT_FALSE(fs::exists(climbed)) << "a folder made before the refusal";
         }},
        {"information file too large to read", with({"--data", Folder(1)}), 2,
         "データの情報ファイルを読み込めませんでした。",
         [&] { WriteAll(InfoFile(1), info1 + std::string(5 * 1024 * 1024, ';')); },
         [&] { WriteAll(InfoFile(1), info1); }, "書き込めませんでした"},
        {"client mode without a server name", with({"--client"}), 2, "ローカル設定ファイルの[SERVER]",
         [&] {
             IniFile ini(localSettings);
             ini.WriteString("SERVER", "HOSTNAME", "");
             ini.UpdateFile();
         },
         [&] { WriteAll(localSettings, localText); }, "ボタンを押して"},
    };
    for (const auto& c : cases) {
        WriteAll(existing, "OLD");
        auto args = c.args;
        for (auto& a : args)
            if (a.empty()) a = Folder(3);
        c.setUp();
        const auto r = Run(args);
        c.tearDown();
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        if (c.misleading) {
            EXPECT_EQ(r.err.find(c.misleading), std::string::npos) << c.name << "\n" << r.err;
        }
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(ReadAll(existing), "OLD") << c.name;
        EXPECT_FALSE(fs::exists(tmp_.File("none"))) << c.name;
        ExpectCleanShutdown(c.name);
        EXPECT_EQ(r.err.find(demo_.Password), std::string::npos) << c.name;
    }
}

// A protected data opens without a window only with its password, given by file or variable and
// tried once; a batch tries the one password on every protected data and goes on past a refusal.
TEST_F(HeadlessExport, ProtectedDataNeedsItsPasswordWithoutAWindow) {
    // Data 1 gets the password of data 3, scrambled with the demo's key.
    const std::string key = IniFile(demo_.ProgramDir + "/rendo.ini").ReadString("DATA", "PASSWORD_KEY");
    ExecDat(1, "INSERT INTO ACCREG (AGROUP,ACODE,ATYPE,ATEXT) VALUES ('基本設定','データパスワードV2','文字','" +
                   ScrambleText(demo::kDemoDataPassword, key) + "')");
    const std::string right = tmp_.File("right"), wrong = tmp_.File("wrong");
    WriteAll(right, std::string(demo::kDemoDataPassword) + "\n");
    WriteAll(wrong, "nottheone\n");
    const std::string out = tmp_.File("pw.xml");
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* variable;  // RENDO_DATA_PASSWORD, or none
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no password", {}, nullptr, 2, "このデータにはパスワードが設定されています。"},
        {"wrong by variable", {}, "nottheone", 2, "このデータに設定されている「パスワード」と一致しませんでした。"},
        {"wrong by file", {"--data-password-file", wrong}, nullptr, 2,
         "このデータに設定されている「パスワード」と一致しませんでした。"},
        {"file that cannot be read", {"--data-password-file", tmp_.File("none")}, nullptr, 2,
         "データのパスワードファイルを読み込めませんでした。"},
        {"on the command line", {"--data-password", "x"}, nullptr, 2,
         "データのパスワードはコマンドラインでは指定できません。"},
        {"right by variable", {}, demo::kDemoDataPassword, 0, "中間ファイルが作成されました。"},
        {"right by file, over a wrong variable", {"--data-password-file", right}, "nottheone", 0,
         "中間ファイルが作成されました。"},
    };
    for (const auto& c : cases) {
        fs::remove(out);
        if (c.variable)
            setenv("RENDO_DATA_PASSWORD", c.variable, 1);
        else
            unsetenv("RENDO_DATA_PASSWORD");
        std::vector<std::string> args = {"--operator", "10", "--data", Folder(1), "--output", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = Run(args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(fs::exists(out), c.status == 0) << c.name;
        if (c.status == 2 && c.extra.size() != 2) {
            // The refusal names the data and how to give its password.
            EXPECT_NE(r.err.find(Folder(1)), std::string::npos) << c.name << "\n" << r.err;
            EXPECT_NE(r.err.find("RENDO_DATA_PASSWORD"), std::string::npos) << c.name << "\n" << r.err;
        }
        EXPECT_EQ(r.err.find(demo::kDemoDataPassword), std::string::npos) << c.name;
        ExpectCleanShutdown(c.name);
    }

    // A batch: data 1 and 3 are protected; data 2 is not, data 4 is in use.
    for (const char* jobs : {"1", "2"}) {
        const std::string label = std::string("--jobs ") + jobs;
        unsetenv("RENDO_DATA_PASSWORD");
        const std::string none = tmp_.MakeDir(std::string("none") + jobs);
        const auto refused = Run({"--operator", "10", "--all", "--output-dir", none, "--jobs", jobs});
        EXPECT_EQ(refused.status, 2) << label;
        EXPECT_NE(refused.err.find("対象 4 件、作成 1 件、情報 0 件、失敗 3 件"), std::string::npos) << label << refused.err;
        EXPECT_TRUE(fs::exists(none + "/0002_M001_12.xml")) << label;
        ExpectCleanShutdown(label + " without a password");

        setenv("RENDO_DATA_PASSWORD", demo::kDemoDataPassword, 1);
        const std::string all = tmp_.MakeDir(std::string("all") + jobs);
        const auto opened = Run({"--operator", "10", "--all", "--output-dir", all, "--jobs", jobs});
        EXPECT_EQ(opened.status, 2) << label;
        EXPECT_NE(opened.err.find("対象 4 件、作成 2 件、情報 1 件、失敗 1 件"), std::string::npos) << label << opened.err;
        EXPECT_EQ(opened.err.find(demo::kDemoDataPassword), std::string::npos) << label;
        ExpectCleanShutdown(label + " with the password");
    }
}

// A data that cannot be used because of its database file says so once, and nothing is left marked.
TEST_F(HeadlessExport, DamagedOrUnopenableDataIsRefusedWithOneMessage) {
    fs::resize_file(Folder(2) + "/ovacc.fdb", 8192);
    const struct {
        std::string folder;
        const char* says;
    } cases[] = {
        {demo_.Root + "/DATA/0005", "このデータは破損のため処理が行えません。"},  // marked damaged in the list
        {Folder(2), "ユーザーデータベースの接続処理に失敗しました。"},            // its file cut short
    };
    for (const auto& c : cases) {
        const std::string out = tmp_.File("damaged.xml");
        const auto r = Run({"--operator", "10", "--data", c.folder, "--output", out});
        EXPECT_EQ(r.status, 2) << c.folder << ": " << r.err;
        const auto at = r.err.find(c.says);
        EXPECT_NE(at, std::string::npos) << c.folder << ": " << r.err;
        EXPECT_EQ(r.err.find(c.says, at + 1), std::string::npos) << "said twice: " << r.err;
        EXPECT_FALSE(fs::exists(out));
        ExpectCleanShutdown(c.folder);
    }
}

// A data whose in-use mark cannot be removed fails the run although its file is complete, and says
// how to recover it; a linkage settings file that cannot be written is a warning only.
TEST_F(HeadlessExport, FailedReleaseAndFailedSettingsWrite) {
    const std::string out = tmp_.File("r.xml");
    const std::string info = InfoFile(1);
    const auto r = Run({"--operator", "10", "--data", Folder(1), "--output", out}, [&](std::string_view step) {
        if (step != "release") return;
        fs::rename(info, info + ".saved");
        fs::create_directory(info);  // nothing can be renamed over a folder
    });
    fs::remove(info);
    fs::rename(info + ".saved", info);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_NE(r.err.find("中間ファイルが作成されました。"), std::string::npos) << r.err;
    // Told once, with why the mark stays and how to recover the data.
    const std::string told = "データの使用状態を解除できませんでした。このデータは使用中のままです。\n" + Folder(1);
    ASSERT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("データの使用状態", r.err.find(told) + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("通常のファイルではありません", r.err.find(told)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--recover", r.err.find(told)), std::string::npos) << r.err;
    EXPECT_EQ(DataState(1), 2);
    const auto again = Run({"--operator", "10", "--data", Folder(1), "--output", out});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(Run({"--operator", "10", "--data", Folder(1), "--recover"}).status, 0);
    ExpectCleanShutdown("recovered");

    const std::string settings = demo_.DataDir + "/ini/Syousei.ini";
    const std::string before = ReadAll(settings);
    fs::rename(settings, settings + ".saved");
    fs::create_directory(settings);
    const auto w = Run({"--operator", "10", "--data", Folder(1), "--output", out});
    fs::remove(settings);
    fs::rename(settings + ".saved", settings);
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("連動設定ファイルを読み込めないため、設定を保存できませんでした。"), std::string::npos)
        << w.err;
    EXPECT_EQ(ReadAll(settings), before);
    ExpectCleanShutdown("settings");

    // Read as empty, but a dangling link is not followed to write it elsewhere.
    fs::rename(settings, settings + ".saved");
    fs::create_symlink(tmp_.File("gone/Syousei.ini"), settings);
    const auto d = Run({"--operator", "10", "--data", Folder(1), "--output", out});
    fs::remove(settings);
    fs::rename(settings + ".saved", settings);
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.err.find("連動設定ファイルを保存できませんでした。"), std::string::npos) << d.err;
    EXPECT_EQ(ReadAll(settings), before);

    // Too large to read: said so, and the file is not replaced by one that lost its other sections.
    const std::string large = before + std::string(5 * 1024 * 1024, ';');
    WriteAll(settings, large);
    const auto l = Run({"--operator", "10", "--data", Folder(1), "--output", out});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.err.find("連動設定ファイルを読み込めないため、設定を保存できませんでした。\n" + settings +
                         "\nファイルが大きすぎます"),
              std::string::npos)
        << l.err;
    EXPECT_EQ(l.err.find("cannot read"), std::string::npos) << l.err;
    EXPECT_EQ(ReadAll(settings), large);
    WriteAll(settings, before);
    ExpectCleanShutdown("large settings");
}

// A remembered bare file name lies in the documents folder, as the wizard reads it.
TEST_F(HeadlessExport, RememberedBareFileNameLiesInTheDocumentsFolder) {
    {
        IniFile ini(demo_.DataDir + "/ini/Syousei.ini");
        ini.WriteString("RENKETUNOUZEI_G", "EXPORTFILE", "bare.xml");
        ini.UpdateFile();
    }
    const auto r = Run({"--operator", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, demo_.Documents + "/bare.xml\n");
    EXPECT_TRUE(fs::exists(demo_.Documents + "/bare.xml"));
}

TEST_F(HeadlessExport, InterruptDuringExportReleasesAndLeavesNoFile) {
    static volatile std::sig_atomic_t stop = 0;
    stop = 0;
    cli::InstallStopSignals(stop);
    const std::string dir = tmp_.MakeDir("out");
    const std::string file = dir + "/x.xml";
    // Ctrl-C arrives while the file is being written.
    const auto r = Run(
        {"--operator", "10", "--output", file},
        [](std::string_view step) {
            if (step != "export") return;
            // Sent to the process, as Ctrl-C is; the program's signal thread records it.
            ::kill(::getpid(), SIGINT);
            for (int i = 0; i < 5000 && stop == 0; ++i) ::usleep(1000);
        },
        &stop);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("処理が中断されました。"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir));  // neither the file nor a partial one
    ExpectCleanShutdown("interrupted");
}

TEST_F(HeadlessExport, InterruptStopsBatchBetweenData) {
    volatile std::sig_atomic_t stop = 0;
    const std::string dir = tmp_.MakeDir("out");
    int opened = 0;
    const auto r = Run(
        {"--operator", "10", "--all", "--output-dir", dir, "--jobs", "1"},
        [&](std::string_view step) {
            if (step == "release" && ++opened == 1) stop = 1;
        },
        &stop);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/0001_A001_12.xml"));  // finished before the interruption
    EXPECT_FALSE(fs::exists(dir + "/0002_M001_12.xml"));
    EXPECT_NE(r.err.find("未処理 3 件"), std::string::npos) << r.err;
    ExpectCleanShutdown("batch interrupted");
}

// Everything a batch leaves: the files by name and bytes, standard output with the folder taken
// out, the summary line, the exit status and the linkage settings file.
struct BatchTrace {
    int status = -1;
    std::map<std::string, std::string> files;
    std::string out;
    std::string summary;
    std::string settings;
    bool operator==(const BatchTrace&) const = default;
};

// Several data at once make what one data after another makes: a failing data changes nothing for
// the others. Workers share the run's logon (its record stays while they work, one record only),
// and no progress line is cut by another.
TEST_F(HeadlessExport, AllInParallelMakesWhatOneAtATimeMakes) {
    const std::string settings = demo_.DataDir + "/ini/Syousei.ini";
    const std::string settingsBefore = ReadAll(settings);
    // The demo's data 4 is in use by operator 20 and fails in every case.
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::size_t files;
    } cases[] = {
        {"every data", [] {}, 2},
        {"the first data fails", [&] { ExecDat(1, "DELETE FROM OPLICENSE"); }, 1},
    };
    int run = 0;
    for (const auto& c : cases) {
        c.setUp();
        std::optional<BatchTrace> first;
        for (const char* jobs : {"1", "2", "3"}) {
            const std::string label = std::string(c.name) + ", --jobs " + jobs;
            const std::string dir = tmp_.MakeDir("out" + std::to_string(++run));
            WriteAll(settings, settingsBefore);
            std::int64_t fewestLogons = 1, mostLogons = 1;
            const auto r = Run({"--operator", "10", "--all", "--output-dir", dir, "--jobs", jobs},
                               [&](std::string_view step) {
                                   if (step != "open" && step != "release") return;
                                   const auto logons = CountSys("SELECT COUNT(*) FROM LOGONUSERLIST");
                                   fewestLogons = std::min(fewestLogons, logons);
                                   mostLogons = std::max(mostLogons, logons);
                               });
            EXPECT_EQ(fewestLogons, 1) << label;
            EXPECT_EQ(mostLogons, 1) << label;
            BatchTrace t;
            t.status = r.status;
            for (const auto& e : fs::directory_iterator(dir)) t.files[e.path().filename().string()] = ReadAll(e.path());
            t.out = r.out;
            for (std::size_t at; (at = t.out.find(dir)) != std::string::npos;) t.out.replace(at, dir.size(), "DIR");
            std::istringstream lines(r.err);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("完了: ", 0) == 0) t.summary = line;
                // A progress line begins with its data's number and holds no other.
                const std::size_t mark = line.find("/4] ");
                if (mark == std::string::npos) continue;
                EXPECT_EQ(line.front(), '[') << label << ": " << line;
                EXPECT_EQ(line.find("/4] ", mark + 1), std::string::npos) << label << ": " << line;
            }
            t.settings = ReadAll(settings);
            EXPECT_EQ(t.status, 2) << label << "\n" << r.err;
            EXPECT_FALSE(t.summary.empty()) << label << "\n" << r.err;
            EXPECT_EQ(t.files.size(), c.files) << label;
            if (!first) {
                first = t;
            } else {
                EXPECT_TRUE(t == *first) << label << "\n" << r.out << r.err;
            }
            ExpectCleanShutdown(label);
        }
    }
}

TEST_F(HeadlessExport, InterruptStopsEveryWorker) {
    volatile std::sig_atomic_t stop = 0;
    const std::string dir = tmp_.MakeDir("out");
    // Ctrl-C arrives while the first file is written; the other worker stops at its next step.
    const auto r = Run(
        {"--operator", "10", "--all", "--output-dir", dir, "--jobs", "2"},
        [&](std::string_view step) {
            if (step == "export") stop = 1;
        },
        &stop);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("処理が中断されました。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("中断しました"), std::string::npos) << r.err;
    // Whatever was finished before is whole; nothing partial is left.
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().extension(), ".xml") << e.path();
        EXPECT_FALSE(FormsOf(e.path().string()).empty()) << e.path();
    }
    ExpectCleanShutdown("parallel batch interrupted");
}

TEST_F(HeadlessExport, RealProgramExitStatus) {
    const std::string dir = tmp_.MakeDir("out");
    const std::string cmd = std::string(RENDO_EXPORT_BINARY) + " --operator 10 --all --output-dir " + dir + " >" +
                            tmp_.File("stdout") + " 2>" + tmp_.File("stderr");
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2) << ReadAll(tmp_.File("stderr"));  // data 4 is in use
    EXPECT_EQ(FormsOf(dir + "/0001_A001_12.xml"), kSixForms);
    ExpectCleanShutdown("real program");
}

// A large data begun last would run alone while the other worker has nothing left: workers begin
// the largest first, and the files still reach standard output in list order.
TEST_F(HeadlessExport, WorkersBeginTheLargestDataFirst) {
    const auto grow = [&](int data, int rows) {
        ExecDat(data, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
                          ") DO BEGIN I = I + 1; INSERT INTO SIWAKE (REC) VALUES (:I); END END");
    };
    grow(2, 40000);
    grow(3, 80000);
    const std::string dir = tmp_.MakeDir("out");
    const auto r = Run({"--operator", "10", "--all", "--output-dir", dir, "--jobs", "2"});
    EXPECT_EQ(r.status, 2) << r.err;  // data 4 is in use
    const auto begun = [&](const char* head) { return r.err.find(head); };
    ASSERT_NE(begun("[1/4] "), std::string::npos) << r.err;
    EXPECT_LT(begun("[3/4] "), begun("[1/4] ")) << r.err;
    EXPECT_LT(begun("[2/4] "), begun("[1/4] ")) << r.err;
    EXPECT_EQ(r.out, dir + "/0001_A001_12.xml\n" + dir + "/0002_M001_12.xml\n");
    ExpectCleanShutdown("largest first");
}

TEST(LargestFirst, LargerDataFirstEqualsInListOrder) {
    const struct {
        std::vector<std::uintmax_t> sizes;
        std::vector<std::size_t> order;
    } cases[] = {
        {{}, {}},
        {{5, 5, 5}, {0, 1, 2}},
        {{1, 9, 4, 9, 0}, {1, 3, 2, 0, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::LargestFirst(c.sizes), c.order);
}

// Data finished out of order still reach standard output in list order, each as soon as the data
// before it are done; a data never finished holds nothing back at the end.
TEST(BatchReport, FilesInListOrderWhateverOrderTheyFinish) {
    std::ostringstream out, err;
    cli::BatchReport report(5, out, err);
    report.Finished(1, ExportOutcome::Made, "b");
    EXPECT_EQ(out.str(), "");
    report.Finished(0, ExportOutcome::Made, "a", "message of a\n");
    EXPECT_EQ(out.str(), "a\nb\n");
    report.Finished(4, ExportOutcome::Made, "e");
    report.Finished(3, ExportOutcome::Information, "d");
    EXPECT_EQ(out.str(), "a\nb\n");  // data 2 is not done
    EXPECT_EQ(report.Worst(), ExportOutcome::Information);
    report.Summary();
    EXPECT_EQ(out.str(), "a\nb\ne\n");
    EXPECT_NE(err.str().find("message of a\n[1/5] 作成しました: a\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("完了: 対象 5 件、作成 3 件、情報 1 件、失敗 0 件、未処理 1 件\n"), std::string::npos)
        << err.str();
}

// The counts of the last line add up to the data: one stopped half-way is counted as interrupted.
TEST(BatchReport, SummaryCountsEveryOutcome) {
    std::ostringstream out, err;
    cli::BatchReport report(5, out, err);
    report.Finished(0, ExportOutcome::Made, "a");
    report.Finished(1, ExportOutcome::Interrupted, "b");
    report.Finished(2, ExportOutcome::Failed, "c");
    report.Finished(3, ExportOutcome::Information, "d");
    report.Summary();
    EXPECT_NE(err.str().find("[2/5] 中断しました\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("完了: 対象 5 件、作成 1 件、情報 1 件、失敗 1 件、中断 1 件、未処理 1 件\n"),
              std::string::npos)
        << err.str();
}

TEST(BatchFileName, NamesTellTheDataApartAndAreSafe) {
    const struct {
        int rec;
        const char* code;
        const char* name;
        int year;
        const char* expected;
    } cases[] = {
        {1, "A001", "連動商事", 12, "0001_A001_12.xml"},
        {7, "", "連動商事株式会社", 3, "0007_連動商事株式会社_3.xml"},
        {12, "", "a/b\\c:d*e?f\"g<h>i|j k", 1, "0012_a_b_c_d_e_f_g_h_i_j_k_1.xml"},
        {3, "..", "", 5, "0003__._5.xml"},
        {4, "", "", 5, "0004_data_5.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::BatchFileName(c.rec, c.code, c.name, c.year), c.expected) << c.name;
}

TEST(DemoCommand, PrintsOnlyExportLinesAndRefusesAFolderInUse) {
    test::TempDir tmp;
    std::ostringstream out, err;
    ASSERT_EQ(demo::RunDemoCommand({"init", tmp.File("d")}, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line, password;
    int count = 0;
    for (; std::getline(lines, line); ++count) {
        EXPECT_EQ(line.rfind("export RENDO_", 0), 0u) << line;
        if (line.rfind("export RENDO_PASSWORD=", 0) == 0)
            password = line.substr(std::string("export RENDO_PASSWORD='").size());
    }
    EXPECT_EQ(count, 9);
    ASSERT_GT(password.size(), 10u);
    password.pop_back();  // closing quote
    EXPECT_EQ(err.str().find(password), std::string::npos);
    EXPECT_TRUE(fs::exists(tmp.File("d/program/AppInfo.ini")));

    std::ostringstream out2, err2;
    EXPECT_EQ(demo::RunDemoCommand({"init", tmp.File("d")}, out2, err2), 2);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("not empty"), std::string::npos);
    EXPECT_EQ(demo::RunDemoCommand({"init"}, out2, err2), 2);
}

}  // namespace
}  // namespace rendo
