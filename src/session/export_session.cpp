#include "session/export_session.h"

#include <filesystem>
#include <thread>

#include "acc/company_info.h"
#include "acc/data_infomation.h"
#include "acc/data_list.h"
#include "acc/data_module.h"
#include "acc/data_opening.h"
#include "acc/data_verification.h"
#include "acc/era_loading.h"
#include "acc/operator_settings.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "export/data_export_error.h"
#include "export/depreciation_export.h"
#include "platform/known_folders.h"
#include "platform/safe_file.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kConnectFailed = "データの接続に失敗しました。";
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

void CopyDataToExporter(const TACCINF& a, const std::string& folder, TComDataExport& e) {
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

ExportSession::ExportSession(AppContext& ctx, SessionOptions options) : ctx_(ctx), options_(std::move(options)) {}

ExportSession::~ExportSession() {
    try {
        End();
    } catch (...) {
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
    const TExportEnvironment env = MakeExportEnvironment(exePath, ctx_.AppInfo);
    installedVersion_ = env.ProgramVer;
    auto exporter = std::make_unique<THojinZeiGenkaDataExport>(env, startValue, file, ctx_);
    exporter_ = exporter.get();
    return exporter;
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

bool ExportSession::GetSysDef() { return dm_ && fnGetSysDef(*dm_); }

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
    if (!dm_->IBDatabaseDEF.Connected()) dm_->fnAccDefConnected(ctx_.SysDef.ServerName);
    DeleteLogonInfo(*dm_);
    dm_->IBDatabaseDEF.Close();
}

bool ExportSession::CheckFolderState(const std::string& folder) {
    const int runMode = ctx_.RunMode;
    if (!dm_->FExist(folder + "/" + dm_->Settings.DataFile, runMode)) {
        ctx_.Ui.Message(MessageKind::Warning, "このフォルダには財務データがありません。\r");
        return false;
    }
    TDataInfomation info(*dm_);
    info.RunMode = ctx_.RunMode;
    TDataInfomationRec rec;
    info.ReadIniFile(ctx_.SysDef.ServerName, folder, rec);
    if (rec.State == DataState::Free || (runMode != 0 && rec.State == DataState::InUse)) return true;
    MessageRequest box;
    box.kind = MessageKind::Information;
    box.caption = "選択データの状態";
    const std::int32_t holder = ctx_.SysDef.GroupId != 0 ? rec.OpCode % (ctx_.SysDef.GroupId * 10000) : rec.OpCode;
    std::string state = "このデータは" + DataStateName(rec.State) + "のため処理が行えません。";
    if (rec.State == DataState::InUse)
        state += "\r" + options_.RecoverHint;
    const std::string lines[] = {"【データフォルダ】", "　" + folder, "", "【オペレータ】", "　" + std::to_string(holder),
                                 "",                  "【オペレータ名】", "　" + rec.OpName};
    for (const auto& l : lines) box.lines.push_back({l});
    box.lines.push_back({state, 0x0000FF});
    for (const auto& l : box.lines) box.text += (box.text.empty() ? "" : "\r") + l.text;
    ctx_.Ui.ShowMessage(box);
    return false;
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
        dm_->AccDatRelease(ctx_.SysDef.DataPath, unmark ? DataUnmark::Clear : DataUnmark::Keep, DataListUpdate::Skip);
    dataConnected_ = false;
}

void ExportSession::Settle() {
    if (options_.Settle.count() <= 0) return;
    std::this_thread::sleep_for(options_.Settle);
    ctx_.Ui.ProcessMessages();
}

StepResult ExportSession::CheckAfterSelect() {
    if (dataConnected_) ReleaseCompanyDb(false);
    StepResult r = SharedReceive(ctx_.SysDef.SharedAuto != 0);
    if (r == StepResult::GoOn) r = CloudShareStep(ShareDirection::Receive);
    if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(false);
    Settle();
    return r;
}

void ExportSession::ReleaseForReselect() {
    if (dataConnected_) ReleaseCompanyDb(false);
    if (CloudShareStep(ShareDirection::Send) == StepResult::GoOn) SharedStore();
    if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(false);
    Settle();
}

StepResult ExportSession::SharedReceive(bool automatic) {
    const TSystemDef& sd = ctx_.SysDef;
    if (ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || sd.DataPath.empty()) return StepResult::GoOn;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(sd.DataPath);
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
    if (!dm_ || ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || sd.DataPath.empty()) return StepResult::GoOn;
    if (sd.LastVerifyFailed != 0) return StepResult::Refused;
    if (sd.SharedAuto == 0) return StepResult::GoOn;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(sd.DataPath);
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
    if (ctx_.CoopEdition != 0 || ctx_.RunMode == 2) return StepResult::GoOn;
    if (ctx_.ProgramKind != 0 || ctx_.AccInf.CLOUD_LINE <= 0) return StepResult::GoOn;
    // Cloud sharing is the package's communication feature, which this tool lacks.
    ctx_.Ui.Message(MessageKind::Information, direction == ShareDirection::Receive
                                                  ? "クラウド共有データの受信はこのプログラムでは行えません。"
                                                  : "クラウド共有データの送信はこのプログラムでは行えません。");
    return StepResult::Failed;
}

bool ExportSession::SelectData(bool openChooser) {
    if (!dm_) return false;
    TSystemDef& sd = ctx_.SysDef;
    sd.DataVersionText.clear();
    bool open = sd.DataPath.empty() || openChooser;
    bool ok = false;
    bool leave = false;
    while (!leave) {
        if (dataChosen_) {
            if (dm_->IBDatabaseDAT.Connected())
                dm_->AccDatRelease(sd.DataPath, DataUnmark::Clear, DataListUpdate::Skip);
            dataConnected_ = false;
            ReleaseForReselect();
        }
        // Choose until a data connects and may be used.
        for (;;) {
            bool picked = true;
            if (open)
                picked = ChooseData && ChooseData();
            else
                open = true;
            if (picked) {
                ok = true;
            } else if (dataChosen_) {
                ok = true;
                sd.DataPath = lastDataPath_;
            } else {
                ok = false;
                lastDataPath_.clear();
                sd.DataPath.clear();
            }
            if (sd.DataPath.empty() || Stopped()) {
                ok = ok && !Stopped();
                leave = true;
                break;
            }
            dataConnected_ = dm_->fnAccDatConnected(sd.ServerName, sd.DataPath, DataMark::InUse);
            const bool read = dataConnected_ && dm_->fnGetAccInfo();
            std::vector<std::string> problem;
            if (!read) {
                problem = {kConnectFailed};
            } else if (ctx_.AccInf.DataPasswordUnreadable) {
                problem = {kDataPasswordUnreadableText};
            } else if (!LinkableKind(ctx_.AccInf.DATATYPE)) {
                problem = {"このデータは連動できないデータ区分（" + ctx_.AccInf.DataTypeName + "）です。",
                           "法人または医療法人のデータを指定して下さい。"};
            } else {
                if (CheckAfterSelect() == StepResult::GoOn) break;
                sd.DataPath = lastDataPath_;
                continue;
            }
            // A data that connected but cannot be used is not left marked.
            ReleaseCompanyDb(true);
            if (!Ask(problem)) {
                ok = false;
                leave = true;
                break;
            }
        }
        if (leave) break;

        dataChosen_ = true;
        ctx_.Ui.ShowProgress("接続中", "会計データに接続中です…");
        struct HideProgress {
            UserInterface& ui;
            ~HideProgress() { ui.HideProgress(); }
        } hide{ctx_.Ui};
        bool passed = false;
        std::vector<std::string> problem;
        dataConnected_ = dm_->fnAccDatConnected(sd.ServerName, sd.DataPath, DataMark::InUse);
        if (!dataConnected_) {
            problem = {kConnectFailed};
        } else {
            if (!dm_->fnGetAccInfo()) {
                problem = {kConnectFailed};
                ReleaseCompanyDb(true);
            } else if (!fnGetExistsOpeDefSisetu(*dm_)) {
                problem = {kNoRights};
                ReleaseCompanyDb(true);
            } else {
                sd.DataVersionText = fnGetDataBaseVer(*dm_);
                const std::string required = RequiredVersion();
                if (!CheckVersion(sd.DataVersionText, required)) {
                    problem = {"このプログラムで処理できるデータバージョンに達していません。",
                               "データバージョン:" + required + "以降のデータを選択して下さい。"};
                    ReleaseCompanyDb(true);
                } else {
                    passed = true;
                }
            }
            lastDataPath_ = sd.DataPath;
        }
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
    return ok && dataConnected_;
}

void ExportSession::GiveUpData() {
    if (dm_ && dm_->IBDatabaseDAT.Connected())
        dm_->AccDatRelease(ctx_.SysDef.DataPath, DataUnmark::Clear, DataListUpdate::Skip);
    dataConnected_ = false;
}

void ExportSession::ClearLastData() {
    lastDataPath_.clear();
    dataChosen_ = false;
}

void ExportSession::CopyDataToExporter() {
    if (exporter_ != nullptr) rendo::CopyDataToExporter(ctx_.AccInf, ctx_.SysDef.DataPath, *exporter_);
}

// Runs one export step; an error is shown as the wizard shows it and named as the outcome.
std::optional<ExportOutcome> ExportSession::Guarded(const std::function<void()>& work) {
    try {
        Step("export");
        work();
    } catch (const FileCommitRefused&) {
        return ExportOutcome::Interrupted;  // stopped just before the file replaced the target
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

ExportOutcome ExportSession::DryRun() {
    if (exporter_ == nullptr) return ExportOutcome::Failed;
    if (const auto failed = Guarded([&] { exporter_->DryRun(); })) return *failed;
    return Stopped() ? ExportOutcome::Interrupted : ExportOutcome::Made;
}

ExportOutcome ExportSession::Export(const std::string& file) {
    if (exporter_ == nullptr) return ExportOutcome::Failed;
    std::string& name = exporter_->ExportFileName;
    // A bare name lies in the documents folder, as the wizard's summary shows it.
    if (file.empty() && !name.empty() && name.find('/') == std::string::npos) name = DocumentsFolder() + "/" + name;
    const std::string target = file.empty() ? name : file;
    // The writer completes the file under a temporary name; the stop flag is asked last, just
    // before it replaces the target.
    exporter_->MayCommit = [this] {
        Step("saved");
        return !Stopped();
    };
    struct ForgetCommitCheck {
        TComDataExport& e;
        ~ForgetCommitCheck() { e.MayCommit = nullptr; }
    } forget{*exporter_};
    if (const auto failed = Guarded([&] { exporter_->ExportToFile(target); })) return *failed;
    return ExportOutcome::Made;
}

void ExportSession::ReleaseData() {
    if (!dm_) return;
    const std::string folder = ctx_.SysDef.DataPath;
    if (!dataConnected_ || TrimBlanks(folder).empty()) {
        dataConnected_ = false;
        return;
    }
    Step("release");
    const StepResult sent = CloudShareStep(ShareDirection::Send);
    if (!dm_->IBDatabaseDAT.Connected()) dm_->fnAccDatConnected(ctx_.SysDef.ServerName, folder, DataMark::Leave);
    if (dm_->IBDatabaseDAT.Connected())
        dm_->AccDatRelease("", DataUnmark::Clear, DataListUpdate::Update);
    else
        ClearInUseState(*dm_, folder);  // the data-list row waits for the next release
    dataConnected_ = false;
    if (sent == StepResult::GoOn) SharedStore();
}

void ExportSession::End() {
    if (!dm_) return;
    ReleaseData();
    // A data given up half-way is not left connected.
    if (dm_->IBDatabaseDAT.Connected())
        dm_->AccDatRelease(ctx_.SysDef.DataPath, DataUnmark::Keep, DataListUpdate::Skip);
    EndLogon();
}

}  // namespace rendo
