#include "ui/production_backend.h"

#include <QApplication>
#include <QDialog>

#include "acc/list/data_kensaku.h"
#include "acc/road/data_list_offer.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "acc/store/linkage_memo.h"
#include "export/depreciation_export.h"
#include "platform/known_folders.h"
#include "session/shown_messages.h"
#include "ui/data_sentaku_box.h"
#include "ui/logon_box.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QDate FromDate(const Date& d) {
    if (!d.ok()) return {};
    return QDate(int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())));
}

Date ToDate(const QDate& d) {
    return d.isValid() ? MakeDate(d.year(), unsigned(d.month()), unsigned(d.day())) : Date{};
}

// The form's view of the depreciation exporter: its kind and envelope, and the job the form
// builds (the data's facts, the conditions, the file name) as a value of its own, which the
// summary and Finish hand to the session.
class ExporterAdapter : public WizardExporter {
public:
    ExporterAdapter(std::unique_ptr<THojinZeiGenkaDataExport> e, ExportSession& session)
        : e_(std::move(e)), session_(session), job_(e_->Job()) {}
    ~ExporterAdapter() override { session_.ForgetExporter(); }
    QString KindCode() const override { return Q(e_->KindCode); }
    QString BusinessPrefix() const override { return Q(e_->GyoumuPrefix); }
    QString SourceName() const override { return Q(e_->ProgramName); }
    QString TargetName() const override { return Q(e_->TargetName); }
    QString TitleText() const override { return Q(e_->Title); }
    QString RequiredVersion() const override { return Q(e_->RequiredVersion); }
    QString ExportFileName() const override { return Q(job_.Target); }
    void SetExportFileName(const QString& name) override { job_.Target = name.toStdString(); }
    // The facts the form shows are the ones the file gets.
    void CopyData(const QString& dataPath, const ChosenDataFacts& facts) override {
        ExportFacts f;
        f.Name = facts.Shougou.toStdString();
        f.FiscalYear = facts.Nendo;
        f.From = ToDate(facts.Kishu);
        f.To = ToDate(facts.Kimatu);
        f.ClosingDay = facts.Sime;
        f.FirstPeriod = facts.FirstPeriod;
        f.LastPeriod = facts.LastPeriod;
        f.LastPeriodNumber = facts.LastPeriodNo;
        f.TaxExclusive = facts.TaxExclusive;
        f.SimplifiedTax = facts.SimplifiedTax;
        f.BusinessKind = facts.BusinessKind;
        f.DataType = facts.DataType;
        f.CodeType = facts.CodeType;
        job_.TakeFacts(f, dataPath.toStdString());
    }
    QString KomonsakiName() const override { return Q(job_.Facts.Name); }
    int FiscalYear() const override { return job_.Facts.FiscalYear; }
    QDate FiscalFrom() const override { return FromDate(job_.Facts.From); }
    QDate FiscalTo() const override { return FromDate(job_.Facts.To); }
    ExportConditions Conditions() const override {
        ExportConditions c;
        c.FirstPeriod = job_.Facts.FirstPeriod;
        c.LastPeriod = job_.Facts.LastPeriod;
        c.LastPeriodNo = job_.Facts.LastPeriodNumber;
        c.ClosingDay = job_.Facts.ClosingDay;
        c.TaxExclusive = job_.Facts.TaxExclusive;
        c.SimplifiedTax = job_.Facts.SimplifiedTax;
        c.SalesTaxMethod = job_.SalesTaxMethod;
        c.DataType = job_.Facts.DataType;
        c.IncomeKind = job_.IncomeKind;
        c.Rounding = job_.RoundingKind;
        c.InnerDetail = job_.Flag != 0;
        return c;
    }
    void SetConditions(const ExportConditions& c) override {
        job_.Facts.FirstPeriod = c.FirstPeriod;
        job_.Facts.LastPeriod = c.LastPeriod;
        job_.Facts.LastPeriodNumber = c.LastPeriodNo;
        job_.Facts.TaxExclusive = c.TaxExclusive;
        job_.IncomeKind = c.IncomeKind;
        job_.RoundingKind = c.Rounding;
        job_.Flag = c.InnerDetail ? 1 : 0;
    }

    const ExportJob& Job() const { return job_; }

private:
    std::unique_ptr<THojinZeiGenkaDataExport> e_;
    ExportSession& session_;
    ExportJob job_;
};

const ExportJob& JobOf(const WizardExporter& exporter) { return dynamic_cast<const ExporterAdapter&>(exporter).Job(); }

}  // namespace

ProductionBackend::ProductionBackend(AppContext& ctx) : ctx_(ctx), session_(ctx), launcher_(ctx.Ui) {
    launcher_.RegisterSyoriClass("TDataSentakuBox", kDataSentakuProcess, [this]() -> std::unique_ptr<TSyoriInstance> {
        TDM* dm = session_.DataModule();
        if (dm == nullptr) return nullptr;
        auto box = std::make_unique<TDataSentakuBox>(ctx_, *dm, MainForm);
        box->MenuQueryProc = &ProductionBackend::MenuQueryProc;
        const std::string& current = session_.Chosen().DataPath;
        box->OpeningFolder = current.empty() ? ctx_.OpeSettings.DataDir() : current;
        box->OnChosen = [this](const std::string& local, const std::string& registered) {
            picked_ = ChosenData{local, registered};
        };
        return box;
    });
    ChooseData = [this](QWidget*) {
        const THojinZeiGenkaDataExport* e = session_.Exporter();
        const std::string params = e != nullptr ? WizardDataSentakuParams(e->KindClass(), e->ProductNumberText)
                                                : WizardDataSentakuParams(1, std::to_string(kExportMajorDataVersion));
        picked_.reset();
        if (SyoriKidouProc(QString::fromUtf8(kDataSentakuProcess), 1, QString::fromStdString(params)) != 1)
            return std::optional<ChosenData>();
        return picked_;
    };
    session_.ChooseData = [this] { return ChooseData ? ChooseData(MainForm) : std::nullopt; };
}

ProductionBackend::~ProductionBackend() { RemoveDataCheckProc(ctx_); }

QString ProductionBackend::SystemDrive() { return Q(SystemDriveRoot()); }

AppInfoResult ProductionBackend::ReadAppInfo(AppInfoValues& values) {
    const AppInfoResult result = session_.ReadAppInfo();
    values.Oem = Q(ctx_.AppInfo.OEM);
    values.AppTitle = Q(ctx_.AppInfo.AppTitle);
    values.OptionUrl = Q(ctx_.AppInfo.OptionURL);
    return result;
}

std::unique_ptr<WizardExporter> ProductionBackend::CreateExporter(const QString& exePath, std::int32_t wparam,
                                                                  const QString& file) {
    auto exporter = session_.CreateExporter(exePath.toStdString(), wparam, file.toStdString());
    if (!exporter) return nullptr;
    return std::make_unique<ExporterAdapter>(std::move(exporter), session_);
}

QString ProductionBackend::ExporterFailureText() { return Q(session_.ExporterFailure()); }

QString ProductionBackend::OutputTargetRefusal(const QString& target) {
    const auto refused = session_.OutputTargetRefusal(target.toStdString());
    return refused ? Q(*refused) : QString();
}

bool ProductionBackend::InstalledVersionAccepted(const QString&) { return session_.InstalledVersionAccepted(); }

QString ProductionBackend::DocumentsDir() { return Q(DocumentsFolder()); }

bool ProductionBackend::InitEnvironment(QString& failureText) {
    if (const auto failure = session_.InitEnvironment()) {
        failureText = Q(*failure);
        return false;
    }
    return true;
}

bool ProductionBackend::CreateDataModule() {
    if (!session_.CreateDataModule()) return false;
    if (hooks_) InstallDataCheckProc(*session_.DataModule());
    return true;
}

ExportOutcome ProductionBackend::ExportFile(WizardExporter& exporter) { return session_.Export(JobOf(exporter)); }

void ProductionBackend::InstallHooks(bool install) {
    hooks_ = install;
    if (!install) {
        RemoveDataCheckProc(ctx_);
        return;
    }
    if (TDM* dm = session_.DataModule()) InstallDataCheckProc(*dm);
}

int ProductionBackend::MenuQueryProc(int, const QString&) { return 0; }

int ProductionBackend::SyoriKidouProc(const QString& processName, int modal, const QString& parameters) {
    const int result = launcher_.RunSyori(processName.toStdString(), modal, parameters.toStdString());
    // The dialog is gone: the windows it covered repaint before the chosen data is connected,
    // which holds the event loop. Painted directly: letting events through here would run timers
    // in the middle of the step.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow()) window->repaint();
    return result;
}

LogonOutcome ProductionBackend::Logon(QWidget* form) {
    TDM* dm = session_.DataModule();
    if (dm == nullptr) return LogonOutcome::Unusable;
    TLogonBox box(ctx_, *dm, form);
    box.MenuQueryProc = &ProductionBackend::MenuQueryProc;
    if (!box.Ready) return LogonOutcome::Unusable;
    if (box.ShowModal() != QDialog::Accepted) return LogonOutcome::Cancelled;
    session_.SetLoggedOn();
    return LogonOutcome::Ok;
}

bool ProductionBackend::GetSysDef() { return session_.GetSysDef(); }

void ProductionBackend::LoadGengo() { session_.LoadGengo(); }

void ProductionBackend::DisconnectSysDb() {
    if (TDM* dm = session_.DataModule()) dm->IBDatabaseDEF.Close();
}

bool ProductionBackend::AccDbConnected() {
    TDM* dm = session_.DataModule();
    return dm != nullptr && dm->IBDatabaseDAT.Connected();
}

void ProductionBackend::AccDatRelease(bool) { session_.GiveUpData(); }

void ProductionBackend::FillFacts() {
    const TACCINF& a = ctx_.AccInf;
    facts_ = ChosenDataFacts{};
    facts_.DataType = a.DATATYPE;
    facts_.KindName = Q(a.DataTypeName);
    facts_.SubKindName = Q(a.CodeTypeName);
    facts_.CodeType = a.CODETYPE;
    facts_.Shougou = Q(a.SHOUGOU);
    facts_.Nendo = a.NENDO;
    facts_.Kishu = FromDate(a.KISHU);
    facts_.Kimatu = FromDate(a.KIMATU);
    facts_.Sime = a.SIME;
    facts_.FirstPeriod = a.FirstPeriodSlot;
    facts_.LastPeriod = a.LastPeriodSlot;
    facts_.LastPeriodNo = a.LastPeriodSlot;
    facts_.TaxExclusive = a.TAXDEFUH;
    facts_.SimplifiedTax = a.TAXKANNI;
    facts_.BusinessKind = a.TAXJIGYOU;
    facts_.Rounding = a.SDAI_HASUU1;
}

int ProductionBackend::SelectData(int /*processKind*/, int openDialog) {
    const bool chosen = session_.SelectData(openDialog != 0);
    if (chosen) FillFacts();
    return chosen ? 1 : 0;
}

std::optional<QStringList> ProductionBackend::PreviewExport(WizardExporter& exporter) {
    THojinZeiGenkaDataExport* depreciation = session_.Exporter();
    if (depreciation == nullptr || session_.DataModule() == nullptr) return QStringList();
    QStringList lines;
    try {
        BusyCursor busy(ctx_.Ui);
        session_.Prepare(JobOf(exporter));
        for (const std::string& line : depreciation->Summary.Table()) lines << Q(line);
    } catch (const EExportStopped&) {
        return std::nullopt;
    } catch (const EDataExportError& e) {
        lines << Q(e.what());
    } catch (const std::exception& e) {
        lines << QStringLiteral("連動内容を集計できませんでした。") + Q(e.what());
    }
    return lines;
}

DateTexts ProductionBackend::Dates() { return DateTexts(ctx_.Gengo, ctx_.OpeSettings.ShowWareki); }

void ProductionBackend::SaveLinkageMemo() {
    if (TDM* dm = session_.DataModule()) Shown(ctx_.Ui, rendo::SaveLinkageMemo(*dm));
}

void ProductionBackend::StoreLinkageMemo() {
    if (TDM* dm = session_.DataModule()) Shown(ctx_.Ui, rendo::StoreLinkageMemo(*dm));
}

}  // namespace rendo::ui
