#include "ui/production_backend.h"

#include "env/environment.h"
#include "env/product_settings.h"
#include "export/depreciation_export.h"
#include "platform/known_folders.h"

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

QString ProductionBackend::SystemDrive() { return Q(SystemDriveRoot()); }

int ProductionBackend::ReadAppInfo(AppInfoValues& values) {
    const int result = rendo::ReadAppInfo(ProgramFolder(), ctx_.AppInfo);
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
        adapter.Exporter().ExportToFile();
        return {1};
    } catch (const EDataExportError& e) {
        MessageRequest request;
        const bool info = e.ErrorCode == 16 || e.ErrorCode == 6;
        request.kind = info ? MessageKind::Information : MessageKind::Error;
        request.text = std::string(e.what()) + "\r" + e.Detail + "\r";
        ctx_.Ui.ShowMessage(request);
        return {info ? 3 : 4};
    }
}

QString ProductionBackend::DateText(const QDate& d) {
    return QString::asprintf("%4d年%2d月%2d日", d.year(), d.month(), d.day());
}

}  // namespace rendo::ui
