#include "ui/production_backend.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QThread>

#include "acc/data_list.h"
#include "acc/data_list_offer.h"
#include "acc/data_module.h"
#include "acc/data_opening.h"
#include "acc/data_verification.h"
#include "acc/era_loading.h"
#include "acc/operator_settings.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "export/depreciation_export.h"
#include "platform/known_folders.h"
#include "acc/data_kensaku.h"
#include "ui/data_sentaku_box.h"
#include "ui/logon_box.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

Date ToDate(const QDate& d) { return MakeDate(d.year(), unsigned(d.month()), unsigned(d.day())); }

QDate FromDate(const Date& d) {
    if (!d.ok()) return {};
    return QDate(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
}

// The form's view of the depreciation exporter.
class ExporterAdapter : public WizardExporter {
public:
    explicit ExporterAdapter(std::unique_ptr<TComDataExport> e) : e_(std::move(e)) {}
    QString KindCode() const override { return Q(e_->KindCode); }
    QString BusinessPrefix() const override { return Q(e_->GyoumuPrefix); }
    QString SourceName() const override { return Q(e_->ProgramName); }
    QString TargetName() const override { return Q(e_->TargetName); }
    QString TitleText() const override { return Q(e_->Title); }
    QString RequiredVersion() const override { return Q(e_->RequiredVersion); }
    QString ExportFileName() const override { return Q(e_->ExportFileName); }
    void SetExportFileName(const QString& name) override { e_->ExportFileName = name.toStdString(); }
    void CopyData(const QString& dataPath, const ChosenDataFacts& f) override {
        e_->SelectedDataPath = dataPath.toStdString();
        e_->KomonsakiName = f.Shougou.toStdString();
        e_->FiscalYear = f.Nendo;
        e_->FiscalFrom = ToDate(f.Kishu);
        e_->FiscalTo = ToDate(f.Kimatu);
        e_->ClosingDay = f.Sime;
        e_->FirstPeriod = f.FirstPeriod;
        e_->LastPeriod = f.LastPeriod;
        e_->LastPeriodNumber = f.LastPeriodNo;
        e_->TaxExclusive = f.TaxExclusive;
        e_->SimplifiedTax = f.SimplifiedTax;
        e_->BusinessKind = f.BusinessKind;
        e_->SalesTaxMethod = 0;
        e_->DataType = f.DataType;
        e_->CodeType = f.CodeType;
        int income = 0;
        if (f.DataType == 2) income = f.CodeType == 2 ? 3 : 1;
        if (f.CodeType == 4) income = 4;
        e_->IncomeKind = income;
    }
    QString KomonsakiName() const override { return Q(e_->KomonsakiName); }
    int FiscalYear() const override { return e_->FiscalYear; }
    QDate FiscalFrom() const override { return FromDate(e_->FiscalFrom); }
    QDate FiscalTo() const override { return FromDate(e_->FiscalTo); }
    void SetPeriods(int first, int last, int lastNo) override {
        e_->FirstPeriod = first;
        e_->LastPeriod = last;
        e_->LastPeriodNumber = lastNo;
    }
    TComDataExport& Exporter() { return *e_; }

private:
    std::unique_ptr<TComDataExport> e_;
};

}  // namespace

ProductionBackend::ProductionBackend(AppContext& ctx) : ctx_(ctx), launcher_(ctx.Ui) {
    launcher_.RegisterSyoriClass("TDataSentakuBox", kDataSentakuProcess, [this]() -> std::unique_ptr<TSyoriInstance> {
        if (!dm_) return nullptr;
        auto box = std::make_unique<TDataSentakuBox>(ctx_, *dm_, MainForm);
        box->MenuQueryProc = &ProductionBackend::MenuQueryProc;
        return box;
    });
    ChooseData = [this](QWidget*) {
        const std::string params = exporter_ != nullptr
                                       ? WizardDataSentakuParams(exporter_->KindClass(), exporter_->ProductNumberText)
                                       : WizardDataSentakuParams(1, std::to_string(kExportMajorDataVersion));
        return SyoriKidouProc(QString::fromUtf8(kDataSentakuProcess), 1, QString::fromStdString(params)) == 1 ? 1 : 0;
    };
}

ProductionBackend::~ProductionBackend() {
    if (ctx_.DM == dm_.get()) ctx_.DM = nullptr;
    RemoveDataCheckProc(ctx_);
}

QString ProductionBackend::SystemDrive() { return Q(SystemDriveRoot()); }

int ProductionBackend::ReadAppInfo(AppInfoValues& values) {
    const int result = rendo::ReadAppInfo(ProgramFolder(), ctx_.AppInfo);
    if (result == AppInfoResult::Read) {
        ctx_.CoopEdition = IsCoopEdition(ctx_.AppInfo) ? 1 : 0;
        CopyAppInfo(ctx_.AppInfo, ctx_.CoopEdition != 0, ctx_.Prd);
    }
    values.Oem = Q(ctx_.AppInfo.OEM);
    values.AppTitle = Q(ctx_.AppInfo.AppTitle);
    values.OptionUrl = Q(ctx_.AppInfo.OptionURL);
    return result;
}

std::unique_ptr<WizardExporter> ProductionBackend::CreateExporter(const QString& exePath, std::int32_t wparam,
                                                                  const QString& file) {
    const TExportEnvironment env = MakeExportEnvironment(exePath.toStdString(), ctx_.AppInfo);
    installedVersion_ = env.ProgramVer;
    auto exporter = std::make_unique<THojinZeiGenkaDataExport>(env, wparam, file.toStdString(), ctx_);
    exporter_ = exporter.get();
    return std::make_unique<ExporterAdapter>(std::move(exporter));
}

bool ProductionBackend::InstalledVersionAccepted(const QString& requiredVersion) {
    return CheckVersion(installedVersion_, requiredVersion.toStdString());
}

QString ProductionBackend::DocumentsDir() { return Q(DocumentsFolder()); }

bool ProductionBackend::InitEnvironment() {
    try {
        rendo::InitEnvironment(ctx_);
        return true;
    } catch (...) {
        return false;
    }
}

ExportOutcome ProductionBackend::ExportFile(WizardExporter& exporter) {
    auto& adapter = static_cast<ExporterAdapter&>(exporter);
    try {
        // A bare name lies in the documents folder, as the summary showed it.
        std::string& name = adapter.Exporter().ExportFileName;
        if (!name.empty() && name.find('/') == std::string::npos) name = DocumentsFolder() + "/" + name;
        adapter.Exporter().ExportToFile();
        return {1};
    } catch (const EDataExportError& e) {
        MessageRequest request;
        const bool info = e.ErrorCode == 16 || e.ErrorCode == 6;
        request.kind = info ? MessageKind::Information : MessageKind::Error;
        request.text = std::string(e.what()) + "\r" + e.Detail + "\r";
        ctx_.Ui.ShowMessage(request);
        return {info ? 3 : 4};
    } catch (const std::exception& e) {
        ctx_.Ui.Message(MessageKind::Error, e.what());
        return {4};
    }
}

void ProductionBackend::InstallHooks(bool install) {
    hooks_ = install;
    if (!install) {
        RemoveDataCheckProc(ctx_);
        return;
    }
    if (dm_) InstallDataCheckProc(*dm_);
}

int ProductionBackend::MenuQueryProc(int, const QString&) { return 0; }

int ProductionBackend::SyoriKidouProc(const QString& processName, int modal, const QString& parameters) {
    return launcher_.RunSyori(processName.toStdString(), modal, parameters.toStdString());
}

bool ProductionBackend::CreateDataModule() {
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
    if (hooks_) InstallDataCheckProc(*dm_);
    return true;
}

LogonOutcome ProductionBackend::Logon(QWidget* form) {
    if (!dm_) return LogonOutcome::Unusable;
    TLogonBox box(ctx_, *dm_, form);
    box.MenuQueryProc = &ProductionBackend::MenuQueryProc;
    if (!box.Ready) return LogonOutcome::Unusable;
    return box.ShowModal() == QDialog::Accepted ? LogonOutcome::Ok : LogonOutcome::Cancelled;
}

bool ProductionBackend::GetSysDef() { return dm_ && fnGetSysDef(*dm_); }

void ProductionBackend::LoadGengo() {
    if (dm_) rendo::LoadGengo(*dm_);
}

void ProductionBackend::DeleteLogonInfo() {
    if (dm_) rendo::DeleteLogonInfo(*dm_);
}

bool ProductionBackend::SysDbConnected() { return dm_ && dm_->IBDatabaseDEF.Connected(); }

void ProductionBackend::ConnectSysDb() {
    if (dm_) dm_->fnAccDefConnected(ctx_.SysDef.ServerName, 1);
}

void ProductionBackend::DisconnectSysDb() {
    if (dm_) dm_->IBDatabaseDEF.Close();
}

bool ProductionBackend::AccDbConnected() { return dm_ && dm_->IBDatabaseDAT.Connected(); }

void ProductionBackend::AccDatRelease(bool updateList) {
    if (dm_) dm_->AccDatRelease(ctx_.SysDef.DataPath, 1, updateList ? 1 : 0);
    dataConnected_ = false;
}

bool ProductionBackend::AccDatConnect(bool mark) {
    return dm_ && dm_->fnAccDatConnected(ctx_.SysDef.ServerName, ctx_.SysDef.DataPath, mark ? 1 : 0);
}

void ProductionBackend::ClearLastData() {
    lastDataPath_.clear();
    dataChosen_ = false;
}

bool ProductionBackend::Ask(const std::vector<std::string>& problemLines) {
    MessageRequest q;
    q.kind = MessageKind::Confirmation;
    q.caption = "確認";
    q.buttons = Buttons::Ok | Buttons::Cancel;
    std::vector<std::string> lines = problemLines;
    lines.push_back("データ選択画面を開き、別のデータを選択しますか？");
    for (const auto& l : lines) {
        q.lines.push_back({l});
        q.text += (q.text.empty() ? "" : "\r") + l;
    }
    return ctx_.Ui.ShowMessage(q).result == ModalResult::Ok;
}

void ProductionBackend::ReleaseCompanyDb(int unmark) {
    if (dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease(ctx_.SysDef.DataPath, unmark, 0);
    dataConnected_ = false;
}

// Lets the connection settle before the next one.
static void Settle(UserInterface& ui) {
    QThread::msleep(100);
    ui.ProcessMessages();
}

int ProductionBackend::CheckAfterSelect() {
    if (dataConnected_) ReleaseCompanyDb(0);
    int r = SharedReceive(ctx_.SysDef.SharedAuto != 0);
    if (r > 0) r = CloudShareStep(true);
    if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(0);
    Settle(ctx_.Ui);
    return r > 0 ? 1 : std::min(r, 0);
}

void ProductionBackend::ReleaseForReselect() {
    if (dataConnected_) ReleaseCompanyDb(0);
    if (CloudShareStep(false) > 0) SharedStore();
    if (dm_->IBDatabaseDAT.Connected()) ReleaseCompanyDb(0);
    Settle(ctx_.Ui);
}

int ProductionBackend::SharedReceive(bool automatic) {
    auto& sd = ctx_.SysDef;
    if (ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || sd.DataPath.empty()) return 1;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(sd.DataPath);
    } catch (const std::exception&) {
        ctx_.Ui.Message(MessageKind::Information, "共有データパスの変換に失敗しました。データ選択画面を開きます。");
        return 0;
    }
    if (!(share.KyoyuLock == 1 && share.NetDrive == 0)) return 1;
    if (!automatic) {
        ctx_.Ui.Message(MessageKind::Information, "このデータは共有取得が行われていません。データ選択画面を開きます。");
        return 0;
    }
    // Receiving from the shared server belongs to the package's communication, which this tool lacks.
    ctx_.Ui.Message(MessageKind::Information,
                    "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された"
                    "可能性があります。\r共有データパス: " + share.PasName);
    return 0;
}

int ProductionBackend::SharedStore() {
    auto& sd = ctx_.SysDef;
    if (!dm_ || ctx_.ProgramKind != 0 || ctx_.RunMode != 0 || sd.DataPath.empty()) return 1;
    if (sd.LastVerifyFailed != 0) return 0;
    if (sd.SharedAuto == 0) return 1;
    TDataSentakuListCtl ctl(*dm_);
    ctl.RunMode = ctx_.RunMode;
    TSharePath share;
    try {
        share = ctl.ConvLocalPathToSharePath(sd.DataPath);
    } catch (const std::exception&) {
        ctx_.Ui.Message(MessageKind::Information,
                        "共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。");
        return 0;
    }
    if (!(share.KyoyuLock == 1 && share.NetDrive == 1)) return 1;
    ctx_.Ui.Message(MessageKind::Information,
                    "共有データへの送信はこのプログラムでは行えません。\r共有データパス: " + share.PasName);
    return 0;
}

int ProductionBackend::CloudShareStep(bool receive) {
    if (ctx_.CoopEdition != 0 || ctx_.RunMode == 2) return 1;
    if (ctx_.ProgramKind != 0 || ctx_.AccInf.CLOUD_LINE <= 0) return 1;
    // Cloud sharing is the package's communication feature, which this tool lacks.
    ctx_.Ui.Message(MessageKind::Information, receive ? "クラウド共有データの受信はこのプログラムでは行えません。"
                                                      : "クラウド共有データの送信はこのプログラムでは行えません。");
    return -1;
}

void ProductionBackend::FillFacts() {
    const TACCINF& a = ctx_.AccInf;
    auto date = [](const Date& d) {
        return d.ok() ? QDate(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day()))) : QDate();
    };
    facts_ = ChosenDataFacts{};
    facts_.DataType = a.DATATYPE;
    facts_.KindName = QString::fromStdString(a.DataTypeName);
    facts_.SubKindName = QString::fromStdString(a.CodeTypeName);
    facts_.CodeType = a.CODETYPE;
    facts_.Shougou = QString::fromStdString(a.SHOUGOU);
    facts_.Nendo = a.NENDO;
    facts_.Kishu = date(a.KISHU);
    facts_.Kimatu = date(a.KIMATU);
    facts_.Sime = a.SIME;
    facts_.FirstPeriod = a.FirstPeriodSlot;
    facts_.LastPeriod = a.LastPeriodSlot;
    facts_.LastPeriodNo = a.LastPeriodSlot;
    facts_.TaxExclusive = a.TAXDEFUH;
    facts_.SimplifiedTax = a.TAXKANNI;
    facts_.BusinessKind = a.TAXJIGYOU;
}

int ProductionBackend::SelectData(int /*processKind*/, int openDialog) {
    if (!dm_) return 0;
    auto& sd = ctx_.SysDef;
    sd.DataVersionText.clear();
    int d = sd.DataPath.empty() ? 1 : openDialog;
    int ok = 0;
    bool leave = false;
    while (!leave) {
        if (dataChosen_) {
            if (dm_->IBDatabaseDAT.Connected()) dm_->AccDatRelease(sd.DataPath, 1, 0);
            dataConnected_ = false;
            ReleaseForReselect();
        }
        // Choose until a data connects and may be used.
        for (;;) {
            int r = 1;
            if (d == 1)
                r = ChooseData(MainForm);
            else
                d = 1;
            if (r == 1) {
                ok = 1;
            } else if (dataChosen_) {
                ok = 1;
                sd.DataPath = lastDataPath_;
            } else {
                ok = 0;
                lastDataPath_.clear();
                sd.DataPath.clear();
            }
            if (sd.DataPath.empty()) {
                leave = true;
                break;
            }
            dataConnected_ = dm_->fnAccDatConnected(sd.ServerName, sd.DataPath, 1);
            const bool info = dataConnected_ && dm_->fnGetAccInfo();
            if (dataConnected_ && info) {
                if (CheckAfterSelect() > 0) break;
                sd.DataPath = lastDataPath_;
                continue;
            }
            if (!Ask({"データの接続に失敗しました。"})) {
                ok = 0;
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
        dataConnected_ = dm_->fnAccDatConnected(sd.ServerName, sd.DataPath, 1);
        if (!dataConnected_) {
            problem = {"データの接続に失敗しました。"};
        } else {
            if (!dm_->fnGetAccInfo()) {
                problem = {"データの接続に失敗しました。"};
            } else if (!fnGetExistsOpeDefSisetu(*dm_)) {
                problem = {"このデータを扱う権限がありません。"};
                ReleaseCompanyDb(1);
            } else {
                sd.DataVersionText = fnGetDataBaseVer(*dm_);
                const std::string required = exporter_ != nullptr ? exporter_->RequiredVersion : std::string();
                if (!CheckVersion(sd.DataVersionText, required)) {
                    problem = {"このプログラムで処理できるデータバージョンに達していません。",
                               "データバージョン:" + required + "以降のデータを選択して下さい。"};
                    ReleaseCompanyDb(1);
                } else {
                    passed = true;
                }
            }
            lastDataPath_ = sd.DataPath;
        }
        if (passed) break;
        ctx_.Ui.HideProgress();
        if (!Ask(problem)) {
            ok = 0;
            break;
        }
    }
    if (ok == 0 && dataChosen_) ReleaseForReselect();
    if (ok == 1 && dataConnected_) FillFacts();
    return ok == 1 && dataConnected_ ? 1 : 0;
}

QString ProductionBackend::DateText(const QDate& d) {
    return QString::asprintf("%4d年%2d月%2d日", d.year(), d.month(), d.day());
}

}  // namespace rendo::ui
