#include "session/export_session.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "acc/list/data_info_file.h"
#include "acc/list/data_list.h"
#include "acc/records/company_info.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_opening.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "acc/store/data_reads.h"
#include "acc/store/era_loading.h"
#include "acc/store/linkage_memo.h"
#include "acc/store/operator_settings_store.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "export/data_export_error.h"
#include "export/depreciation_export.h"
#include "platform/file_paths.h"
#include "platform/ini_file.h"
#include "platform/known_folders.h"
#include "platform/machine_registry.h"
#include "platform/safe_file.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "session/shown_messages.h"

namespace rendo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kConnectFailed = "データの接続に失敗しました。";
constexpr const char* kConnectingCaption = "接続中";
constexpr const char* kConnectingText = "会計データに接続中です…";
constexpr const char* kNoRights = "このデータを扱う権限がありません。";
constexpr const char* kChooseAgain = "データ選択画面を開き、別のデータを選択しますか？";

// Only corporations and medical corporations have the schedules this tool writes.
bool LinkableKind(std::int32_t dataType) { return dataType == 1 || dataType == 3; }

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : "\r") + l;
    return text;
}

}  // namespace

ExportFacts FactsOf(const TACCINF& a) {
    ExportFacts f;
    f.Name = a.SHOUGOU;
    f.KindName = a.DataTypeName;
    f.SubKindName = a.CodeTypeName;
    f.FiscalYear = a.NENDO;
    f.From = a.KISHU;
    f.To = a.KIMATU;
    f.ClosingDay = a.SIME;
    f.FirstPeriod = a.FirstPeriodSlot;
    f.LastPeriod = a.LastPeriodSlot;
    f.LastPeriodNumber = a.LastPeriodSlot;
    f.TaxExclusive = a.TAXDEFUH;
    f.SimplifiedTax = a.TAXKANNI;
    f.BusinessKind = a.TAXJIGYOU;
    f.DataType = a.DATATYPE;
    f.CodeType = a.CODETYPE;
    f.Rounding = a.SDAI_HASUU1;
    return f;
}

ExportSession::ExportSession(AppContext& ctx, SessionOptions options) : ctx_(ctx), options_(std::move(options)) {}

struct ExportSession::PreparedFile {
    ExportJob Job;
    std::unique_ptr<AtomicFileWriter> File;
};

ExportSession::~ExportSession() {
    try {
        End();
    } catch (const std::exception&) {
        // Nothing is left to report to at the very end.
    }
    if (ctx_.DM == dm_.get()) ctx_.DM = nullptr;
}

AppInfoResult ExportSession::ReadAppInfo() {
    const AppInfoResult result = rendo::ReadAppInfo(ProgramFolder(), ctx_.AppInfo);
    if (result == AppInfoResult::Read) {
        ctx_.CoopEdition = IsCoopEdition(ctx_.AppInfo) ? 1 : 0;
        CopyAppInfo(ctx_.AppInfo, ctx_.CoopEdition != 0, ctx_.Prd);
    }
    return result;
}

std::string ExportSession::AppInfoFailureText(AppInfoResult result) {
    switch (result) {
        case AppInfoResult::Read:
            return {};
        case AppInfoResult::Missing:
            return "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。";
        case AppInfoResult::NoOem:
            return "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。";
        case AppInfoResult::Failed:
            break;
    }
    return "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。";
}

std::unique_ptr<THojinZeiGenkaDataExport> ExportSession::CreateExporter(const std::string& exePath,
                                                                        std::int32_t startValue,
                                                                        const std::string& file) {
    TExportEnvironment env;
    try {
        env = MakeExportEnvironment(exePath, ctx_.AppInfo);
    } catch (const IniFileReadError& e) {
        // Without it the file would name no program and the version check would have nothing to check.
        exporterFailure_ = "インストール情報のファイルを読み込めませんでした。\r" + MachineRegistry::DefaultPath() +
                           "\r" + e.Reason + "\r\rアプリケーションを強制終了します。";
        exporter_ = nullptr;
        return nullptr;
    }
    installedVersion_ = env.ProgramVer;
    auto exporter = std::make_unique<THojinZeiGenkaDataExport>(env, startValue, file, ctx_);
    exporter_ = exporter.get();
    return exporter;
}

std::string ExportSession::ExporterFailure() const {
    return exporterFailure_.empty() ? std::string(kExporterFailedText) : exporterFailure_;
}

std::string ExportSession::RequiredVersion() const { return exporter_ != nullptr ? exporter_->RequiredVersion : ""; }

bool ExportSession::InstalledVersionAccepted() const { return CheckVersion(installedVersion_, RequiredVersion()); }

std::string ExportSession::InstalledVersionRefusal() const {
    return VersionRefusalText(ctx_.AppInfo.AppTitle, RequiredVersion());
}

std::string ExportSession::VersionRefusalText(const std::string& appTitle, const std::string& required) {
    return "このアプリケーションはインストールされている「" + appTitle + "」のバージョンに対応していません。\rバージョン:" +
           required + "以降をインストールしてください。\r\rアプリケーションを強制終了します。";
}

std::optional<std::string> ExportSession::InitApplication() {
    if (auto failure = InitEnvironment()) return failure;
    if (!CreateDataModule()) return FormatText(kInitFailedText, "");
    return std::nullopt;
}

std::optional<std::string> ExportSession::InitEnvironment() {
    try {
        rendo::InitEnvironment(ctx_);
    } catch (const EnvironmentError& e) {
        return std::string(e.what());
    } catch (const std::exception&) {
        return FormatText(kInitFailedText, "");
    }
    return std::nullopt;
}

bool ExportSession::CreateDataModule() {
    try {
        dm_ = std::make_unique<TDM>(ctx_);
    } catch (const std::exception&) {
        return false;
    }
    if (!ctx_.Prd.PrdDataDefFile.empty()) dm_->Settings.DataDefFile = ctx_.Prd.PrdDataDefFile;
    if (!ctx_.Prd.PrdDataFile.empty()) dm_->Settings.DataFile = ctx_.Prd.PrdDataFile;
    InstallDataOpeningHooks(*dm_, &TDataSentakuListCtl::UpdateDataListOnRelease);
    InstallVerifyDataHook(*dm_);
    ctx_.DM = dm_.get();
    return true;
}

bool ExportSession::GetSysDef() { return dm_ && Shown(ctx_.Ui, fnGetSysDef(*dm_)); }

void ExportSession::LoadGengo() {
    if (dm_) rendo::LoadGengo(*dm_);
}

bool ExportSession::LoadOperatorSettings() {
    if (GetSysDef()) {
        LoadGengo();
        return true;
    }
    EndLogon();
    return false;
}

void ExportSession::EndLogon() {
    if (!dm_ || !loggedOn_) return;
    loggedOn_ = false;
    if (!dm_->IBDatabaseDEF.Connected()) Shown(ctx_.Ui, dm_->fnAccDefConnected(ctx_.SysDef.ServerName));
    Shown(ctx_.Ui, DeleteLogonInfo(*dm_, operator_));
    dm_->IBDatabaseDEF.Close();
}

bool ExportSession::Ask(const std::vector<std::string>& problem) {
    // After a fatal database error nothing more is asked: the program ends.
    if (ctx_.TerminateRequested) return false;
    if (!options_.ChooseAgain) {
        ctx_.Ui.Message(MessageKind::Error, Joined(problem));
        return false;
    }
    MessageRequest q;
    q.kind = MessageKind::Confirmation;
    q.caption = "確認";
    q.buttons = Buttons::Ok | Buttons::Cancel;
    std::vector<std::string> lines = problem;
    lines.push_back(kChooseAgain);
    for (const auto& l : lines) q.lines.push_back({l});
    q.text = Joined(lines);
    return ctx_.Ui.ShowMessage(q).result == ModalResult::Ok;
}

void ExportSession::ReleaseCompanyDb(bool unmark) {
    if (dm_->IBDatabaseDAT.Connected())
        Shown(ctx_.Ui, dm_->AccDatRelease(chosen_.DataPath, unmark ? DataUnmark::Clear : DataUnmark::Keep,
                                          DataListUpdate::Skip));
    dataConnected_ = false;
}

void ExportSession::Settle() {
    if (options_.Settle.count() <= 0) return;
    std::this_thread::sleep_for(options_.Settle);
    ctx_.Ui.ProcessMessages();
}

StepResult ExportSession::CheckAfterSelect() {
    // The shared and cloud steps of this tool copy nothing (they only say what it cannot do), so a
    // data they let through stays attached and marked for the connection that follows: the engine
    // need not build the database anew, the mark is not written twice. A data they refuse is not
    // taken: its mark goes with it.
    StepResult r = SharedReceive(ctx_.SysDef.SharedAuto != 0);
    if (r == StepResult::GoOn) r = CloudShareStep(ShareDirection::Receive);
    if (r != StepResult::GoOn) {
        if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(true);
        Settle();
    }
    return r;
}

void ExportSession::ReleaseForReselect() {
    if (dataConnected_) ReleaseCompanyDb(false);
    if (CloudShareStep(ShareDirection::Send) == StepResult::GoOn) SharedStore();
    if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(false);
    Settle();
}

StepResult ExportSession::SharedReceive(bool automatic) {
    if (ctx_.ProgramKind != 0 || ctx_.RunMode != RunMode::StandAlone || chosen_.DataPath.empty())
        return StepResult::GoOn;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(chosen_.DataPath);
        ShowAccMessages(ctx_.Ui, ctl.TakeFailures());
    } catch (const std::exception&) {
        ctx_.Ui.Message(MessageKind::Information, "共有データパスの変換に失敗しました。データ選択画面を開きます。");
        return StepResult::Refused;
    }
    if (!(share.KyoyuLock == 1 && share.NetDrive == 0)) return StepResult::GoOn;
    if (!automatic) {
        ctx_.Ui.Message(MessageKind::Information, "このデータは共有取得が行われていません。データ選択画面を開きます。");
        return StepResult::Refused;
    }
    // Receiving from the shared server belongs to the package's communication, which this tool lacks.
    ctx_.Ui.Message(MessageKind::Information,
                    "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された"
                    "可能性があります。\r共有データパス: " +
                        share.PasName);
    return StepResult::Refused;
}

StepResult ExportSession::SharedStore() {
    const TSystemDef& sd = ctx_.SysDef;
    if (!dm_ || ctx_.ProgramKind != 0 || ctx_.RunMode != RunMode::StandAlone || chosen_.DataPath.empty())
        return StepResult::GoOn;
    if (sd.LastVerifyFailed != 0) return StepResult::Refused;
    if (sd.SharedAuto == 0) return StepResult::GoOn;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(chosen_.DataPath);
        ShowAccMessages(ctx_.Ui, ctl.TakeFailures());
    } catch (const std::exception&) {
        ctx_.Ui.Message(MessageKind::Information,
                        "共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。");
        return StepResult::Refused;
    }
    if (!(share.KyoyuLock == 1 && share.NetDrive == 1)) return StepResult::GoOn;
    ctx_.Ui.Message(MessageKind::Information,
                    "共有データへの送信はこのプログラムでは行えません。\r共有データパス: " + share.PasName);
    return StepResult::Refused;
}

StepResult ExportSession::CloudShareStep(ShareDirection direction) {
    if (ctx_.CoopEdition != 0 || ctx_.RunMode == RunMode::Third) return StepResult::GoOn;
    if (ctx_.ProgramKind != 0 || ctx_.AccInf.CLOUD_LINE <= 0) return StepResult::GoOn;
    // Cloud sharing is the package's communication feature, which this tool lacks.
    ctx_.Ui.Message(MessageKind::Information, direction == ShareDirection::Receive
                                                  ? "クラウド共有データの受信はこのプログラムでは行えません。"
                                                  : "クラウド共有データの送信はこのプログラムでは行えません。");
    return StepResult::Failed;
}

void ExportSession::ReleaseChosen() {
    if (!dataChosen_) return;
    if (dm_->IBDatabaseDAT.Connected())
        Shown(ctx_.Ui, dm_->AccDatRelease(chosen_.DataPath, DataUnmark::Clear, DataListUpdate::Skip));
    dataConnected_ = false;
    ReleaseForReselect();
}

void ExportSession::GiveUpForChoice() {
    if (!dm_) return;
    prepared_.reset();
    ctx_.SysDef.DataVersionText.clear();
    ReleaseChosen();
    ctx_.Ui.HideProgress();  // the chooser and the questions are not covered by it
}

bool ExportSession::SelectData(const ChosenData& chosen, const Chooser& chooseAgain) {
    if (!dm_) return false;
    prepared_.reset();
    ctx_.SysDef.DataVersionText.clear();
    // Where a data given up goes back to: the data selected before.
    ChosenData before = dataChosen_ ? chosen_ : ChosenData{};
    bool offered = false;  // `chosen` was taken
    bool ok = false;
    bool leave = false;
    while (!leave) {
        // Choosing another gives up the data tried last; before the first the face gave it up.
        if (offered) ReleaseChosen();
        // Choose until a data connects and may be used.
        for (;;) {
            std::optional<ChosenData> picked;
            if (!offered) {
                offered = true;
                if (!chosen.DataPath.empty()) picked = chosen;
            } else {
                ctx_.Ui.HideProgress();  // the chooser and the questions are not covered by it
                picked = chooseAgain ? chooseAgain() : std::nullopt;
            }
            if (picked) {
                ok = true;
                chosen_ = *picked;
            } else if (dataChosen_) {
                ok = true;
                chosen_ = before;
            } else {
                ok = false;
                before = {};
                chosen_ = {};
            }
            if (chosen_.DataPath.empty() || Stopped()) {
                ok = ok && !Stopped();
                leave = true;
                break;
            }
            // From the choice on the operator sees the connection under way, and the display keeps
            // painting while the database works.
            std::vector<std::string> problem;
            StepResult after = StepResult::Refused;
            ctx_.Ui.RunLongStep([&] {
                ctx_.Ui.ShowProgress(kConnectingCaption, kConnectingText);
                dataConnected_ =
                    Shown(ctx_.Ui, dm_->fnAccDatConnected(ctx_.SysDef.ServerName, chosen_.DataPath, DataMark::InUse));
                // A connection that took over the password check's attachment has its information read.
                const bool read = dataConnected_ && (dm_->TookOverAttachment() || Shown(ctx_.Ui, dm_->fnGetAccInfo()));
                if (!read) {
                    problem = {kConnectFailed};
                } else if (ctx_.AccInf.DataPasswordUnreadable) {
                    problem = {kDataPasswordUnreadableText};
                } else if (!LinkableKind(ctx_.AccInf.DATATYPE)) {
                    problem = {"このデータは連動できないデータ区分（" + ctx_.AccInf.DataTypeName + "）です。",
                               "法人または医療法人のデータを指定して下さい。"};
                } else {
                    after = CheckAfterSelect();
                    return;
                }
                // A data that connected but cannot be used is not left marked.
                ReleaseCompanyDb(true);
            });
            if (problem.empty()) {
                if (after == StepResult::GoOn) break;
                chosen_ = before;
                continue;
            }
            ctx_.Ui.HideProgress();
            if (!Ask(problem)) {
                ok = false;
                leave = true;
                break;
            }
        }
        if (leave) break;

        dataChosen_ = true;
        struct HideProgress {
            UserInterface& ui;
            ~HideProgress() { ui.HideProgress(); }
        } hide{ctx_.Ui};
        bool passed = false;
        std::vector<std::string> problem;
        ctx_.Ui.RunLongStep([&] {
            ctx_.Ui.ShowProgress(kConnectingCaption, kConnectingText);  // still up from the choice
            // Still attached from the checks above: its company information is the one just read.
            const bool attached = dataConnected_ && dm_->IBDatabaseDAT.Connected();
            if (!attached)
                dataConnected_ =
                    Shown(ctx_.Ui, dm_->fnAccDatConnected(ctx_.SysDef.ServerName, chosen_.DataPath, DataMark::InUse));
            if (!dataConnected_) {
                problem = {kConnectFailed};
            } else {
                // The checks read in one transaction: nothing they read changes meanwhile.
                SharedDataReads reads(*dm_);
                if (!attached && !Shown(ctx_.Ui, dm_->fnGetAccInfo())) {
                    problem = {kConnectFailed};
                    ReleaseCompanyDb(true);
                } else if (!Shown(ctx_.Ui, fnGetExistsOpeDefSisetu(*dm_))) {
                    problem = {kNoRights};
                    ReleaseCompanyDb(true);
                } else {
                    ctx_.SysDef.DataVersionText = Shown(ctx_.Ui, fnGetDataBaseVer(*dm_));
                    const std::string required = RequiredVersion();
                    if (!CheckVersion(ctx_.SysDef.DataVersionText, required)) {
                        problem = {"このプログラムで処理できるデータバージョンに達していません。",
                                   "データバージョン:" + required + "以降のデータを選択して下さい。"};
                        ReleaseCompanyDb(true);
                    } else {
                        passed = true;
                    }
                }
                before = chosen_;
            }
        });
        if (passed && !Stopped() && !Terminating()) break;
        ctx_.Ui.HideProgress();
        if (passed) {
            // Stopped on request or by a fatal error: the data is not kept.
            ReleaseCompanyDb(true);
            ok = false;
            break;
        }
        if (!Ask(problem)) {
            ok = false;
            break;
        }
    }
    if (!ok && dataChosen_) ReleaseForReselect();
    if (!ok && dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(true);
    if (!(ok && dataConnected_)) return false;
    facts_ = FactsOf(ctx_.AccInf);
    return true;
}

bool ExportSession::OpenFolder(const std::string& folder) {
    if (!dm_) return false;
    ClearLastData();
    chosen_ = {};
    ctx_.SysDef.DataVersionText.clear();
    ctx_.Ui.HideProgress();
    // The connection follows the check at once: it takes over the check's attachment.
    PickCheckOptions pick = options_.Pick;
    pick.HandOver = true;
    const PickResult picked = CheckPickedData(*dm_, folder, pick, AskDataPassword(ctx_.Ui));
    ShowAccMessages(ctx_.Ui, picked.Messages);
    return SelectData(picked.Usable() ? ChosenData{folder, {}} : ChosenData{});
}

void ExportSession::GiveUpData() {
    prepared_.reset();
    if (dm_ && dm_->IBDatabaseDAT.Connected())
        Shown(ctx_.Ui, dm_->AccDatRelease(chosen_.DataPath, DataUnmark::Clear, DataListUpdate::Skip));
    dataConnected_ = false;
}

void ExportSession::ClearLastData() {
    prepared_.reset();
    dataChosen_ = false;
}

ExportJob ExportSession::JobFor(const std::string& target) const {
    ExportJob job;
    job.TakeFacts(facts_, chosen_.DataPath);
    job.Target = target;
    return job;
}

void ExportSession::RememberJob(const ExportJob& job) {
    if (exporter_ == nullptr) return;
    exporter_->LastCompany = job.Facts.Name;
    exporter_->LastExportFile = job.Target;
}

// Runs one export step; an error is shown as the wizard shows it and named as the outcome.
std::optional<ExportOutcome> ExportSession::Guarded(const std::function<void()>& work) {
    try {
        Step("export");
        work();
    } catch (const FileCommitRefused&) {
        return ExportOutcome::Interrupted;  // stopped just before the file replaced the target
    } catch (const EExportStopped&) {
        return ExportOutcome::Interrupted;
    } catch (const EDataExportError& e) {
        MessageRequest request;
        request.kind = e.IsInformation() ? MessageKind::Information : MessageKind::Error;
        request.text = std::string(e.what()) + "\r" + e.Detail + "\r";
        ctx_.Ui.ShowMessage(request);
        return e.IsInformation() ? ExportOutcome::Information : ExportOutcome::Failed;
    } catch (const std::exception& e) {
        ctx_.Ui.Message(MessageKind::Error, e.what());
        return ExportOutcome::Failed;
    }
    return std::nullopt;
}

ExportOutcome ExportSession::DryRun(const ExportJob& job) {
    if (exporter_ == nullptr) return ExportOutcome::Failed;
    if (const auto failed = Guarded([&] { exporter_->DryRun(job); })) return *failed;
    return Stopped() ? ExportOutcome::Interrupted : ExportOutcome::Made;
}

ExportOutcome ExportSession::Export(const ExportJob& given) {
    if (exporter_ == nullptr) return ExportOutcome::Failed;
    ExportJob job = given;
    job.Target = RememberedExportTarget(given.Target);
    if (const auto refused = OutputTargetRefusal(job.Target)) {
        prepared_.reset();
        ctx_.Ui.Message(MessageKind::Error, *refused);
        return ExportOutcome::Failed;
    }
    // The writer completes the file under a temporary name; the stop flag is asked between
    // batches of rows, where the display also catches up, and last, just before the file replaces
    // the target.
    exporter_->KeepGoing = [this] {
        ctx_.Ui.ProcessMessages();
        return !Stopped();
    };
    exporter_->MayCommit = [this] {
        Step("saved");
        return !Stopped();
    };
    struct ForgetChecks {
        TComDataExport& e;
        ~ForgetChecks() {
            e.KeepGoing = nullptr;
            e.MayCommit = nullptr;
        }
    } forget{*exporter_};
    // The summary's file, when it was made for this very job; otherwise it goes and the file is made.
    const std::unique_ptr<PreparedFile> prepared = std::move(prepared_);
    const bool reuse = prepared != nullptr && prepared->Job == job;
    const auto failed = Guarded([&] {
        if (reuse)
            exporter_->Commit(*prepared->File);
        else
            exporter_->ExportToFile(job);
    });
    if (failed) return *failed;
    return ExportOutcome::Made;
}

void ExportSession::Prepare(const ExportJob& given) {
    if (exporter_ == nullptr) return;
    ExportJob job = given;
    job.Target = RememberedExportTarget(given.Target);
    // Back to the summary with nothing changed: the file and its totals stand.
    if (prepared_ != nullptr && prepared_->Job == job) return;
    prepared_.reset();
    const std::string& target = job.Target;
    // Nothing is made for a target Export would refuse: the summary is computed, Finish says why.
    if (target.empty() || OutputTargetRefusal(target)) {
        exporter_->DryRun(job);
        return;
    }
    // The kept file waits as long as the operator reads the summary; one left by a wizard killed
    // meanwhile goes now.
    const std::string written = WriteTargetPath(target);
    RemoveStaleTempFiles(std::filesystem::path(written.empty() ? target : written).parent_path().string());
    ctx_.Ui.ShowCancellableProgress("連動内容の集計", "連動内容を集計しています…");
    exporter_->KeepGoing = [this] { return !Stopped() && !ctx_.Ui.ProgressCancelled(); };
    struct Done {
        ExportSession& s;
        ~Done() {
            s.exporter_->KeepGoing = nullptr;
            s.ctx_.Ui.HideProgress();
        }
    } done{*this};
    auto file = exporter_->PrepareFile(job);
    prepared_ = std::make_unique<PreparedFile>(PreparedFile{job, std::move(file)});
}

namespace {

struct EnvironmentFile {
    const char* Kind;
    std::string Path;
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // One of them is not there yet: the same place once links are resolved.
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

std::string RefusedTargetText(const std::string& target, const std::string& kind, const std::string& file) {
    return "中間ファイルに会計データのデータベースや設定ファイルは指定できません。\r" + target + "\r" + kind + ": " +
           file;
}

}  // namespace

std::optional<std::string> ExportSession::OutputTargetRefusal(const std::string& target) const {
    if (target.empty()) return std::nullopt;
    if (const std::string link = RefusedSymlink(target); !link.empty())
        return "中間ファイルに書き込めません。\r" + target + "\r" + PlantedLinkText(link);
    const std::string written = WriteTargetPath(target);
    if (written.empty()) return std::nullopt;  // a dangling link, refused as such
    const std::string name = fs::path(written).filename().string();
    const TDMSettings settings = dm_ ? dm_->Settings : TDMSettings{};
    // Every company database and information file bears these names, wherever the data list puts them.
    const std::pair<const char*, std::string> names[] = {
        {"会計データのデータベース", settings.DataFile},
        {"会計データの情報ファイル", fs::path(DataInfoFilePath("", settings.DataFile)).filename().string()},
        {"システムデータベース", settings.DataDefFile},
        {"ファイル管理データベース", TDM::kFileManFile},
    };
    for (const auto& [kind, file] : names)
        if (!file.empty() && SameAsciiNoCase(name, file)) return RefusedTargetText(target, kind, written);

    const TSystemDef& sd = ctx_.SysDef;
    std::vector<EnvironmentFile> files = {
        {"ローカル設定ファイル", sd.IniFile},
        {"アプリケーションの設定ファイル", IncludeTrailingPathDelimiter(ProgramFolder()) + kAppInfoFileName},
        {"ツールの設定ファイル", IncludeTrailingPathDelimiter(ProgramFolder()) + kToolSettingsFileName},
        {"インストール情報のファイル", MachineRegistry::DefaultPath()},
    };
    if (!sd.SysDir.empty()) {
        files.push_back({"システムデータベース", sd.SysDir + "/" + settings.DataDefFile});
        files.push_back({"ファイル管理データベース", sd.SysDir + "/" + TDM::kFileManFile});
    }
    if (exporter_ != nullptr) files.push_back({"連動設定ファイル", exporter_->SettingsFile()});
    if (dm_) files.push_back({"連動メモ", LinkageMemoFile(*dm_)});
    for (const EnvironmentFile& f : files)
        if (!f.Path.empty() && SameFile(written, f.Path)) return RefusedTargetText(target, f.Kind, f.Path);
    return std::nullopt;
}

bool ExportSession::ReleaseData() {
    prepared_.reset();
    if (!dm_) return true;
    const std::string folder = chosen_.DataPath;
    if (!dataConnected_ || TrimBlanks(folder).empty()) {
        dataConnected_ = false;
        return true;
    }
    Step("release");
    const StepResult sent = CloudShareStep(ShareDirection::Send);
    if (!dm_->IBDatabaseDAT.Connected())
        Shown(ctx_.Ui, dm_->fnAccDatConnected(ctx_.SysDef.ServerName, folder, DataMark::Leave));
    AccStatus release = dm_->IBDatabaseDAT.Connected()
                            ? dm_->AccDatRelease(folder, DataUnmark::Clear, DataListUpdate::Update)
                            : ClearInUseState(*dm_, folder);  // the data-list row waits for the next release
    dataConnected_ = false;
    if (!release.Value) {
        // Told once: the data layer's message with its reason, and how this face recovers the data.
        bool told = false;
        for (AccMessage& m : release.Messages) {
            if (m.Box.text.rfind(kReleaseFailedText, 0) != 0) continue;
            m.Box.text += "\r" + options_.ReleaseHint;
            told = true;
        }
        // A release that could only not update the data-list row leaves nothing in use.
        if (!told && MarkedInUseByThisRun(*dm_, folder))
            release.Add(
                TDM::ErrorDetail(std::string(kReleaseFailedText) + "\r" + folder + "\r" + options_.ReleaseHint, {}));
    }
    const bool released = Shown(ctx_.Ui, std::move(release));
    if (sent == StepResult::GoOn) SharedStore();
    return released;
}

bool ExportSession::SaveLinkageSettings() {
    if (exporter_ == nullptr || settingsSaved_) return true;
    settingsSaved_ = true;
    try {
        exporter_->SaveSettings();
        return true;
    } catch (const IniFileReadError& e) {
        // A file that cannot be read is not replaced: what else it holds would be lost.
        ctx_.Ui.Message(MessageKind::Warning, "連動設定ファイルを読み込めないため、設定を保存できませんでした。\r" +
                                                  exporter_->SettingsFile() + "\r" + e.Reason);
        return false;
    } catch (const std::exception& e) {
        ctx_.Ui.Message(MessageKind::Warning, "連動設定ファイルを保存できませんでした。\r" + exporter_->SettingsFile() +
                                                  "\r" + e.what());
        return false;
    }
}

bool ExportSession::End() {
    if (!dm_) return true;
    const bool released = ReleaseData();
    // A data given up half-way is not left connected.
    if (dm_->IBDatabaseDAT.Connected())
        Shown(ctx_.Ui, dm_->AccDatRelease(chosen_.DataPath, DataUnmark::Keep, DataListUpdate::Skip));
    EndLogon();
    return released;
}

}  // namespace rendo
