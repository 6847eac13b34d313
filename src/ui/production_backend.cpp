/*
 * Connects the application's backend calls to an ExportSession and a process launcher; most
 * methods convert between QString and std::string and forward to the session. The constructor
 * registers the data-selection dialog as a launchable process. It also sets ChooseData to run that
 * dialog modally and return the pair its OnChosen callback left in picked_. CreateDataModule may
 * install the data-check hook and, once, an idle handler that ends resting server reads.
 * InstallHooks decides whether later data modules get that hook. Logon, SelectData and
 * PreviewExport combine several session calls with dialogs, busy cursors and exception handling,
 * and return result codes that the caller checks.
 */
#include "ui/production_backend.h"

#include <QAbstractEventDispatcher>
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
#include "ui/qt_user_interface.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The form's view of the depreciation exporter: its kind and envelope.
class ExporterAdapter : public WizardExporter {
public:
    // Takes ownership of the exporter, and its destructor calls ForgetExporter on the session as
    // the adapter and its exporter go away.
    ExporterAdapter(std::unique_ptr<THojinZeiGenkaDataExport> e, ExportSession& session)
        : e_(std::move(e)), session_(session) {}
    ~ExporterAdapter() override { session_.ForgetExporter(); }
    QString KindCode() const override { return Q(e_->KindCode); }
    QString BusinessPrefix() const override { return Q(e_->GyoumuPrefix); }
    QString SourceName() const override { return Q(e_->ProgramName); }
    QString TargetName() const override { return Q(e_->TargetName); }
    QString TitleText() const override { return Q(e_->Title); }
    QString RequiredVersion() const override { return Q(e_->RequiredVersion); }
    QString RememberedFile() const override { return Q(e_->LastExportFile); }

private:
    std::unique_ptr<THojinZeiGenkaDataExport> e_;
    ExportSession& session_;
};

}  // namespace

ProductionBackend::ProductionBackend(AppContext& ctx) : ctx_(ctx), session_(ctx), launcher_(ctx.Ui) {
    // The factory returns null when no data module exists yet. The dialog opens in the folder of
    // the data chosen last, or the settings' data folder when nothing was chosen.
    launcher_.RegisterSyoriClass("TDataSentakuBox", kDataSentakuProcess, [this]() -> std::unique_ptr<TSyoriInstance> {
        TDM* dm = session_.DataModule();
        if (dm == nullptr) return nullptr;
        auto box = std::make_unique<TDataSentakuBox>(ctx_, *dm, session_.Operator(), MainForm);
        box->MenuQueryProc = &ProductionBackend::MenuQueryProc;
        const std::string& current = session_.Chosen().DataPath;
        box->OpeningFolder = current.empty() ? ctx_.OpeSettings.DataDir() : current;
        box->OnChosen = [this](const std::string& local, const std::string& registered) {
            picked_ = ChosenData{local, registered};
        };
        return box;
    });
    // Without an exporter the parameters default to kind 1 and the major export data version.
    // picked_ is cleared first, so a pick from an earlier run is never returned. A run ending with
    // 1 but no OnChosen call still yields an empty optional.
    ChooseData = [this](QWidget*) {
        const THojinZeiGenkaDataExport* e = session_.Exporter();
        const std::string params = e != nullptr ? WizardDataSentakuParams(e->KindClass(), e->ProductNumberText)
                                                : WizardDataSentakuParams(1, std::to_string(kExportMajorDataVersion));
        picked_.reset();
        if (SyoriKidouProc(QString::fromUtf8(kDataSentakuProcess), 1, QString::fromStdString(params)) != 1)
            return std::optional<ChosenData>();
        return picked_;
    };
}

// Drops the idle handler before the session it captures goes away, then removes the data-check
// hook.
ProductionBackend::~ProductionBackend() {
    QObject::disconnect(idle_);
    RemoveDataCheckProc(ctx_);
}

QString ProductionBackend::SystemDrive() { return Q(SystemDriveRoot()); }

AppInfoResult ProductionBackend::ReadAppInfo(AppInfoValues& values) {
    const AppInfoResult result = session_.ReadAppInfo();
    values.Oem = Q(ctx_.AppInfo.OEM);
    values.AppTitle = Q(ctx_.AppInfo.AppTitle);
    values.OptionUrl = Q(ctx_.AppInfo.OptionURL);
    return result;
}

// A failed creation gives null; ExporterFailureText then supplies the reason.
std::unique_ptr<WizardExporter> ProductionBackend::CreateExporter(const QString& exePath, std::int32_t wparam,
                                                                  const QString& file) {
    auto exporter = session_.CreateExporter(exePath.toStdString(), wparam, file.toStdString());
    if (!exporter) return nullptr;
    return std::make_unique<ExporterAdapter>(std::move(exporter), session_);
}

QString ProductionBackend::ExporterFailureText() { return Q(session_.ExporterFailure()); }

// An empty string means the target is accepted.
QString ProductionBackend::OutputTargetRefusal(const QString& target) {
    const auto refused = session_.OutputTargetRefusal(target.toStdString());
    return refused ? Q(*refused) : QString();
}

bool ProductionBackend::InstalledVersionAccepted(const QString&) { return session_.InstalledVersionAccepted(); }

QString ProductionBackend::DocumentsDir() { return Q(DocumentsFolder()); }

// The session returns an optional failure text; a present value means the setup failed.
bool ProductionBackend::InitEnvironment(QString& failureText) {
    if (const auto failure = session_.InitEnvironment()) {
        failureText = Q(*failure);
        return false;
    }
    return true;
}

// The hook is installed only if InstallHooks(true) came earlier. The idle connection is made once,
// since a connected idle_ skips the block on later calls.
bool ProductionBackend::CreateDataModule() {
    if (!session_.CreateDataModule()) return false;
    if (hooks_) InstallDataCheckProc(*session_.DataModule());
    // The display thread's loop waits for the operator: reads left open on the server for a next
    // step that does not come at once are ended, but not under a step running on a worker.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(); dispatcher != nullptr && !idle_) {
        // aboutToBlock fires each time the event loop is about to wait. The check on
        // LongStepRunning leaves reads open while a worker step uses them.
        idle_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            const auto* qtUi = dynamic_cast<const QtUserInterface*>(&ctx_.Ui);
            if (qtUi != nullptr && qtUi->LongStepRunning()) return;
            if (TDM* dm = session_.DataModule()) dm->EndRestingReads();
        });
    }
    return true;
}

// The session remembers the rewritten target, but the export itself writes to the job's original
// target.
ExportOutcome ProductionBackend::ExportFile(const ExportJob& job) {
    // The settings remember the file as written: a bare name in the documents folder.
    ExportJob written = job;
    written.Target = RememberedExportTarget(job.Target);
    session_.RememberJob(written);
    return session_.Export(job);
}

// The flag is kept so that a data module created later also gets the hook in CreateDataModule.
void ProductionBackend::InstallHooks(bool install) {
    hooks_ = install;
    if (!install) {
        RemoveDataCheckProc(ctx_);
        return;
    }
    if (TDM* dm = session_.DataModule()) InstallDataCheckProc(*dm);
}

// Answers 0 to every menu query.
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

// Unusable means there is no data module or the box did not finish building; Cancelled means any
// close other than accept. The operator reaches the session only on accept.
LogonDialogOutcome ProductionBackend::Logon(QWidget* form) {
    TDM* dm = session_.DataModule();
    if (dm == nullptr) return LogonDialogOutcome::Unusable;
    TLogonBox box(ctx_, *dm, form);
    box.MenuQueryProc = &ProductionBackend::MenuQueryProc;
    if (!box.Ready) return LogonDialogOutcome::Unusable;
    if (box.ShowModal() != QDialog::Accepted) return LogonDialogOutcome::Cancelled;
    session_.SetLoggedOn(box.Operator);
    return LogonDialogOutcome::LoggedOn;
}

bool ProductionBackend::GetSysDef() { return session_.GetSysDef(); }

void ProductionBackend::LoadGengo() { session_.LoadGengo(); }

// Closes only the system database connection; the accounting data connection is left as it is.
void ProductionBackend::DisconnectSysDb() {
    if (TDM* dm = session_.DataModule()) dm->IBDatabaseDEF.Close();
}

bool ProductionBackend::AccDbConnected() {
    TDM* dm = session_.DataModule();
    return dm != nullptr && dm->IBDatabaseDAT.Connected();
}

void ProductionBackend::AccDatRelease(bool) { session_.GiveUpData(); }

// Returns 0 without a data module. The current data is given up before the previous choice is
// read. The dialog opens when asked for or when no path was chosen before; otherwise the previous
// choice is reused. A cancelled dialog passes an empty ChosenData, and the chooser goes along so
// the session can ask again.
int ProductionBackend::SelectData(int /*processKind*/, int openDialog) {
    if (session_.DataModule() == nullptr) return 0;
    const ExportSession::Chooser choose = [this] { return ChooseData ? ChooseData(MainForm) : std::nullopt; };
    session_.GiveUpForChoice();
    const ChosenData& before = session_.Chosen();
    const std::optional<ChosenData> chosen =
        openDialog != 0 || before.DataPath.empty() ? choose() : std::optional<ChosenData>(before);
    return session_.SelectData(chosen.value_or(ChosenData{}), choose) ? 1 : 0;
}

// Returns an empty list when there is nothing to preview, and nullopt only when the export was
// stopped. Export errors become one extra line after any lines already collected, and other errors
// a line with a fixed prefix. The busy cursor lasts for the try block only.
std::optional<QStringList> ProductionBackend::PreviewExport(const ExportJob& job) {
    THojinZeiGenkaDataExport* depreciation = session_.Exporter();
    if (depreciation == nullptr || session_.DataModule() == nullptr) return QStringList();
    QStringList lines;
    try {
        BusyCursor busy(ctx_.Ui);
        session_.RememberJob(job);
        session_.Prepare(job);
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

// Save and Store differ only in the linkage-memo call. Each shows its returned messages and does
// nothing when no data module exists.
void ProductionBackend::SaveLinkageMemo() {
    if (TDM* dm = session_.DataModule()) Shown(ctx_.Ui, rendo::SaveLinkageMemo(*dm));
}

void ProductionBackend::StoreLinkageMemo() {
    if (TDM* dm = session_.DataModule()) Shown(ctx_.Ui, rendo::StoreLinkageMemo(*dm));
}

}  // namespace rendo::ui
