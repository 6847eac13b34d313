#include "export_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "acc/app_context.h"
#include "acc/company_info.h"
#include "acc/data_infomation.h"
#include "acc/data_list.h"
#include "acc/data_list_offer.h"
#include "acc/data_module.h"
#include "acc/data_opening.h"
#include "acc/data_verification.h"
#include "acc/era_loading.h"
#include "acc/logon.h"
#include "acc/operator_settings.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/local_settings.h"
#include "env/product_settings.h"
#include "export/data_export_error.h"
#include "export/depreciation_export.h"
#include "platform/console_user_interface.h"
#include "platform/file_paths.h"
#include "platform/known_folders.h"
#include "platform/named_mutex.h"

namespace rendo::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCoopMutex = "LANOMAR000";
constexpr const char* kCoopToolsMutex = "LANOMAR_TOOLS";
constexpr const char* kOwnMutex = "SYOUSEI_RENDO";

constexpr const char* kUsage =
    "使い方:\n"
    "  rendo-export --operator CODE [--client | --standalone] [--data FOLDER] [--output FILE]\n"
    "               [--password-file FILE]\n"
    "  rendo-export --operator CODE --all --output-dir DIR [--fiscal-year N] [--client | --standalone]\n"
    "               [--password-file FILE]\n"
    "パスワードは --password-file のファイルの1行目、なければ環境変数 RENDO_PASSWORD から読みます。\n";

constexpr const char* kDataConnectFailed = "データの接続に失敗しました。";
constexpr const char* kNoRights = "このデータを扱う権限がありません。";
constexpr const char* kNoAccountingData = "このフォルダには財務データがありません。\r";
constexpr const char* kFileMade = "中間ファイルが作成されました。\r";
constexpr const char* kFileFailed = "中間ファイルの作成に失敗しました。\r";
constexpr const char* kInterrupted = "処理が中断されました。\r中間ファイルは作成されていません。";

// The signal handler can reach nothing but a process-wide pointer.
volatile std::sig_atomic_t* g_stopFlag = nullptr;

extern "C" void OnStopSignal(int) {
    if (g_stopFlag != nullptr) *g_stopFlag = 1;
}

struct Arguments {
    std::string Operator;
    std::optional<int> RunMode;
    std::string Data;
    std::string Output;
    std::string PasswordFile;
    bool All = false;
    std::string OutputDir;
    int FiscalYear = 0;
};

bool ParseArguments(const std::vector<std::string>& args, Arguments& a, std::ostream& err) {
    auto fail = [&](const std::string& text) {
        err << text << "\n" << kUsage;
        return false;
    };
    bool client = false, standalone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // A password on the command line is visible to every user of the machine.
        if (name == "--password") {
            return fail(
                "パスワードはコマンドラインでは指定できません。--password-file または環境変数 RENDO_PASSWORD を"
                "使用して下さい。");
        }
        auto value = [&](std::string& target) {
            if (inlineValue) {
                target = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (name == "--operator") {
            ok = value(a.Operator);
        } else if (name == "--data") {
            ok = value(a.Data);
        } else if (name == "--output") {
            ok = value(a.Output);
        } else if (name == "--password-file") {
            ok = value(a.PasswordFile);
        } else if (name == "--output-dir") {
            ok = value(a.OutputDir);
        } else if (name == "--fiscal-year") {
            std::string text;
            ok = value(text);
            char* end = nullptr;
            const long n = ok ? std::strtol(text.c_str(), &end, 10) : 0;
            if (!ok || text.empty() || *end != '\0' || n <= 0 || n > 9999)
                return fail("--fiscal-year には正の整数を指定して下さい。");
            a.FiscalYear = static_cast<int>(n);
        } else if (name == "--all" && !inlineValue) {
            a.All = true;
        } else if (name == "--client" && !inlineValue) {
            client = true;
        } else if (name == "--standalone" && !inlineValue) {
            standalone = true;
        } else {
            return fail("不明な引数です: " + args[i]);
        }
        if (!ok) return fail(name + " に値がありません。");
    }
    if (a.Operator.empty()) return fail("--operator でオペレータコードを指定して下さい。");
    if (client && standalone) return fail("--client と --standalone は同時に指定できません。");
    if (client) a.RunMode = 1;
    if (standalone) a.RunMode = 0;
    if (a.All) {
        if (a.OutputDir.empty()) return fail("--all には --output-dir が必要です。");
        if (!a.Data.empty() || !a.Output.empty()) return fail("--all と --data、--output は同時に指定できません。");
    } else {
        if (!a.OutputDir.empty() || a.FiscalYear != 0)
            return fail("--output-dir と --fiscal-year は --all と共に指定して下さい。");
    }
    return true;
}

std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    return TrimTrailingPathDelimiters(fs::absolute(path).lexically_normal().string());
}

// A folder the program may write a file into: it exists and a file can be made in it.
bool FolderWritable(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    std::string probe = folder + "/.rendo-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

enum class Outcome { Made = 0, Information = 1, Failed = 2, Interrupted = 3 };

int ExitFor(Outcome o) {
    switch (o) {
        case Outcome::Made:
            return ExitStatus::Made;
        case Outcome::Information:
        case Outcome::Interrupted:
            return ExitStatus::Information;
        case Outcome::Failed:
            break;
    }
    return ExitStatus::Failed;
}

// One run: the context and everything that lives from start-up to shutdown.
class ExportRun {
public:
    ExportRun(const Arguments& args, std::ostream& out, std::ostream& err, const ExportRunOptions& options)
        : args_(args), out_(out), err_(err), options_(options), ui_(err), ctx_(ui_) {}

    ~ExportRun() { Shutdown(); }
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    int Run();

private:
    bool Stopped() const { return options_.Stop != nullptr && *options_.Stop != 0; }
    void Step(std::string_view name) const {
        if (options_.OnStep) options_.OnStep(name);
    }
    void Error(const std::string& text) { ui_.Message(MessageKind::Error, text); }
    void Info(const std::string& text) { ui_.Message(MessageKind::Information, text); }

    bool SingleInstance();
    bool StartUp();
    bool ReadPassword(std::string& password);
    bool Logon();
    Outcome ExportSingle();
    Outcome ExportAll();
    Outcome ExportData(const std::string& folder, const std::string& file);
    bool OpenData(const std::string& folder);
    bool CheckDataState(const std::string& folder);
    bool CheckAfterSelect();
    int SharedReceive();
    int SharedStore();
    int CloudShareStep(bool receive);
    void CopyDataToExporter(const std::string& folder);
    Outcome WriteFile(const std::string& file);
    void ReleaseCheckedOut();
    void ReleaseData();
    void Shutdown();

    const Arguments& args_;
    std::ostream& out_;
    std::ostream& err_;
    const ExportRunOptions& options_;
    ConsoleUserInterface ui_;
    AppContext ctx_;
    NamedMutex mutex_;
    std::unique_ptr<THojinZeiGenkaDataExport> exporter_;
    std::unique_ptr<TDM> dm_;
    bool loggedOn_ = false;
    bool dataConnected_ = false;
    bool shutDown_ = false;
};

bool ExportRun::SingleInstance() {
    const std::string runtime = RuntimeFolder();
    const std::pair<const char*, const char*> guards[] = {
        {kCoopMutex, "Palvrin財務が起動しています。同時に起動することは出来ません。"},
        {kCoopToolsMutex, "Palvrin財務ツールが起動しています。同時に起動することは出来ません。"},
        {kOwnMutex, "アプリケーションは既に起動しています。"},
    };
    for (const auto& [name, text] : guards) {
        if (NamedMutex::Exists(name, runtime)) {
            Info(text);
            return false;
        }
    }
    // Another copy may have taken it since the check.
    if (!mutex_.Create(kOwnMutex, runtime)) {
        Info("アプリケーションは既に起動しています。");
        return false;
    }
    return true;
}

bool ExportRun::StartUp() {
    switch (ReadAppInfo(ProgramFolder(), ctx_.AppInfo)) {
        case AppInfoResult::Read:
            break;
        case AppInfoResult::Missing:
            Error(
                "アプリケーションの設定ファイル(AppInfo.ini)"
                "が見つかりませんでした。\rアプリケーションを強制終了します。");
            return false;
        case AppInfoResult::NoOem:
            Error(
                "アプリケーションの設定ファイル(AppInfo.ini)"
                "の値を参照できませんでした。\rアプリケーションを強制終了します。");
            return false;
        default:
            Error(
                "アプリケーションの設定ファイル(AppInfo.ini)"
                "を参照できませんでした。\rアプリケーションを強制終了します。");
            return false;
    }
    ctx_.CoopEdition = IsCoopEdition(ctx_.AppInfo) ? 1 : 0;
    CopyAppInfo(ctx_.AppInfo, ctx_.CoopEdition != 0, ctx_.Prd);

    exporter_ = std::make_unique<THojinZeiGenkaDataExport>(MakeExportEnvironment(options_.ExePath, ctx_.AppInfo), 0,
                                                           std::string(), ctx_);
    if (exporter_->TargetName.empty()) {
        Error("起動情報の初期化に失敗しました。アプリケーションを強制終了します。");
        return false;
    }
    if (!CheckVersion(exporter_->ProgramVer, exporter_->RequiredVersion)) {
        Error("このアプリケーションはインストールされている「" + ctx_.AppInfo.AppTitle +
              "」のバージョンに対応していません。\rバージョン:" + exporter_->RequiredVersion +
              "以降をインストールしてください。\r\rアプリケーションを強制終了します。");
        return false;
    }

    try {
        InitEnvironment(ctx_);
        dm_ = std::make_unique<TDM>(ctx_);
    } catch (const std::exception&) {
        Error(ctx_.FailureText.empty() ? FormatText(kInitFailedText, "") : ctx_.FailureText);
        return false;
    }
    ctx_.DM = dm_.get();
    if (!ctx_.Prd.PrdDataDefFile.empty()) dm_->Settings.DataDefFile = ctx_.Prd.PrdDataDefFile;
    if (!ctx_.Prd.PrdDataFile.empty()) dm_->Settings.DataFile = ctx_.Prd.PrdDataFile;
    InstallDataOpeningHooks(*dm_, &TDataSentakuListCtl::UpdateDataListOnRelease);
    InstallVerifyDataHook(*dm_);
    ctx_.SysDef.AppCaption = "匠星連動コンポーネント";
    return true;
}

bool ExportRun::ReadPassword(std::string& password) {
    if (!args_.PasswordFile.empty()) {
        std::ifstream in(args_.PasswordFile, std::ios::binary);
        if (!in) {
            Error("パスワードファイルを読み込めませんでした。\r" + args_.PasswordFile);
            return false;
        }
        std::getline(in, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return true;
    }
    const char* env = std::getenv("RENDO_PASSWORD");
    password = env != nullptr ? env : "";
    return true;
}

bool ExportRun::Logon() {
    std::string password;
    if (!ReadPassword(password)) return false;
    const int runMode = args_.RunMode ? *args_.RunMode : LocalSettingsFile(ctx_.SysDef.IniFile).ReadConnectKind();
    LocalSettingsLogonStore settings(ctx_.SysDef);
    const LogonResult result = LogonAttempt(*dm_, settings, runMode, args_.Operator, password);
    std::fill(password.begin(), password.end(), '\0');
    if (!result.Success()) {
        dm_->IBDatabaseDEF.Close();
        return false;
    }
    loggedOn_ = true;
    if (!fnGetSysDef(*dm_)) return false;  // shown by the data module; the logon record goes at shutdown
    LoadGengo(*dm_);
    return true;
}

// The selection dialog's check of a folder, with its messages: the company database is there and
// its state lets this run mode open it.
bool ExportRun::CheckDataState(const std::string& folder) {
    const int runMode = ctx_.RunMode;
    const std::string dataFile = folder + "/" + dm_->Settings.DataFile;
    if (!dm_->FExist(dataFile, runMode)) {
        ui_.Message(MessageKind::Warning, kNoAccountingData);
        return false;
    }
    TDataInfomation info(*dm_);
    info.RunMode = ctx_.RunMode;
    TDataInfomationRec rec;
    info.ReadIniFile(ctx_.SysDef.ServerName, folder, rec);
    const bool allowed = rec.State == DataState::Free || (runMode != 0 && rec.State == DataState::InUse);
    if (allowed) return true;
    MessageRequest box;
    box.kind = MessageKind::Information;
    box.caption = "選択データの状態";
    const std::int32_t holder = ctx_.SysDef.GroupId != 0 ? rec.OpCode % (ctx_.SysDef.GroupId * 10000) : rec.OpCode;
    std::string state = "このデータは" + DataStateName(rec.State) + "のため処理が行えません。";
    if (rec.State == DataState::InUse)
        state += "\r前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
    const std::string lines[] = {
        "【データフォルダ】", "　" + folder,    "", "【オペレータ】", "　" + std::to_string(holder), "",
        "【オペレータ名】",   "　" + rec.OpName};
    for (const auto& l : lines) box.lines.push_back({l});
    box.lines.push_back({state, 0x0000FF});
    for (const auto& l : box.lines) box.text += (box.text.empty() ? "" : "\r") + l.text;
    ui_.ShowMessage(box);
    return false;
}

int ExportRun::SharedReceive() {
    if (ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || ctx_.SysDef.DataPath.empty()) return 1;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    const TSharePath share = ctl.ConvLocalPathToSharePath(ctx_.SysDef.DataPath);
    if (!(share.KyoyuLock == 1 && share.NetDrive == 0)) return 1;
    if (ctx_.SysDef.SharedAuto == 0) {
        Info("このデータは共有取得が行われていません。データ選択画面を開きます。");
        return 0;
    }
    // The receive from the shared server needs the package's communication, which runs only
    // with a display.
    Info("共有データの受信は画面のない処理では行えません。\r共有データパス: " + share.PasName);
    return 0;
}

int ExportRun::SharedStore() {
    if (ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || ctx_.SysDef.DataPath.empty()) return 1;
    if (ctx_.SysDef.LastVerifyFailed != 0) return 0;
    if (ctx_.SysDef.SharedAuto == 0) return 1;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    const TSharePath share = ctl.ConvLocalPathToSharePath(ctx_.SysDef.DataPath);
    if (!(share.KyoyuLock == 1 && share.NetDrive == 1)) return 1;
    Info("共有データへの送信は画面のない処理では行えません。\r共有データパス: " + share.PasName);
    return 0;
}

int ExportRun::CloudShareStep(bool receive) {
    if (ctx_.CoopEdition != 0 || ctx_.RunMode == 2) return 1;
    if (ctx_.ProgramKind != 0 || ctx_.AccInf.CLOUD_LINE <= 0) return 1;
    // Cloud sharing belongs to the package's communication feature, which this program lacks.
    Info(receive ? "クラウド共有データの受信は画面のない処理では行えません。"
                 : "クラウド共有データの送信は画面のない処理では行えません。");
    return -1;
}

bool ExportRun::CheckAfterSelect() {
    if (dataConnected_) dm_->AccDatRelease(ctx_.SysDef.DataPath, 0, 0);
    dataConnected_ = false;
    int r = SharedReceive();
    if (r > 0) r = CloudShareStep(true);
    if (dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease(ctx_.SysDef.DataPath, 0, 0);
    return r > 0;
}

// Gives up a data that failed a check: its in-use mark goes, the data list stays as it was.
void ExportRun::ReleaseCheckedOut() {
    if (dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease(ctx_.SysDef.DataPath, 1, 0);
    dataConnected_ = false;
}

bool ExportRun::OpenData(const std::string& folder) {
    ctx_.SysDef.DataPath = folder;
    ctx_.SysDef.DataVersionText.clear();
    if (!CheckDataState(folder)) return false;

    // First connection: the data's kind decides whether it may be linked at all.
    dataConnected_ = dm_->fnAccDatConnected("", folder, 1);
    if (!dataConnected_ || !dm_->fnGetAccInfo()) {
        Error(kDataConnectFailed);
        ReleaseCheckedOut();
        return false;
    }
    if (ctx_.AccInf.DATATYPE != 1 && ctx_.AccInf.DATATYPE != 3) {
        Error("このデータは連動できないデータ区分（" + ctx_.AccInf.DataTypeName +
              "）です。\r法人または医療法人のデータを指定して下さい。");
        ReleaseCheckedOut();
        return false;
    }
    if (!CheckAfterSelect()) {
        ReleaseCheckedOut();
        return false;
    }

    dataConnected_ = dm_->fnAccDatConnected("", folder, 1);
    if (!dataConnected_ || !dm_->fnGetAccInfo()) {
        Error(kDataConnectFailed);
        ReleaseCheckedOut();
        return false;
    }
    if (!fnGetExistsOpeDefSisetu(*dm_)) {
        Error(kNoRights);
        ReleaseCheckedOut();
        return false;
    }
    ctx_.SysDef.DataVersionText = fnGetDataBaseVer(*dm_);
    if (!CheckVersion(ctx_.SysDef.DataVersionText, exporter_->RequiredVersion)) {
        Error("このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
              exporter_->RequiredVersion + "以降のデータを選択して下さい。");
        ReleaseCheckedOut();
        return false;
    }
    return true;
}

void ExportRun::CopyDataToExporter(const std::string& folder) {
    const TACCINF& a = ctx_.AccInf;
    auto& e = *exporter_;
    e.SelectedDataPath = folder;
    e.KomonsakiName = a.SHOUGOU;
    e.FiscalYear = a.NENDO;
    e.FiscalFrom = a.KISHU;
    e.FiscalTo = a.KIMATU;
    e.ClosingDay = a.SIME;
    e.FirstPeriod = a.FirstPeriodSlot;
    e.LastPeriod = a.LastPeriodSlot;
    e.LastPeriodNumber = a.LastPeriodSlot;
    e.TaxExclusive = a.TAXDEFUH;
    e.SimplifiedTax = a.TAXKANNI;
    e.BusinessKind = a.TAXJIGYOU;
    e.SalesTaxMethod = 0;
    e.DataType = a.DATATYPE;
    e.CodeType = a.CODETYPE;
    e.IncomeKind = 0;
    if (a.DATATYPE == 2) e.IncomeKind = a.CODETYPE == 2 ? 3 : 1;
    if (a.CODETYPE == 4) e.IncomeKind = 4;
}

// Written beside the target under a temporary name and renamed over it only when complete, so an
// interruption or a failure leaves the old file (or none) in place.
Outcome ExportRun::WriteFile(const std::string& file) {
    const fs::path target(file);
    const std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(::getpid()))).string();
    auto discard = [&] {
        std::error_code ec;
        fs::remove(temp, ec);
    };
    try {
        Step("export");
        exporter_->ExportToFile(temp);
    } catch (const EDataExportError& e) {
        discard();
        std::string text = std::string(e.what()) + "\r" + e.Detail + "\r";
        if (e.IsInformation()) {
            Info(text);
            return Outcome::Information;
        }
        Error(text);
        Error(kFileFailed);
        return Outcome::Failed;
    } catch (const std::exception& e) {
        discard();
        Error(kFileFailed);
        err_ << e.what() << "\n";
        return Outcome::Failed;
    }
    Step("saved");
    if (Stopped()) {
        discard();
        return Outcome::Interrupted;
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        discard();
        Error(kFileFailed);
        err_ << ec.message() << "\n";
        return Outcome::Failed;
    }
    return Outcome::Made;
}

Outcome ExportRun::ExportData(const std::string& folder, const std::string& file) {
    if (Stopped()) return Outcome::Interrupted;
    Step("open");
    if (!OpenData(folder)) {
        ReleaseData();
        return Stopped() ? Outcome::Interrupted : Outcome::Failed;
    }
    CopyDataToExporter(folder);
    const Outcome outcome = Stopped() ? Outcome::Interrupted : WriteFile(file);
    Step("release");
    ReleaseData();
    return outcome;
}

Outcome ExportRun::ExportSingle() {
    // A client names a folder as the server sees it: nothing of this computer's folders applies.
    const std::string folder = args_.Data.empty()   ? ctx_.SysDef.DataPath
                               : ctx_.RunMode != 0 ? TrimTrailingPathDelimiters(args_.Data)
                                                   : Absolute(args_.Data);
    if (folder.empty()) {
        Error("データが選択されていません。\r--data でデータフォルダを指定して下さい。");
        return Outcome::Failed;
    }
    const std::string file = Absolute(args_.Output.empty() ? exporter_->ExportFileName : args_.Output);
    if (file.empty()) {
        Error("中間ファイルが指定されていません。\r--output で中間ファイルを指定して下さい。");
        return Outcome::Failed;
    }
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        Error("中間ファイルにフォルダが指定されています。\r" + file);
        return Outcome::Failed;
    }
    if (!FolderWritable(fs::path(file).parent_path().string())) {
        Error("中間ファイルの保存先フォルダが存在しないか、書き込みできません。\r" +
              fs::path(file).parent_path().string());
        return Outcome::Failed;
    }
    exporter_->ExportFileName = file;
    const Outcome outcome = ExportData(folder, file);
    if (outcome == Outcome::Made) {
        Info(kFileMade);
        out_ << file << "\n";
    }
    return outcome;
}

Outcome ExportRun::ExportAll() {
    std::vector<TDataListRec> rows = SelectableExportData(*dm_, std::stoi(exporter_->ProductNumberText));
    if (args_.FiscalYear > 0) {
        std::erase_if(rows, [&](const TDataListRec& r) { return r.Nendo != args_.FiscalYear; });
    }
    if (rows.empty()) {
        Info("連動できるデータがデータリストにありません。");
        return Outcome::Information;
    }
    const std::string dir = Absolute(args_.OutputDir);
    const std::size_t n = rows.size();
    int made = 0, information = 0, failed = 0;
    Outcome worst = Outcome::Made;
    std::size_t done = 0;
    for (std::size_t i = 0; i < n && !Stopped(); ++i) {
        const auto& row = rows[i];
        const std::string name = row.EntText.empty() ? row.Shougou : row.EntText;
        const std::string file = dir + "/" + BatchFileName(row.REC, row.DataCode, name, row.Nendo);
        err_ << "[" << i + 1 << "/" << n << "] " << name << " (" << row.LocalPath << ")\n";
        const Outcome o = ExportData(row.LocalPath, file);
        ++done;
        switch (o) {
            case Outcome::Made:
                ++made;
                out_ << file << "\n";
                err_ << "[" << i + 1 << "/" << n << "] 作成しました: " << file << "\n";
                break;
            case Outcome::Information:
                ++information;
                err_ << "[" << i + 1 << "/" << n << "] 作成しませんでした（情報）\n";
                break;
            case Outcome::Failed:
                ++failed;
                err_ << "[" << i + 1 << "/" << n << "] 失敗しました\n";
                break;
            case Outcome::Interrupted:
                err_ << "[" << i + 1 << "/" << n << "] 中断しました\n";
                break;
        }
        if (ExitFor(o) > ExitFor(worst)) worst = o;
    }
    if (Stopped()) worst = worst == Outcome::Failed ? Outcome::Failed : Outcome::Interrupted;
    err_ << "完了: 対象 " << n << " 件、作成 " << made << " 件、情報 " << information << " 件、失敗 " << failed
         << " 件";
    if (done < n) err_ << "、未処理 " << n - done << " 件";
    err_ << "\n";
    return worst;
}

// The release of the data at shutdown: cloud send, the data released with its in-use mark and its
// data-list row, then the shared-data store.
void ExportRun::ReleaseData() {
    const std::string folder = ctx_.SysDef.DataPath;
    if (!dataConnected_ || folder.empty()) {
        if (dm_ && dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease(folder, 0, 0);
        dataConnected_ = false;
        return;
    }
    const int sent = CloudShareStep(false);
    if (!dm_->IBDatabaseDAT.Connected()) dm_->fnAccDatConnected(ctx_.SysDef.ServerName, folder, 0);
    if (dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease("", 1, 1);
    dataConnected_ = false;
    if (sent == 1) SharedStore();
}

void ExportRun::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    try {
        if (dm_) {
            ReleaseData();
            if (loggedOn_) {
                if (!dm_->IBDatabaseDEF.Connected()) dm_->fnAccDefConnected(ctx_.SysDef.ServerName, 1);
                DeleteLogonInfo(*dm_);
                dm_->IBDatabaseDEF.Close();
            }
            loggedOn_ = false;
        }
    } catch (const std::exception& e) {
        err_ << e.what() << "\n";
    }
    ctx_.DM = nullptr;
    dm_.reset();
    exporter_.reset();  // writes the linkage settings back
}

int ExportRun::Run() {
    if (!SingleInstance()) return ExitStatus::Failed;
    if (!StartUp()) return ExitStatus::Failed;
    if (args_.All && !FolderWritable(Absolute(args_.OutputDir))) {
        Error("出力先フォルダが存在しないか、書き込みできません。\r" + Absolute(args_.OutputDir));
        return ExitStatus::Failed;
    }
    if (Stopped()) {
        Info(kInterrupted);
        return ExitStatus::Information;
    }
    Step("logon");
    if (!Logon()) {
        Shutdown();
        return ExitStatus::Failed;
    }
    const Outcome outcome = args_.All ? ExportAll() : ExportSingle();
    Shutdown();
    if (outcome == Outcome::Interrupted) Info(kInterrupted);
    return ExitFor(outcome);
}

}  // namespace

void InstallStopSignals(volatile std::sig_atomic_t& flag) {
    g_stopFlag = &flag;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

std::string BatchFileName(int rec, const std::string& dataCode, const std::string& dataName, int fiscalYear) {
    auto safe = [](const std::string& text) {
        std::string out;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            const bool unsafe = c < 0x20 || c == 0x7F || c == ' ' ||
                                std::string_view("/\\:*?\"<>|'`$&;").find(ch) != std::string_view::npos;
            out += unsafe ? '_' : ch;
        }
        // No hidden files and no "." or "..".
        if (!out.empty() && out.front() == '.') out.front() = '_';
        return out;
    };
    char recText[16];
    std::snprintf(recText, sizeof recText, "%04d", rec);
    std::string label = safe(dataCode.empty() ? dataName : dataCode);
    if (label.empty()) label = "data";
    return std::string(recText) + "_" + label + "_" + std::to_string(fiscalYear) + ".xml";
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const ExportRunOptions& options) {
    Arguments a;
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            err << kUsage;
            return ExitStatus::Made;
        }
    }
    if (!ParseArguments(args, a, err)) return ExitStatus::Failed;
    try {
        ExportRun run(a, out, err, options);
        return run.Run();
    } catch (const std::exception& e) {
        err << "中間ファイルの作成に失敗しました。\n" << e.what() << "\n";
        return ExitStatus::Failed;
    }
}

}  // namespace rendo::cli
