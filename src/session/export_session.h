#pragma once
// One run of the linkage from start-up to the end: the application information and the exporter,
// the environment and the data module, the operator's settings after the logon, the chosen data
// with its checks and its shared and cloud copies, the export, and the release at the end. The
// wizard and the command line both drive it; whatever asks the user goes through the context's
// user interface.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acc/records/app_context.h"
#include "acc/records/session_info.h"
#include "acc/road/data_pick_check.h"
#include "env/app_info.h"
#include "export/com_data_export.h"
#include "session/session_outcomes.h"

namespace rendo {

class TDM;
class THojinZeiGenkaDataExport;
struct TACCINF;

struct SessionOptions {
    // A problem with the chosen data is a question "choose another?"; a face that cannot choose
    // again reports it as an error instead.
    bool ChooseAgain = true;
    // Pause after the company database was given up, before it is connected again.
    std::chrono::milliseconds Settle{100};
    // Set from a signal handler: the road stops at its next step.
    const volatile std::sig_atomic_t* Stop = nullptr;
    // Told the name of each step as it begins ("open", "export", "saved", "release").
    std::function<void(std::string_view step)> OnStep;
    // How a folder named beforehand is checked: the recovery hint of the state box and where the
    // data password comes from.
    PickCheckOptions Pick;
    // The last line of the message for a data whose release failed: how this face recovers it.
    std::string ReleaseHint = "データ選択画面の情報ボタンからデータの状態を回復して下さい。";
};

// The data this run works on, as the chooser found it.
struct ChosenData {
    std::string DataPath;        // the folder as this computer reaches it
    std::string RegisteredPath;  // the folder as the data list names it; empty when not from the list
};

class ExportSession {
public:
    explicit ExportSession(AppContext& ctx, SessionOptions options = {});
    // Ends the run: the data released, the logon record deleted.
    ~ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    // --- Start-up, after the single-instance guards ---
    // Reads AppInfo.ini; when read, decides the co-op edition and fills the product settings.
    AppInfoResult ReadAppInfo();
    // The message for a result other than Read.
    static std::string AppInfoFailureText(AppInfoResult result);
    // The exporter with the caller's WPARAM and file; the caller owns it and the session uses it
    // until ForgetExporter. None when the installed product cannot be read (ExporterFailure says why).
    std::unique_ptr<THojinZeiGenkaDataExport> CreateExporter(const std::string& exePath, std::int32_t startValue,
                                                             const std::string& file);
    // Why no exporter was made, else the general start-up failure.
    std::string ExporterFailure() const;
    void ForgetExporter() { exporter_ = nullptr; }
    THojinZeiGenkaDataExport* Exporter() const { return exporter_; }
    static constexpr const char* kExporterFailedText =
        "起動情報の初期化に失敗しました。アプリケーションを強制終了します。";
    // The installed product is new enough for the exporter; else the refusal text.
    bool InstalledVersionAccepted() const;
    std::string InstalledVersionRefusal() const;
    static std::string VersionRefusalText(const std::string& appTitle, const std::string& required);
    // The environment record and the data module; the text to show when it failed.
    std::optional<std::string> InitApplication();
    std::optional<std::string> InitEnvironment();
    bool CreateDataModule();
    TDM* DataModule() const { return dm_.get(); }

    // --- The operator ---
    // The logon let `op` in (its record now exists and goes at the end).
    void SetLoggedOn(const TLoggedOnOperator& op) {
        operator_ = op;
        loggedOn_ = true;
    }
    bool LoggedOn() const { return loggedOn_; }
    // The operator let in by the logon; empty before it.
    const TLoggedOnOperator& Operator() const { return operator_; }
    // The operator's settings and the era table. On failure the logon record is deleted.
    bool LoadOperatorSettings();
    bool GetSysDef();
    void LoadGengo();
    // Deletes the operator's logon record and disconnects the system database.
    void EndLogon();

    // --- The data ---
    using Chooser = std::function<std::optional<ChosenData>()>;
    // Before a face lets the operator choose: the data selected before is given up (released with
    // its shared and cloud steps) so that the chooser finds it free.
    void GiveUpForChoice();
    // Connects `chosen` with the in-use mark and checks it until a data passes or the user gives
    // up. After a problem the user may choose another from `chooseAgain` (nothing: back to the data
    // selected before). Nothing chosen (no folder) selects the data selected before again, if any.
    // True: connected and usable.
    bool SelectData(const ChosenData& chosen, const Chooser& chooseAgain = {});
    // The same road for a folder named beforehand (the command line, a row of a batch): the checks
    // of picking with this session's PickCheckOptions, then SelectData's. No second choice.
    bool OpenFolder(const std::string& folder);
    // The data selected, or being selected.
    const ChosenData& Chosen() const { return chosen_; }
    // The selected data's facts, read when it passed the checks.
    const ExportFacts& Facts() const { return facts_; }
    // The export of the selected data into `target`: its facts and folder, the conditions that
    // follow the data.
    ExportJob JobFor(const std::string& target) const;
    bool DataConnected() const { return dataConnected_; }
    // Gives up a data that was not taken: the in-use mark goes, the data list stays as it was.
    void GiveUpData();
    // Forgets the data chosen earlier (a new run of the wizard page).
    void ClearLastData();
    // Writes `job` (a bare target lies in the documents folder) beside its target under a temporary
    // name and renames it over the target only when complete; a stop that came meanwhile discards it
    // (Interrupted). The display catches up between batches of rows. Tells the user about an
    // export error.
    ExportOutcome Export(const ExportJob& job);
    // Every section of `job` made as Export makes it, nothing saved: fills the exporter's summary.
    // Made when the whole file could have been written.
    ExportOutcome DryRun(const ExportJob& job);
    // The wizard's summary pass: the file made for `job` under its temporary name beside the
    // target and kept there, the exporter's summary filled from the same pass. Export puts this
    // file in place while the data is still held when the job has not changed, so the totals shown
    // are the file's and the data is read once. Shows a cancellable progress; throws what the
    // export throws, EExportStopped when cancelled. Without a target, a dry run. Called again for
    // the same job, it keeps what it made.
    void Prepare(const ExportJob& job);
    // A prepared file waits for Export.
    bool Prepared() const { return prepared_ != nullptr; }
    // The linkage settings written at the end remember `job`'s company and target.
    void RememberJob(const ExportJob& job);
    // Why `target` may not be the intermediate file, else nothing: a link another account planted
    // in a shared folder on its way, or a database or settings file of this environment (the system
    // database, any company database or its information file, the local, linkage, tool and
    // application settings, the registry file, the linkage memo), compared after resolving links.
    // Export and Prepare refuse such a target themselves; the faces ask before anything is opened.
    std::optional<std::string> OutputTargetRefusal(const std::string& target) const;
    // Releases the connected data at the end: cloud send, release with the in-use mark and the
    // data-list row, shared store. False when the data stays marked in use; the message says so
    // and how to recover it.
    bool ReleaseData();
    // ReleaseData and EndLogon; safe to call again. False when a release failed.
    bool End();
    // Writes the linkage settings (Syousei.ini) once, at the end of a run; a failure is shown as a
    // warning and changes nothing else.
    bool SaveLinkageSettings();

    // What the face set up; the data password may be given once the program has read it.
    SessionOptions& Options() { return options_; }

    // A fatal database error asked the program to end.
    bool Terminating() const { return ctx_.TerminateRequested; }
    bool Stopped() const { return options_.Stop != nullptr && *options_.Stop != 0; }

    // --- Steps of the road, named as the faces and tests know them ---
    StepResult CheckAfterSelect();
    void ReleaseForReselect();
    StepResult SharedReceive(bool automatic);
    StepResult SharedStore();
    StepResult CloudShareStep(ShareDirection direction);

private:
    std::optional<ExportOutcome> Guarded(const std::function<void()>& work);
    void Step(std::string_view name) const {
        if (options_.OnStep) options_.OnStep(name);
    }
    bool Ask(const std::vector<std::string>& problem);
    // The data chosen before, with its shared and cloud steps.
    void ReleaseChosen();
    void ReleaseCompanyDb(bool unmark);
    void Settle();
    std::string RequiredVersion() const;

    AppContext& ctx_;
    SessionOptions options_;
    std::unique_ptr<TDM> dm_;
    THojinZeiGenkaDataExport* exporter_ = nullptr;
    std::string installedVersion_;
    std::string exporterFailure_;
    bool loggedOn_ = false;
    TLoggedOnOperator operator_;
    bool dataChosen_ = false;
    bool dataConnected_ = false;
    bool settingsSaved_ = false;
    ChosenData chosen_;
    ExportFacts facts_;
    struct PreparedFile;
    std::unique_ptr<PreparedFile> prepared_;  // dropped, with its file, whenever the data changes
};

// The company information as the session and the faces use it.
ExportFacts FactsOf(const TACCINF& info);

}  // namespace rendo
