/*
 * Builds a demo environment for the accounting programs below one folder: company databases, a
 * system database, settings and registry files, and shell variables that point at them.
 * BuildDemoEnvironment drives it in a fixed order. It checks that the folders are empty, lays out
 * the paths, copies a reference company database once per data and fills it through Writer, then
 * writes AppInfo.ini, the registry file and the local settings. After that it builds the system
 * database, adds selection-dialog cases, data places and a data password, and in server mode hands
 * every file to the firebird user. Each statement goes through a Writer and commits on its own, so
 * a failure leaves the earlier rows in place. RunDemoCommand parses the command line and prints
 * the variables as export lines.
 */
#include "demo_builder.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>

#include "acc/list/data_info_file.h"
#include "acc/records/data_password.h"
#include "acc/records/data_version.h"
#include "acc/records/operator_settings.h"
#include "acc/store/transaction_guard.h"
#include "db/database.h"
#include "db/reference_schema.h"
#include "env/local_settings.h"
#include "env/tool_settings.h"
#include "platform/currency.h"
#include "platform/date_time.h"
#include "platform/ini_file.h"
#include "server/file_roots.h"

namespace rendo::demo {
namespace {

namespace fs = std::filesystem;

// The database user for every connection this file opens and for every database it creates from
// the schema.
constexpr const char* kDbUser = "ORVANE";
constexpr const char* kSystemFile = "ovaccdef.fdb";
constexpr const char* kCompanyFile = "ovacc.fdb";
// Used twice: as a value in AppInfo.ini, and as the prefix of the key written to the registry
// file, which appends "\\Zaimu13".
constexpr const char* kRegKey = "SOFTWARE\\Orvane\\Accounting";
constexpr const char* kProductTitle = "Orvane会計";
constexpr const char* kInstalledVersion = "13.0.0";

// The fiscal year written into every company and list row as dates; BuildCompany also writes it as
// text to the information file, so those strings must be changed with these values.
constexpr Date kKishu = MakeDate(2024, 4, 1);
constexpr Date kKimatu = MakeDate(2025, 3, 31);
constexpr int kNendo = 12;
constexpr const char* kServerPasswordFile = "/etc/rendo/server-password";

// Combines the group and the operator's own code: with kDemoGroup 10000 and operator 10 it gives
// 10000 * 10000 + 10 = 100000010, inside int32. The OPERATOR table keeps the two apart in GROUPID
// and OPCODE, while OPDEFSISETU, OPLICENSE, SYSDEF and SYSREG get the combined code.
std::int32_t OperatorCode(int code) { return kDemoGroup * 10000 + code; }

// Letters and digits only, so that the value needs no quoting anywhere.
// 16 characters: the most the logon dialog's password field takes.
std::string RandomPassword() {
    // 56 characters, leaving out I, O, l, o, 0 and 1; sizeof counts the terminating NUL too, so
    // the last valid index is sizeof - 2 = 55.
    static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    // A fresh random_device per call; each of the 16 characters is drawn from it.
    std::random_device rd;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string s;
    for (int i = 0; i < 16; ++i) s += kChars[pick(rd)];
    return s;
}

// The caller owns the returned connection and closes it, or lets it go out of scope. Every
// database here is opened as kDbUser with the SJIS_0208 character set.
std::unique_ptr<db::Database> Connect(const std::string& path) {
    auto db = std::make_unique<db::Database>();
    db->DatabaseName = path;
    db->Params.Add(std::string("user_name=") + kDbUser);
    db->Params.Add("password=");
    db->Params.Add("lc_ctype=SJIS_0208");
    db->Open();
    return db;
}

// One statement with its parameters, in a transaction of its own.
class Writer {
public:
    // Transaction parameters: read committed with record versions, and nowait, so a lock conflict
    // fails at once instead of waiting for the other transaction.
    explicit Writer(db::Database& db) : db_(db), tr_(db) {
        tr_.Params.Add("read_committed");
        tr_.Params.Add("rec_version");
        tr_.Params.Add("nowait");
    }
    // Replaces any earlier query on this Writer. The returned reference stays valid only until the
    // next Prepare or Run, so bind all parameters before calling Run.
    db::Query& Prepare(const std::string& sql) {
        q_.emplace(db_, tr_);
        q_->SQL.Add(sql);
        return *q_;
    }
    // Commit is reached only after ExecSQL and Close return. Reset then empties the query, so
    // every Run needs its own Prepare first.
    void Run() {
        TransactionGuard guard(tr_);
        q_->ExecSQL();
        q_->Close();
        guard.Commit();
        q_.reset();
    }

private:
    db::Database& db_;
    db::Transaction tr_;
    std::optional<db::Query> q_;
};

// One asset of a demo ledger. Rates are in thousandths; amounts in yen; 0 leaves a column NULL.
struct Asset {
    // The numbers match the GSHOUHOU values the asset tables use: 1 to 6.
    int method;
    const char* kanri;
    const char* kcode;
    const char* name;
    // nullopt stores a NULL acquisition date, as the lump-sum asset F-001 does.
    std::optional<Date> acquired;
    int life;
    std::int64_t cost;          // SYUTOKIN
    std::int64_t base;          // KISOKIN
    int rateThousandths;        // SYOURITU
    std::int64_t dep;           // SYOUKINKEI
    std::int64_t endValue;      // MATUMISYOUKIN
    // The trailing fields default to zero, so most rows in the tables below list only the first
    // eleven values; zero reaches the database as NULL.
    std::int64_t ordinary = 0;  // FUTUSYOUKIN
    std::int64_t residual = 0;  // ZANKAHOSYOUGAKU
    int flag250 = 0;
    int flag200 = 0;
    std::int64_t adjustedCost = 0;  // SYUTOKUKAGAKUCHOSEI
};

// Zero means "no value" for every amount column, so an amount of exactly 0 yen cannot be stored as
// 0; it becomes NULL.
void SetYen(db::Query& q, const char* name, std::int64_t yen) {
    if (yen == 0) {
        q.ParamByName(name).SetNull();
    } else {
        q.ParamByName(name).SetCurrency(Currency::FromYen(yen));
    }
}

// The caller numbers the records; the columns bound to STR and END are fixed at 1 and 12 for every
// asset.
void InsertAsset(Writer& w, int rec, const Asset& a) {
    auto& q = w.Prepare(
        "INSERT INTO KS_SISAN (REC,KANRI,KCODE,MEISYOU,GSHOUHOU,SYUTODATE,SYOUKIKANSTR,SYOUKIKANEND,TAIYOUYY,"
        "SYUTOKIN,MATUMISYOUKIN,SYOUKINKEI,KISOKIN,SYOURITU,FUTUSYOUKIN,ZANKAHOSYOUGAKU,TEIRITU250,TEIRITU200,"
        "SYUTOKUKAGAKUCHOSEI) VALUES (:REC,:KANRI,:KCODE,:MEISYOU,:GSHOUHOU,:SYUTODATE,:STR,:END,:LIFE,:COST,"
        ":ENDVALUE,:DEP,:BASE,:RATE,:ORDINARY,:RESIDUAL,:F250,:F200,:ADJ)");
    q.ParamByName("REC").SetInteger(rec);
    q.ParamByName("KANRI").SetString(a.kanri);
    q.ParamByName("KCODE").SetString(a.kcode);
    q.ParamByName("MEISYOU").SetString(a.name);
    q.ParamByName("GSHOUHOU").SetInteger(a.method);
    // An asset without an acquisition date gets a NULL SYUTODATE instead of some placeholder date.
    if (a.acquired) {
        q.ParamByName("SYUTODATE").SetDate(*a.acquired);
    } else {
        q.ParamByName("SYUTODATE").SetNull();
    }
    q.ParamByName("STR").SetInteger(1);
    q.ParamByName("END").SetInteger(12);
    q.ParamByName("LIFE").SetInteger(a.life);
    SetYen(q, "COST", a.cost);
    SetYen(q, "ENDVALUE", a.endValue);
    SetYen(q, "DEP", a.dep);
    SetYen(q, "BASE", a.base);
    // Rate 0 gives NULL, as with the yen columns.
    if (a.rateThousandths == 0) {
        q.ParamByName("RATE").SetNull();
    } else {
        // The raw currency value is ten times the thousandths: rate 67 becomes raw 670, and 400
        // becomes raw 4000.
        q.ParamByName("RATE").SetCurrency(Currency::FromRaw(std::int64_t{a.rateThousandths} * 10));
    }
    SetYen(q, "ORDINARY", a.ordinary);
    SetYen(q, "RESIDUAL", a.residual);
    q.ParamByName("F250").SetInteger(a.flag250);
    q.ParamByName("F200").SetInteger(a.flag200);
    SetYen(q, "ADJ", a.adjustedCost);
    w.Run();
}

// Every depreciation method, the declining-balance one with both rate tables.
const std::vector<Asset>& TradingAssets() {
    // The depreciation of a declining-balance row is its base times the rate: B-002 has 432000 ×
    // 400 / 1000 = 172800, which leaves 432000 − 172800 = 259200. B-003 sets flag250, while B-004
    // sets flag200 and an adjusted cost equal to its base.
    static const std::vector<Asset> assets = {
        {1, "A-001", "110", "事務所内装工事", MakeDate(2018, 7, 1), 15, 3000000, 3000000, 67, 201000, 1592000},
        {1, "A-002", "140", "応接セット", MakeDate(2021, 10, 15), 8, 480000, 480000, 125, 60000, 285000},
        {2, "B-001", "120", "旋盤（旧定率）", MakeDate(2011, 6, 1), 8, 2400000, 305000, 313, 95465, 209535},
        {2, "B-002", "130", "営業車", MakeDate(2020, 10, 1), 5, 2000000, 432000, 400, 172800, 259200},
        {2, "B-003", "120", "印刷機（経過措置）", MakeDate(2012, 6, 1), 10, 1500000, 420000, 250, 105000, 315000, 0, 0,
         1, 0, 0},
        {2, "B-004", "140", "サーバー機器", MakeDate(2017, 4, 1), 5, 900000, 58320, 500, 29160, 29160, 0, 0, 0, 1,
         58320},
        {6, "C-001", "150", "複合機リース", MakeDate(2022, 4, 1), 5, 1200000, 1200000, 0, 240000, 600000, 240000, 0},
        {3, "D-001", "160", "会計ソフトウェア", MakeDate(2023, 5, 1), 3, 300000, 300000, 0, 100000, 133334},
        {5, "E-001", "140", "ノートパソコン", MakeDate(2024, 9, 15), 4, 250000, 250000, 0, 250000, 0},
        {4, "F-001", "170", "事務用什器一括", std::nullopt, 3, 180000, 180000, 0, 60000, 60000},
    };
    // Built once on first call; the returned reference lives to the end of the program, so
    // CompanySeed may point at it.
    return assets;
}

const std::vector<Asset>& MedicalAssets() {
    // M-002: 1926000 × 333 / 1000 = 641358, which leaves 1926000 − 641358 = 1284642.
    static const std::vector<Asset> assets = {
        {1, "M-001", "110", "診療所内装", MakeDate(2019, 4, 1), 15, 5000000, 5000000, 67, 335000, 3325000},
        {2, "M-002", "140", "超音波診断装置", MakeDate(2022, 8, 1), 6, 3600000, 1926000, 333, 641358, 1284642},
    };
    return assets;
}

// BuildCompany reads assets through the pointer, so it must not be null there; callers point it at
// an empty vector for a company without assets.
struct CompanySeed {
    DemoData data;
    const char* kana;
    int codeType;
    const std::vector<Asset>* assets;
};

// The edition name the package writes beside the version (VERSION2): the demo installs product 13.
std::string DemoEditionName(int major, int minor1) {
    // The edition list is rebuilt on every call.
    TSeihinVersionList editions;
    editions.Build(false, 13);
    return editions.EditionName(major, minor1);
}

// The company folder must not hold the database file yet: copy_file with default options throws
// when the target exists. ACCDEF1's row REC=1, which the reference database must already have, is
// then filled in with the company's name, codes and fiscal year.
void BuildCompany(const CompanySeed& seed, const std::string& reference) {
    fs::create_directories(seed.data.Folder);
    const std::string path = (fs::path(seed.data.Folder) / kCompanyFile).string();
    fs::copy_file(reference, path);
    auto db = Connect(path);
    Writer w(*db);
    // KAISI takes the same :KISHU parameter as the start of the year. SIME and KAISINO are fixed
    // values, the same for every company.
    auto& q = w.Prepare(
        "UPDATE ACCDEF1 SET "
        "ENTTEXT=:ENTTEXT,SCODE1=:SCODE1,SHOUGOU=:SHOUGOU,SKANA=:SKANA,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,"
        "NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,KAISI=:KISHU,SIME=99,KAISINO=4 WHERE REC=1");
    q.ParamByName("ENTTEXT").SetString(seed.data.Name);
    q.ParamByName("SCODE1").SetString(seed.data.Code);
    q.ParamByName("SHOUGOU").SetString(seed.data.Name);
    q.ParamByName("SKANA").SetString(seed.kana);
    q.ParamByName("DATATYPE").SetInteger(seed.data.DataType);
    q.ParamByName("CODETYPE").SetInteger(seed.codeType);
    q.ParamByName("NENDO").SetInteger(kNendo);
    q.ParamByName("KISHU").SetDate(kKishu);
    q.ParamByName("KIMATU").SetDate(kKimatu);
    w.Run();

    // The demo operator may process every demo data.
    w.Prepare("INSERT INTO OPDEFSISETU (OPCODE,SCODE) VALUES (:OPCODE,' ')")
        .ParamByName("OPCODE")
        .SetInteger(OperatorCode(kDemoOperator));
    w.Run();
    w.Prepare("INSERT INTO OPLICENSE (OPCODE) VALUES (:OPCODE)")
        .ParamByName("OPCODE")
        .SetInteger(OperatorCode(kDemoOperator));
    w.Run();

    // The account codes match the kcode values of the asset tables, so every asset finds its
    // account.
    static const std::array<std::pair<const char*, const char*>, 7> kAccounts = {{
        {"110", "建物附属設備"},
        {"120", "機械装置"},
        {"130", "車両運搬具"},
        {"140", "工具器具備品"},
        {"150", "リース資産"},
        {"160", "ソフトウェア"},
        {"170", "一括償却資産"},
    }};
    for (const auto& [code, name] : kAccounts) {
        auto& k = w.Prepare("INSERT INTO KAMOKUMST (KCODE,KNAME) VALUES (:KCODE,:KNAME)");
        k.ParamByName("KCODE").SetString(code);
        k.ParamByName("KNAME").SetString(name);
        w.Run();
    }
    // Records are numbered from 1 in table order.
    int rec = 0;
    for (const auto& a : *seed.assets) InsertAsset(w, ++rec, a);
    // Closed before the information file is written, so the file is written with no connection
    // open on the database.
    db->Close();

    // The folder's information file, as the package leaves a free data.
    TDataInfomationRec info;
    info.State = DataState::Free;
    info.DataName = seed.data.Name;
    info.DataCode = seed.data.Code;
    info.CompanyName = seed.data.Name;
    info.CompanyKana = seed.kana;
    info.DataKind = seed.data.DataType;
    info.CodeType = seed.codeType;
    info.Nendo = kNendo;
    // Must agree with kKishu and kKimatu, which are written as dates above.
    info.Kishu = "2024/04/01";
    info.Kimatu = "2025/03/31";
    info.VerMajor = 13;
    // The minor version is whatever the record's VerMinor1 holds, since only VerMajor is set here.
    info.EditionName = DemoEditionName(info.VerMajor, info.VerMinor1);
    // An empty second argument is passed for every information file in this program.
    if (!WriteDataInfoFile(DataInfoFilePath(seed.data.Folder, kCompanyFile), "", info)) {
        throw std::runtime_error("cannot write the information file of " + seed.data.Folder);
    }
}

void BuildSystem(const DemoEnvironment& env, bool server, const std::string& reference) {
    // Without a reference database (the default run), or in server mode, the system database is
    // created from the schema. Otherwise the reference file is copied, which throws if the target
    // already exists.
    const std::string path = (fs::path(env.SysDir) / kSystemFile).string();
    // A server's system database declares the file procedures, which the reference one lacks.
    if (reference.empty() || server)
        db::CreateSystemDatabase(path, kDbUser, "", true, server);
    else
        fs::copy_file(reference, path);
    auto db = Connect(path);
    Writer w(*db);
    struct Operator {
        int code;
        const char* name;
        int level;
        std::string password;
        int jimusho;
    };
    // Only the demo operator's password is ever told; the others are random and kept nowhere.
    const Operator operators[] = {
        {kDemoOperator, "デモ 太郎", 5, env.Password, 1},
        {11, "管理者", 9, RandomPassword(), 1},
        {20, "入力 花子", 1, RandomPassword(), 0},
    };
    for (const auto& op : operators) {
        auto& q = w.Prepare(
            "INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,JIMUSHO) "
            "VALUES (:GROUPID,:OPCODE,:OPNAME,:JOBLEVEL,:PASWORD,:JIMUSHO)");
        q.ParamByName("GROUPID").SetInteger(kDemoGroup);
        q.ParamByName("OPCODE").SetInteger(op.code);
        q.ParamByName("OPNAME").SetString(op.name);
        q.ParamByName("JOBLEVEL").SetInteger(op.level);
        q.ParamByName("PASWORD").SetString(op.password);
        q.ParamByName("JIMUSHO").SetInteger(op.jimusho);
        w.Run();
    }

    // The demo operator last worked on the data with every depreciation method.
    auto& s = w.Prepare("INSERT INTO SYSDEF (OPCODE,DataDir) VALUES (:OPCODE,:DATADIR)");
    s.ParamByName("OPCODE").SetInteger(OperatorCode(kDemoOperator));
    // env.Data must already be filled, which is why BuildDemoEnvironment builds the company data
    // first: front() is the trading company with the full asset table.
    s.ParamByName("DATADIR").SetString(env.Data.front().Folder);
    w.Run();
    // ... and reads dates as era dates.
    auto& era = w.Prepare("INSERT INTO SYSREG (OPCODE,SCODE,STYPE,STEXT) VALUES (:OPCODE,:SCODE,'整数','1')");
    era.ParamByName("OPCODE").SetInteger(OperatorCode(kDemoOperator));
    era.ParamByName("SCODE").SetString(kShowWarekiKey);
    w.Run();

    auto& office = w.Prepare("INSERT INTO SYSTEMINI (REC,SSTR) VALUES (10,:SSTR)");
    // Key=value lines separated by CRLF, stored as one blob text in row 10.
    office.ParamByName("SSTR").SetBlobText("NAME=デモ会計事務所\r\nJYUSHO=東京都千代田区\r\nTEL=03-0000-0000");
    w.Run();

    // CODETYPE 1 and version 13.0.0 are fixed in the SQL. VER_TEXT is left empty here and filled
    // in later by AddSelectionCases for rows up to 3.
    for (const auto& d : env.Data) {
        auto& q = w.Prepare(
            "INSERT INTO DATALIST (GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,"
            "DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS) VALUES (:GROUPID,:REC,"
            ":DATACODE,:ENTTEXT,:SHOUGOU,:NENDO,:KISHU,:KIMATU,0,:PASNAME,:DATATYPE,1,13,0,0,'',0,0)");
        q.ParamByName("GROUPID").SetInteger(kDemoGroup);
        q.ParamByName("REC").SetInteger(d.Rec);
        q.ParamByName("DATACODE").SetString(d.Code);
        q.ParamByName("ENTTEXT").SetString(d.Name);
        q.ParamByName("SHOUGOU").SetString(d.Name);
        q.ParamByName("NENDO").SetInteger(kNendo);
        q.ParamByName("KISHU").SetDate(kKishu);
        q.ParamByName("KIMATU").SetDate(kKimatu);
        q.ParamByName("PASNAME").SetString(d.Folder);
        q.ParamByName("DATATYPE").SetInteger(d.DataType);
        w.Run();
    }
    db->Close();
}

void WriteAppInfo(const DemoEnvironment& env) {
    // Values are written first and saved by UpdateFile; without that call nothing reaches the
    // file.
    IniFile ini((fs::path(env.ProgramDir) / "AppInfo.ini").string());
    ini.WriteString("Application", "OEM", "Orvane");
    ini.WriteString("Application", "Since", "2013");
    ini.WriteString("Application", "RegKey", kRegKey);
    ini.WriteString("Company", "Name", "Orvane");
    ini.WriteString("Zaimu", "AppName", kAppName);
    ini.WriteString("Zaimu", "AppTitle", kProductTitle);
    ini.WriteString("Zaimu", "RegKey", "Zaimu");
    ini.WriteString("Zaimu", "HomeDir", kHomeDir);
    ini.WriteString("Zaimu", "DataDefFile", kSystemFile);
    ini.WriteString("Zaimu", "DataFile", kCompanyFile);
    ini.WriteString("Zaimu", "DataBackupFile", "ovacc.fbk");
    // A file-name pattern with a %d placeholder, stored as text for the programs that read it.
    ini.WriteString("Zaimu", "DataInitFile", "ovinit%d.fdb");
    ini.WriteString("Zaimu", "DataIniFile", "ovacc.ini");
    ini.WriteString("Zaimu", "DataListCnt", "120");
    // The system folder as the server sees it, which the data server settings dialog shows.
    if (!env.ServerFolder.empty()) ini.WriteString("Zaimu", "ServerDir", env.SysDir);
    ini.UpdateFile();

    IniFile tool((fs::path(env.ProgramDir) / kToolSettingsFile).string());
    // Private because it holds the database password read from this process's own tool settings.
    tool.SetPrivate();
    tool.WriteString("DATABASE", "PASSWORD", ReadToolSettings().DefaultDbPassword);
    tool.UpdateFile();
}

void WriteRegistry(const DemoEnvironment& env) {
    // The registry is an ini file below the root whose sections are registry key paths.
    IniFile ini(env.Registry);
    const std::string key = std::string(kRegKey) + "\\Zaimu13";
    ini.WriteString(key, "Product", std::string(kProductTitle) + " 13");
    ini.WriteString(key, "Version", kInstalledVersion);
    ini.WriteString(key, "RootDir", env.Root);
    ini.UpdateFile();
}

void WriteSettings(const DemoEnvironment& env, const DemoServer* server) {
    TSystemDef sys;
    // In server mode the stand-alone default gets an empty SysDir, and the client settings saved
    // next carry the real one. CreateDefaultFile must run first, since SaveSettings and
    // StoreConnectKind write into the file it creates.
    sys.SysDir = server ? std::string() : env.SysDir;
    sys.DbUser = kDbUser;
    sys.DbPassword = ReadToolSettings().DefaultDbPassword;
    const LocalSettingsFile settings((fs::path(env.DataDir) / (std::string(kAppName) + ".ini")).string());
    settings.CreateDefaultFile(sys, RunMode::StandAlone);
    if (server) {
        TSystemDef client;
        client.ServerName = server->Host;
        client.SysDir = env.SysDir;
        client.DbUser = server->User;
        client.DbPassword = server->Password;
        settings.SaveSettings(client, RunMode::Client);
        // Connection kind 1 is stored only in server mode; the stand-alone file keeps what
        // CreateDefaultFile wrote.
        settings.StoreConnectKind(1);
    }

    // The linkage settings remember an intermediate file, so that an export needs no --output.
    IniFile linkage((fs::path(env.DataDir) / "ini" / "Syousei.ini").string());
    linkage.WriteString("RENKETUNOUZEI_G", "EXPORTFILE", env.ExportFile);
    linkage.UpdateFile();
}

// A missing path or an empty directory passes; an existing file, or a directory with anything in
// it, throws.
void RequireEmptyFolder(const std::string& dir) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        throw std::runtime_error("the folder exists and is not empty: " + dir);
    }
}

// The server opens the databases as its own user: the folder and everything in it become its,
// or, for a caller who may not give files away, its group's (a root made by
// scripts/firebird-server.sh passes its group on to new files).
void HandOverToServer(const std::string& folder) {
    // Throws before touching any file when the user does not exist.
    const passwd* pw = getpwnam("firebird");
    if (pw == nullptr) throw std::runtime_error("there is no user firebird: is the Firebird server installed?");
    // Only root may chown; any other caller just sets the modes and relies on the group the folder
    // already passes on.
    const bool root = geteuid() == 0;
    auto handOver = [&](const fs::path& p, bool dir) {
        if (root && ::chown(p.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot give " + p.string() + " to the user firebird");
        // Replace clears all other bits: folders become rwx for owner and group (0770), files rw
        // for owner and group (0660), nothing for others.
        fs::permissions(p, dir ? fs::perms::owner_all | fs::perms::group_all
                               : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::group_write,
                        fs::perm_options::replace);
    };
    handOver(folder, true);
    // The folder itself is handled first, then every entry below it at any depth.
    for (const auto& e : fs::recursive_directory_iterator(folder)) handOver(e.path(), e.is_directory());
}

// The selection dialog's cases beside the three exportable data. Kept apart from the data the
// demo exports: none of these rows is offered by --all.
void AddSelectionCases(DemoEnvironment& env, const std::string& companies, const std::string& reference) {
    // Empty assets for the in-use company; static, so the pointer in the seed stays valid.
    static const std::vector<Asset> kNone;
    const std::string busy = companies + "/0004";
    // The company is built like an exported one, so that only its state file marks it as busy.
    BuildCompany({{4, "U001", "使用中商事株式会社", busy, 1, false}, "シヨウチユウショウジ", 1, &kNone}, reference);
    // Left in use by operator 20, as a run that ended without releasing it leaves it.
    if (!WriteDataStateFile(DataInfoFilePath(busy, kCompanyFile), DataState::InUse, OperatorCode(20), "入力 花子",
                            false)) {
        throw std::runtime_error("cannot write the information file of " + busy);
    }
    const std::string damaged = companies + "/0005";
    fs::create_directories(damaged);
    // A text file in place of the database, so that opening it fails.
    std::ofstream(fs::path(damaged) / kCompanyFile, std::ios::binary) << "this is not a database";
    TDataInfomationRec broken;
    broken.State = DataState::Damaged;
    broken.DataName = "破損データ株式会社";
    broken.CompanyName = broken.DataName;
    broken.VerMajor = 13;  // what the data was before it broke, as its list row says
    broken.EditionName = DemoEditionName(broken.VerMajor, broken.VerMinor1);
    // The result is not checked here, unlike the busy case above.
    WriteDataInfoFile(DataInfoFilePath(damaged, kCompanyFile), "", broken);

    struct Row {
        DemoData data;
        int codeType;
        int major;
        const char* verText;
        int updateLock;
        int damaged;
    };
    // Only the folders of rows 4 and 5 exist; those of rows 6 to 8 are never created. Row 8 says
    // version 12 and sets the update lock.
    const Row rows[] = {
        {{4, "U001", "使用中商事株式会社", busy, 1, false}, 1, 13, "21版", 0, 0},
        {{5, "X001", "破損データ株式会社", damaged, 1, false}, 1, 13, "21版", 0, 1},
        {{6, "K001", "個人 山田 太郎", companies + "/0006", 2, false}, 1, 13, "21版", 0, 0},
        {{7, "G001", "移転済商事株式会社", companies + "/0007", 1, false}, 1, 13, "21版", 0, 0},
        {{8, "O001", "旧版工業株式会社", companies + "/0008", 1, false}, 1, 12, "20版", 1, 0},
    };
    // Needs the system database that BuildSystem made, so this runs after it.
    auto db = Connect((fs::path(env.SysDir) / kSystemFile).string());
    Writer w(*db);
    for (const auto& r : rows) {
        auto& q = w.Prepare(
            "INSERT INTO DATALIST (GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,"
            "DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATA_STATUS) VALUES "
            "(:GROUPID,:REC,:DATACODE,:ENTTEXT,:SHOUGOU,:NENDO,:KISHU,:KIMATU,0,:PASNAME,:DATATYPE,:CODETYPE,:MAJOR,0,0,"
            ":VERTEXT,:UPDATELOCK,0,:DAMAGED)");
        q.ParamByName("GROUPID").SetInteger(kDemoGroup);
        q.ParamByName("REC").SetInteger(r.data.Rec);
        q.ParamByName("DATACODE").SetString(r.data.Code);
        q.ParamByName("ENTTEXT").SetString(r.data.Name);
        q.ParamByName("SHOUGOU").SetString(r.data.Name);
        q.ParamByName("NENDO").SetInteger(kNendo);
        q.ParamByName("KISHU").SetDate(kKishu);
        q.ParamByName("KIMATU").SetDate(kKimatu);
        q.ParamByName("PASNAME").SetString(r.data.Folder);
        q.ParamByName("DATATYPE").SetInteger(r.data.DataType);
        q.ParamByName("CODETYPE").SetInteger(r.codeType);
        q.ParamByName("MAJOR").SetInteger(r.major);
        q.ParamByName("VERTEXT").SetString(r.verText);
        q.ParamByName("UPDATELOCK").SetInteger(r.updateLock);
        q.ParamByName("DAMAGED").SetInteger(r.damaged);
        w.Run();
        // These rows go to SelectionRows and never to env.Data, which lists the exported data.
        env.SelectionRows.push_back(r.data);
    }
    // A free slot of the list, as the package keeps them.
    auto& blank = w.Prepare("INSERT INTO DATALIST (GROUPID,REC,ENTTEXT,PASNAME) VALUES (:GROUPID,9,'',:PASNAME)");
    blank.ParamByName("GROUPID").SetInteger(kDemoGroup);
    blank.ParamByName("PASNAME").SetString(companies + "/0009");
    w.Run();
    // Fills the version text of the three rows BuildSystem inserted with an empty VER_TEXT.
    w.Prepare("UPDATE DATALIST SET VER_TEXT='21版' WHERE REC<=3");
    w.Run();
}

// Two data places: the standard one (SysDir with DATALIST) and a second folder whose list holds
// one data. Only client mode shows places.
void AddDataPlaces(DemoEnvironment& env, const std::string& base, const std::string& reference) {
    // Static for the same reason as in AddSelectionCases: the seed points at it.
    static const std::vector<Asset> kNone;
    env.SecondPlaceDir = (fs::path(base) / "DATA2").string();
    const std::string folder = env.SecondPlaceDir + "/0001";
    BuildCompany({{1, "B001", "第二事務所商事株式会社", folder, 1, false}, "ダイニジムショショウジ", 1, &kNone}, reference);
    auto db = Connect((fs::path(env.SysDir) / kSystemFile).string());
    Writer w(*db);
    // 100 place rows, REC 0 to 99, ORDERKBN one higher. Record 0 is the system folder and record 1
    // the second place; every other row gets SysDir with the two-digit number appended, so REC 5
    // gives SysDir + "05".
    for (int rec = 0; rec < 100; ++rec) {
        auto& q = w.Prepare("INSERT INTO DATAPLACEMAN (REC,ORDERKBN,NAME,PATH) VALUES (:REC,:ORDERKBN,:NAME,:PATH)");
        char number[8];
        // %.2d pads to at least two digits; 8 bytes hold any value up to 99 with its NUL.
        std::snprintf(number, sizeof number, "%.2d", rec);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("ORDERKBN").SetInteger(rec + 1);
        q.ParamByName("NAME").SetString(rec == 0 ? "標準の場所" : rec == 1 ? "第二事務所" : "");
        q.ParamByName("PATH").SetString(rec == 0 ? env.SysDir : rec == 1 ? env.SecondPlaceDir : env.SysDir + number);
        w.Run();
    }
    // DATAPLACEREC 1 ties this row to the place with REC 1 inserted above; the data code B001
    // matches the company built in the second place.
    auto& q = w.Prepare(
        "INSERT INTO DATALIST_EX (GROUPID,DATAPLACEREC,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,"
        "DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS) VALUES (:GROUPID,1,1,'B001',"
        ":ENTTEXT,:ENTTEXT,:NENDO,:KISHU,:KIMATU,0,:PASNAME,1,1,13,0,0,'21版',0,0)");
    q.ParamByName("GROUPID").SetInteger(kDemoGroup);
    q.ParamByName("ENTTEXT").SetString("第二事務所商事株式会社");
    q.ParamByName("NENDO").SetInteger(kNendo);
    q.ParamByName("KISHU").SetDate(kKishu);
    q.ParamByName("KIMATU").SetDate(kKimatu);
    q.ParamByName("PASNAME").SetString(folder);
    w.Run();
}

// The data password of DATA/0003, scrambled with a key that only the program folder's settings hold.
void SetDemoDataPassword(DemoEnvironment& env) {
    // Two random passwords give a 32-character key that is stored only in the program folder's
    // tool settings.
    const std::string key = RandomPassword() + RandomPassword();
    IniFile tool((fs::path(env.ProgramDir) / kToolSettingsFile).string());
    tool.SetPrivate();
    tool.WriteString("DATA", "PASSWORD_KEY", key);
    tool.UpdateFile();
    env.DataPassword = kDemoDataPassword;
    // Index 2 is the third seed, DATA/0003; at() throws if env.Data has fewer entries.
    auto db = Connect((fs::path(env.Data.at(2).Folder) / kCompanyFile).string());
    Writer w(*db);
    auto& q = w.Prepare("INSERT INTO ACCREG (AGROUP,ACODE,ATYPE,ATEXT) VALUES ('基本設定','データパスワードV2','文字',:ATEXT)");
    q.ParamByName("ATEXT").SetString(ScrambleText(env.DataPassword, key));
    w.Run();
}

}  // namespace

DemoServer DefaultDemoServer(const std::string& dir) {
    DemoServer server;
    // Only the first data root is used; with none, nothing is built.
    const auto roots = server::ReadFileRoots(server::kFileRootsConfig);
    if (roots.empty()) {
        throw std::runtime_error(std::string("the Firebird server has no data root (") + server::kFileRootsConfig +
                                 "): run scripts/firebird-server.sh start");
    }
    const fs::path abs = fs::weakly_canonical(fs::absolute(dir));
    // The server folder takes the last component of the absolute, normalized dir: for dir "./demo"
    // it is the first root followed by "/demo".
    server.Folder = (fs::path(roots.front()) / abs.filename()).string();
    // A non-empty environment variable wins; otherwise the first line of the password file is
    // used. A missing file leaves the password empty, which the check below rejects.
    if (const char* pw = std::getenv("RENDO_SERVER_PASSWORD"); pw != nullptr && *pw != '\0') {
        server.Password = pw;
    } else {
        std::ifstream in(kServerPasswordFile);
        std::getline(in, server.Password);
    }
    if (server.Password.empty()) {
        throw std::runtime_error(std::string("the password of the server's user is unknown: set RENDO_SERVER_PASSWORD "
                                             "or let scripts/firebird-server.sh start write ") +
                                 kServerPasswordFile);
    }
    return server;
}

// Wraps the value in single quotes and turns each inner quote into '\'' : it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& value) {
    std::string out = "'";
    for (const char c : value) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

DemoEnvironment BuildDemoEnvironment(const std::string& dir, const std::string& password, const DemoServer* server,
                                     const ReferenceDatabases* references) {
    // Both folders are checked before anything is created, so a refusal leaves nothing behind.
    RequireEmptyFolder(dir);
    if (server) {
        // A server folder must start with '/': the server opens it under its own view of the file
        // system.
        if (server->Folder.empty() || server->Folder.front() != '/')
            throw std::runtime_error("the server folder must be an absolute path: " + server->Folder);
        RequireEmptyFolder(server->Folder);
    }
    DemoEnvironment env;
    // Normalized once here, so every path below and every exported variable is absolute.
    env.Root = fs::weakly_canonical(fs::absolute(dir)).string();
    const fs::path root(env.Root);
    env.ProgramDir = (root / "program").string();
    env.CommonAppData = (root / "common").string();
    env.DataDir = (root / "common" / kHomeDir).string();
    env.SysDir = (root / "common" / kHomeDir / "data").string();
    if (server) {
        env.ServerFolder = fs::weakly_canonical(server->Folder).string();
        // In server mode the system database moves below the server folder; DataDir stays local.
        env.SysDir = env.ServerFolder + "/SYS";
    }
    env.Registry = (root / "registry.ini").string();
    env.RuntimeDir = (root / "runtime").string();
    env.Documents = (root / "documents").string();
    env.ExportFile = (root / "documents" / "renketsu_genka.xml").string();
    // An empty password gets a random 16-character one, which reaches the caller only through
    // Variables.
    env.Password = password.empty() ? RandomPassword() : password;
    for (const auto& sub : {"program", "common", "runtime", "documents", "desktop", "user"}) {
        fs::create_directories(root / sub);
    }
    fs::create_directories(env.SysDir);
    fs::create_directories(fs::path(env.DataDir) / "ini");
    // Owner only: the runtime folder holds the locks, the data folders the company data.
    fs::permissions(env.RuntimeDir, fs::perms::owner_all, fs::perm_options::replace);

    // In server mode the company data live below the server folder too, so the final hand-over
    // covers them.
    const std::string companies = server ? env.ServerFolder + "/DATA" : (root / "DATA").string();
    const CompanySeed seeds[] = {
        {{1, "A001", "連動商事株式会社", companies + "/0001", 1, true}, "レンドウショウジ", 1, &TradingAssets()},
        {{2, "M001", "医療法人社団 健康会", companies + "/0002", 3, true}, "ケンコウカイ", 1, &MedicalAssets()},
        {{3, "Z001", "空白工業株式会社", companies + "/0003", 1, false}, "クウハクコウギョウ", 1, nullptr},
    };
    static const std::vector<Asset> kNone;
    // Building a database from the schema takes far longer than copying one.
    const std::string company = references ? references->Company : (root / ".reference-company.fdb").string();
    if (!references) db::CreateCompanyDatabase(company, kDbUser, "", true);
    // Each seed is copied, so its null asset pointer can be replaced without touching the array.
    for (auto seed : seeds) {
        if (seed.assets == nullptr) seed.assets = &kNone;
        BuildCompany(seed, company);
        env.Data.push_back(seed.data);
    }
    WriteAppInfo(env);
    WriteRegistry(env);
    WriteSettings(env, server);
    // Built by this process's engine, then handed over: the server has never seen these files.
    BuildSystem(env, server != nullptr, references ? references->System : std::string());
    AddSelectionCases(env, companies, company);
    // In server mode the second place also goes below the server folder, so the hand-over covers
    // it.
    AddDataPlaces(env, server ? env.ServerFolder : env.Root, company);
    SetDemoDataPassword(env);
    // Removed only after AddSelectionCases and AddDataPlaces have copied from it.
    if (!references) fs::remove(company);
    // Runs last, so every file made above, the second place included, belongs to the server's
    // user.
    if (server) HandOverToServer(env.ServerFolder);

    env.Variables = {
        {"RENDO_PROGRAM_DIR", env.ProgramDir},
        {"RENDO_COMMON_APPDATA", env.CommonAppData},
        {"RENDO_USER_APPDATA", (root / "user").string()},
        {"RENDO_DOCUMENTS", env.Documents},
        {"RENDO_DESKTOP", (root / "desktop").string()},
        {"RENDO_REGISTRY", env.Registry},
        {"RENDO_RUNTIME_DIR", env.RuntimeDir},
        {"RENDO_PASSWORD", env.Password},
        // The demo's protected data opens without a window too.
        {"RENDO_DATA_PASSWORD", env.DataPassword},
    };
    return env;
}

int RunDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool client = false;
    std::string dir, serverFolder;
    // The first argument must be "init"; anything after it is parsed in the loop below.
    bool usage = args.empty() || args[0] != "init";
    // A second plain argument or an unknown option sets usage and ends the loop. "--server-folder"
    // with no value after it fails the first test and ends up as usage too.
    for (std::size_t i = 1; i < args.size() && !usage; ++i) {
        if (args[i] == "--server") {
            client = true;
        } else if (args[i] == "--server-folder" && i + 1 < args.size()) {
            serverFolder = args[++i];
        } else if (dir.empty() && !args[i].starts_with("--")) {
            dir = args[i];
        } else {
            usage = true;
        }
    }
    // --server-folder is accepted only together with --server.
    if (usage || dir.empty() || (!client && !serverFolder.empty())) {
        err << "使い方: rendo-demo init [--server] DIR [--server-folder PATH]\n";
        return 2;
    }
    try {
        std::optional<DemoServer> server;
        if (client) {
            // The defaults come first, so that a missing server password fails even when a folder
            // is given; the given folder then replaces the default one.
            server = DefaultDemoServer(dir);
            if (!serverFolder.empty()) server->Folder = serverFolder;
        }
        const DemoEnvironment env = BuildDemoEnvironment(dir, {}, server ? &*server : nullptr);
        // The export lines go to out so a shell can evaluate them; every human message goes to
        // err.
        for (const auto& [name, value] : env.Variables) out << "export " << name << "=" << ShellQuote(value) << "\n";
        err << "デモ環境を作成しました: " << env.Root << "\n";
        if (server) err << "サーバー " << server->Host << " 上のデータ: " << env.ServerFolder << "\n";
        for (const auto& d : env.Data) err << "  " << d.Folder << "  " << d.Name << "\n";
        err << "オペレータコード " << kDemoOperator << " で rendo-export --operator " << kDemoOperator
            << " を実行できます。\n";
        return 0;
    } catch (const std::exception& e) {
        err << "デモ環境を作成できませんでした: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace rendo::demo
