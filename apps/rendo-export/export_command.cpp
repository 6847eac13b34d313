#include "export_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>

#include "acc/records/app_context.h"
#include "acc/records/company_info.h"
#include "acc/road/data_list_offer.h"
#include "acc/road/data_recovery.h"
#include "acc/road/logon.h"
#include "acc/store/data_module.h"
#include "batch_export.h"
#include "db/database.h"
#include "env/local_settings.h"
#include "export/depreciation_export.h"
#include "export_options.h"
#include "platform/console_user_interface.h"
#include "platform/file_paths.h"
#include "platform/known_folders.h"
#include "platform/named_mutex.h"
#include "platform/safe_file.h"
#include "platform/stop_signals.h"
#include "session/export_session.h"
#include "session/shown_messages.h"

namespace rendo::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCoopMutex = "LANOMAR000";
constexpr const char* kCoopToolsMutex = "LANOMAR_TOOLS";
constexpr const char* kOwnMutex = "SYOUSEI_RENDO";

constexpr std::size_t kMaxPasswordFileBytes = 4096;

constexpr const char* kFileMade = "中間ファイルが作成されました。\r";
constexpr const char* kInterrupted = "処理が中断されました。\r中間ファイルは作成されていません。";

std::string Absolute(const std::string& path) {
    if (path.empty()) return path;
    return TrimTrailingPathDelimiters(fs::absolute(path).lexically_normal().string());
}

int ExitFor(ExportOutcome o) { return static_cast<int>(ExitStatusFor(o)); }

// One run: the context and the session from start-up to shutdown.
class ExportRun final : public DataRoad {
public:
    ExportRun(const ExportArguments& args, std::ostream& out, std::ostream& err, const ExportRunOptions& options)
        : args_(args), out_(out), err_(err), options_(options), ui_(err), ctx_(ui_), session_(ctx_, SessionFor(options)) {}

    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    int Run();

    // The run's own road through its session, for a single data and a batch on one thread.
    ExportOutcome ExportData(const std::string& folder, const std::string& file) override;
    bool Terminating() const override { return session_.Terminating(); }

private:
    static SessionOptions SessionFor(const ExportRunOptions& options) {
        SessionOptions s;
        s.ChooseAgain = false;  // nobody to ask: a refused data is an error
        s.Settle = std::chrono::milliseconds(0);
        s.Stop = options.Stop;
        s.OnStep = options.OnStep;
        s.Pick.RecoverHint = "前回、異常終了した場合は --recover を付けて実行するとデータの状態を回復できます。";
        s.Pick.Password.Interactive = false;
        s.Pick.Password.HowToGive =
            "--data-password-file または環境変数 RENDO_DATA_PASSWORD でデータのパスワードを指定して下さい。";
        s.ReleaseHint = "--data にこのフォルダを指定し --recover を付けて実行するとデータの状態を回復できます。";
        return s;
    }
    bool Stopped() const { return session_.Stopped(); }
    void Step(std::string_view name) const {
        if (options_.OnStep) options_.OnStep(name);
    }
    void Error(const std::string& text) { ui_.Message(MessageKind::Error, text); }
    void Info(const std::string& text) { ui_.Message(MessageKind::Information, text); }

    bool SingleInstance();
    bool StartUp();
    bool ReadSecret(const std::string& file, const char* variable, const char* what, std::string& secret);
    bool ReadPassword(std::string& password);
    bool ReadDataPassword();
    bool Logon();
    const DataExport& Remembered(const DataExport& done);
    ExportOutcome ExportSingle();
    ExportOutcome Recover();
    void PrintSummary();
    ExportOutcome ExportAll();
    void Shutdown();

    const ExportArguments& args_;
    std::ostream& out_;
    std::ostream& err_;
    const ExportRunOptions& options_;
    ConsoleUserInterface ui_;
    AppContext ctx_;
    NamedMutex mutex_;
    ExportSession session_;
    std::unique_ptr<THojinZeiGenkaDataExport> exporter_;
    bool released_ = true;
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
    std::string why;
    if (!mutex_.Create(kOwnMutex, runtime, &why)) {
        if (why.empty()) {
            Info("アプリケーションは既に起動しています。");
        } else {
            // Not another copy: the lock itself could not be taken, so a second copy could not be told apart.
            Error("多重起動を防ぐロックファイルを作成できませんでした。\r" + NamedMutex::LockPath(kOwnMutex, runtime) +
                  "\r" + why);
        }
        return false;
    }
    return true;
}

bool ExportRun::StartUp() {
    if (const AppInfoResult r = session_.ReadAppInfo(); r != AppInfoResult::Read) {
        Error(ExportSession::AppInfoFailureText(r));
        return false;
    }
    exporter_ = session_.CreateExporter(options_.ExePath, 0, std::string());
    if (!exporter_ || exporter_->TargetName.empty()) {
        Error(session_.ExporterFailure());
        return false;
    }
    if (!session_.InstalledVersionAccepted()) {
        Error(session_.InstalledVersionRefusal());
        return false;
    }
    if (const auto failure = session_.InitApplication()) {
        Error(*failure);
        return false;
    }
    ctx_.SysDef.AppCaption = "匠星連動コンポーネント";
    return true;
}

// The first line of `file` (a small regular file), else the variable; empty when neither is given.
bool ExportRun::ReadSecret(const std::string& file, const char* variable, const char* what, std::string& secret) {
    secret.clear();
    if (!file.empty()) {
        // A small regular file only: a FIFO would block, a device could be read without end.
        std::string bytes;
        const ReadFileResult read = ReadRegularFile(file, kMaxPasswordFileBytes, bytes);
        if (read != ReadFileResult::Read) {
            Error(std::string(what) + "を読み込めませんでした。\r" + file + "\r" +
                  ReadFileResultText(read, kMaxPasswordFileBytes));
            return false;
        }
        secret = bytes.substr(0, bytes.find('\n'));
        if (!secret.empty() && secret.back() == '\r') secret.pop_back();
        std::fill(bytes.begin(), bytes.end(), '\0');
        return true;
    }
    const char* env = std::getenv(variable);
    secret = env != nullptr ? env : "";
    return true;
}

bool ExportRun::ReadPassword(std::string& password) {
    return ReadSecret(args_.PasswordFile, "RENDO_PASSWORD", "パスワードファイル", password);
}

// The password for protected data, tried once for each; none given refuses them.
bool ExportRun::ReadDataPassword() {
    const bool given = !args_.DataPasswordFile.empty() || std::getenv("RENDO_DATA_PASSWORD") != nullptr;
    std::string password;
    if (!ReadSecret(args_.DataPasswordFile, "RENDO_DATA_PASSWORD", "データのパスワードファイル", password))
        return false;
    auto& supply = session_.Options().Pick.Password;
    if (given) supply.Given = std::move(password);
    return true;
}

bool ExportRun::Logon() {
    std::string password;
    if (!ReadPassword(password)) return false;
    TDM& dm = *session_.DataModule();
    const RunMode runMode = args_.RunMode ? *args_.RunMode : LocalSettingsFile(ctx_.SysDef.IniFile).ReadRunMode();
    LocalSettingsLogonStore settings(ctx_);
    // No logon dialog here: the server settings are corrected in the local settings file.
    ServerSettingsHint hint;
    hint.Enter = "ローカル設定ファイルの[SERVER]の HOSTNAME と SYSDIR に正しい情報を設定して下さい。\r" +
                 ctx_.SysDef.IniFile + "\r（rendo-wizard のログイン画面の[サーバー設定]でも設定できます）";
    hint.Check =
        "ローカル設定ファイルの[SERVER]に正しい情報が設定されているか確認して下さい。（" + ctx_.SysDef.IniFile + "）";
    const LogonResult result = LogonAttempt(dm, settings, runMode, args_.Operator, password, hint);
    std::fill(password.begin(), password.end(), '\0');
    ShowAccMessages(ui_, result.Messages);
    if (!result.Success()) {
        dm.IBDatabaseDEF.Close();
        return false;
    }
    session_.SetLoggedOn(result.Operator);
    return session_.LoadOperatorSettings();  // its failure is shown by the data module
}

ExportOutcome ExportRun::ExportData(const std::string& folder, const std::string& file) {
    return Remembered(ExportChosenData(session_, ctx_, options_.OnStep, folder, file, args_.DryRun)).Outcome;
}

// The linkage settings remember the company of the data exported last.
const DataExport& ExportRun::Remembered(const DataExport& done) {
    if (done.Company) exporter_->LastCompany = *done.Company;
    return done;
}

ExportOutcome ExportRun::ExportSingle() {
    // A client names a folder as the server sees it: nothing of this computer's folders applies.
    const std::string folder = args_.Data.empty()                    ? ctx_.OpeSettings.DataDir()
                               : ctx_.RunMode != RunMode::StandAlone ? TrimTrailingPathDelimiters(args_.Data)
                                                                     : Absolute(args_.Data);
    if (folder.empty()) {
        Error("データが選択されていません。\r--data でデータフォルダを指定して下さい。");
        return ExportOutcome::Failed;
    }
    // A dry run writes nothing: no target to check.
    if (args_.DryRun) {
        const ExportOutcome outcome = ExportData(folder, {});
        if (outcome == ExportOutcome::Made) PrintSummary();
        return outcome;
    }
    // A relative --output is taken from the current folder; a remembered bare name from the documents folder.
    const std::string file =
        Absolute(args_.Output.empty() ? RememberedExportTarget(exporter_->LastExportFile) : args_.Output);
    if (file.empty()) {
        Error("中間ファイルが指定されていません。\r--output で中間ファイルを指定して下さい。");
        return ExportOutcome::Failed;
    }
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        Error("中間ファイルにフォルダが指定されています。\r" + file);
        return ExportOutcome::Failed;
    }
    // Refused before any data is opened: the export would otherwise replace what the run reads.
    if (const auto refused = session_.OutputTargetRefusal(file)) {
        Error(*refused);
        return ExportOutcome::Failed;
    }
    // A symlink is written through: the folder that matters is that of the file it leads to.
    const std::string written = WriteTargetPath(file);
    if (written.empty()) {
        Error("中間ファイルのリンク先がありません（壊れたシンボリックリンク）。\r" + file);
        return ExportOutcome::Failed;
    }
    if (!FolderWritable(fs::path(written).parent_path().string())) {
        Error("中間ファイルの保存先フォルダが存在しないか、書き込みできません。\r" +
              fs::path(written).parent_path().string());
        return ExportOutcome::Failed;
    }
    // Refused before any data is opened; the writer checks again before it replaces the file.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        Error("中間ファイルが通常のファイルではありません（デバイス、FIFO、ソケットなど）。\r" + file);
        return ExportOutcome::Failed;
    }
    RemoveStaleTempFiles(fs::path(written).parent_path().string());
    exporter_->LastExportFile = file;
    const DataExport done = Remembered(ExportChosenData(session_, ctx_, options_.OnStep, folder, file));
    const ExportOutcome outcome = done.Outcome;
    if (!done.FileMade) return outcome;
    // The file is complete even when the data could not be released; the exit status says so.
    Info(kFileMade);
    out_ << file << "\n";
    if (args_.Summary) PrintSummary();
    return outcome;
}

// Clears the in-use state a run that never ended left on the data, under the selection dialog's
// rule for its recovery box. The logon replaced the logon record that run left on this computer
// (no copy of the tool holds the mutexes now), and the shutdown deletes it.
ExportOutcome ExportRun::Recover() {
    const std::string folder =
        ctx_.RunMode != RunMode::StandAlone ? TrimTrailingPathDelimiters(args_.Data) : Absolute(args_.Data);
    switch (Shown(ui_, RecoverDataIfAllowed(*session_.DataModule(), folder))) {
        case RecoverOutcome::Recovered:
            Info("データの状態を回復しました。\r" + folder);
            return ExportOutcome::Made;
        case RecoverOutcome::NotNeeded:
            Info("このデータは回復の必要がありません。\r" + folder);
            return ExportOutcome::Information;
        case RecoverOutcome::NoData:
            ui_.Message(MessageKind::Warning, "このフォルダには財務データがありません。\r" + folder);
            return ExportOutcome::Failed;
        case RecoverOutcome::Damaged:
            Error("このデータは破損しています。状態の回復ではなく、データの再構築が必要です。\r" + folder);
            return ExportOutcome::Failed;
        case RecoverOutcome::NotPermitted:
            Error("このデータは他のオペレータが使用中のため、状態を回復できません。\r" + folder);
            return ExportOutcome::Failed;
        case RecoverOutcome::Failed:
            break;
    }
    Error("データの状態の回復に失敗しました。\r" + folder);
    return ExportOutcome::Failed;
}

// What the file holds, form by form, as the loader wrote it.
void ExportRun::PrintSummary() {
    for (const std::string& line : exporter_->Summary.Table()) err_ << line << "\n";
}

ExportOutcome ExportRun::ExportAll() {
    // Data held by a run that never released it is counted as failed: a batch job must notice.
    std::vector<ExportCandidate> rows =
        Shown(ui_, ExportDataCandidates(*session_.DataModule(), std::stoi(exporter_->ProductNumberText)));
    if (args_.FiscalYear > 0) {
        std::erase_if(rows, [&](const ExportCandidate& c) { return c.Row.Nendo != args_.FiscalYear; });
    }
    if (rows.empty()) {
        Info("連動できるデータがデータリストにありません。");
        return ExportOutcome::Information;
    }
    const std::string dir = Absolute(args_.OutputDir);
    RemoveStaleTempFiles(dir);
    const std::size_t n = rows.size();
    BatchReport report(n, out_, err_);
    SessionOptions workerOptions = SessionFor(options_);
    workerOptions.Pick.Password = session_.Options().Pick.Password;
    BatchWorkers workers(ctx_, options_.ExePath, workerOptions);
    const auto exportOne = [&](std::size_t i, DataRoad& road) {
        const auto& row = rows[i].Row;
        const std::string name = row.EntText.empty() ? row.Shougou : row.EntText;
        const std::string file = dir + "/" + BatchFileName(row.REC, row.DataCode, name, row.Nendo);
        report.Line(i, name + " (" + row.LocalPath + ")");
        if (rows[i].Blocked) {
            report.Line(i, "データが使用中またはロックされています。異常終了した場合は --recover で回復できます。");
            road.Skip();
            report.Finished(i, ExportOutcome::Failed, file);
            return;
        }
        const ExportOutcome o = road.ExportData(row.LocalPath, file);
        report.Finished(i, o, file, road.TakeMessages());
    };
    // The company databases' sizes stand for the data's work; a client's paths are the server's.
    std::vector<std::uintmax_t> sizes(n, 0);
    if (ctx_.RunMode == RunMode::StandAlone) {
        for (std::size_t i = 0; i < n; ++i) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(
                rows[i].Row.LocalPath + "/" + session_.DataModule()->Settings.DataFile, ec);
            if (!ec && !rows[i].Blocked) sizes[i] = size;
        }
    }
    const BatchResult batch = workers.Run(n, BatchJobs(args_.Jobs, n), *this, exportOne, report, LargestFirst(sizes));
    // Workers leave the linkage settings to this run's exporter, as a batch on one thread leaves them.
    if (batch.LastCompany) exporter_->LastCompany = *batch.LastCompany;
    ExportOutcome worst = report.Worst();
    if (Stopped()) worst = worst == ExportOutcome::Failed ? ExportOutcome::Failed : ExportOutcome::Interrupted;
    if (session_.Terminating() || batch.Terminated) worst = ExportOutcome::Failed;
    report.Summary();
    return worst;
}

void ExportRun::Shutdown() {
    try {
        if (!session_.End()) released_ = false;
    } catch (const std::exception& e) {
        err_ << e.what() << "\n";
    }
    session_.SaveLinkageSettings();
    session_.ForgetExporter();
    exporter_.reset();
}

int ExportRun::Run() {
    if (!SingleInstance()) return ExitStatus::Failed;
    if (!StartUp()) return ExitStatus::Failed;
    if (args_.All && !FolderWritable(Absolute(args_.OutputDir))) {
        Error("出力先フォルダが存在しないか、書き込みできません。\r" + Absolute(args_.OutputDir));
        Shutdown();
        return ExitStatus::Failed;
    }
    if (Stopped()) {
        Info(kInterrupted);
        Shutdown();
        return ExitStatus::Information;
    }
    if (!ReadDataPassword()) {
        Shutdown();
        return ExitStatus::Failed;
    }
    Step("logon");
    if (!Logon()) {
        Shutdown();
        return ExitStatus::Failed;
    }
    ExportOutcome outcome = args_.Recover ? Recover() : args_.All ? ExportAll() : ExportSingle();
    Shutdown();
    if (outcome == ExportOutcome::Interrupted) Info(kInterrupted);
    if (!released_) outcome = ExportOutcome::Failed;
    return ExitFor(outcome);
}

}  // namespace

void InstallStopSignals(volatile std::sig_atomic_t& flag) {
    StopSignals::Install(flag);
    // Otherwise the client library answers SIGINT and SIGTERM by shutting every connection down,
    // and the run could no longer release its data or delete its logon record.
    db::KeepConnectionsOnSignals();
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
    if (AsksForHelp(args)) {
        err << ExportHelp();
        return ExitStatus::Made;
    }
    ExportArguments a;
    if (!ParseExportArguments(args, a, err)) return ExitStatus::Failed;
    try {
        ExportRun run(a, out, err, options);
        return run.Run();
    } catch (const std::exception& e) {
        err << "中間ファイルの作成に失敗しました。\n" << e.what() << "\n";
        return ExitStatus::Failed;
    }
}

}  // namespace rendo::cli
