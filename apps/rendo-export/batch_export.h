#pragma once
// --all over several data at once. Each worker thread exports through a context, data module,
// session and exporter of its own, copied from the run after its logon: it opens its own
// connections but never logs on, so the run's one logon record is shared and deleted by the run
// alone. Workers take the next data from a shared counter. What they print reaches the shared
// streams whole: progress lines one at a time, a data's messages together with its outcome, the
// files made in the order of the data.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "acc/records/app_context.h"
#include "platform/console_user_interface.h"
#include "session/export_session.h"
#include "session/session_outcomes.h"

namespace rendo {
class THojinZeiGenkaDataExport;
}

namespace rendo::cli {

using StepFunction = std::function<void(std::string_view step)>;

inline constexpr const char* kFileFailedText = "中間ファイルの作成に失敗しました。\r";

// What became of one data.
struct DataExport {
    // A data that stays marked in use after its export fails the outcome.
    ExportOutcome Outcome = ExportOutcome::Failed;
    // The file was made, whatever the release.
    bool FileMade = false;
    // The company whose facts reached the export; none when the data was not opened.
    std::optional<std::string> Company;
};

// The folder given is the one chosen: checked like the selection dialog checks it, opened,
// exported into `file` (nothing written for a dry run) and released. The session is logged on.
DataExport ExportChosenData(ExportSession& session, AppContext& ctx, const StepFunction& step,
                            const std::string& folder, const std::string& file, bool dryRun = false);

// What exports one data of a batch: the run itself, or a worker.
class DataRoad {
public:
    virtual ~DataRoad() = default;
    virtual ExportOutcome ExportData(const std::string& folder, const std::string& file) = 0;
    // A fatal database error asked this road to end.
    virtual bool Terminating() const = 0;
    // What the road's user interface said since the last call; empty for a road that writes
    // straight to standard error.
    virtual std::string TakeMessages() { return {}; }
    // The data was refused before it was opened: nothing of it reached the exporter.
    virtual void Skip() {}
};

// A worker's road, made from the logged-on run `main`. It connects the system database itself.
class WorkerRoad final : public DataRoad {
public:
    WorkerRoad(const AppContext& main, const std::string& exePath, SessionOptions options);
    WorkerRoad(const WorkerRoad&) = delete;
    WorkerRoad& operator=(const WorkerRoad&) = delete;

    // The system database is connected: the road can export.
    bool Ready() const { return ready_; }
    ExportOutcome ExportData(const std::string& folder, const std::string& file) override;
    bool Terminating() const override { return ctx_.TerminateRequested; }
    std::string TakeMessages() override;
    void Skip() override { copiedCompany_.reset(); }
    // The company whose facts the last ExportData exported; none when it stopped before.
    const std::optional<std::string>& CopiedCompany() const { return copiedCompany_; }
    // Releases whatever is still open; the messages that gave.
    std::string End();

private:
    std::ostringstream messages_;
    ConsoleUserInterface ui_;
    AppContext ctx_;
    std::unique_ptr<THojinZeiGenkaDataExport> exporter_;
    StepFunction step_;
    ExportSession session_;
    bool ready_ = false;
    std::optional<std::string> copiedCompany_;
};

// The batch's output. Standard error: "[i/n] ..." lines and messages, each write whole; standard
// output: the files made, in the order of the data whatever order they are finished in.
class BatchReport {
public:
    BatchReport(std::size_t count, std::ostream& out, std::ostream& err);

    // "[i/n] text" (i counted from 0 here, from 1 on the line).
    void Line(std::size_t i, const std::string& text);
    // Messages as they stand.
    void Write(const std::string& text);
    // The data's messages held back by its road, then its outcome; a file made goes to standard output.
    void Finished(std::size_t i, ExportOutcome outcome, const std::string& file, const std::string& messages = {});
    // The worst outcome by exit status (the first of equals).
    ExportOutcome Worst() const;
    // "完了: 対象 n 件、作成 … 件、情報 … 件、失敗 … 件", with "、中断 k 件" for data stopped half-way and
    // "、未処理 k 件" for data never finished, so that the counts add up to the data.
    void Summary();

private:
    void WriteMadeInOrder();

    mutable std::mutex mutex_;
    std::size_t count_;
    std::ostream& out_;
    std::ostream& err_;
    int made_ = 0, information_ = 0, failed_ = 0, interrupted_ = 0;
    std::size_t done_ = 0;
    ExportOutcome worst_ = ExportOutcome::Made;
    std::vector<bool> finished_;
    std::vector<std::string> files_;  // the file made for each data; empty for none
    std::size_t nextFile_ = 0;
};

// How many data are exported at once: `requested`, else the processors of this computer; at most
// `count`, at least 1.
unsigned BatchJobs(unsigned requested, std::size_t count);

// The order in which several workers begin data of these sizes: largest first, equals in list
// order. A large data begun last would run alone while the other workers have nothing left.
std::vector<std::size_t> LargestFirst(const std::vector<std::uintmax_t>& sizes);

struct BatchResult {
    // A road ended on a fatal database error; no data was begun after it.
    bool Terminated = false;
    // The company of the last data in list order whose facts reached a worker's exporter.
    std::optional<std::string> LastCompany;
};

// Runs the batch. `exportOne(i, road)` exports data i through a road and reports it.
class BatchWorkers {
public:
    using ExportOne = std::function<void(std::size_t i, DataRoad& road)>;

    // `options` are the run's session options; the step callback is called by one thread at a time.
    BatchWorkers(const AppContext& main, std::string exePath, SessionOptions options);
    BatchWorkers(const BatchWorkers&) = delete;
    BatchWorkers& operator=(const BatchWorkers&) = delete;

    // The step callback the run's own road uses too.
    const StepFunction& Step() const { return step_; }
    // One data after another through `main` when `jobs` is 1 or no worker could connect, else on
    // `jobs` threads with a worker road each, which begin the data in `order` (indices of the
    // data; empty for list order). No data is begun once stopped or once a road is terminating;
    // data begun are finished (a stop ends them at their next step).
    BatchResult Run(std::size_t count, unsigned jobs, DataRoad& main, const ExportOne& exportOne, BatchReport& report,
                    const std::vector<std::size_t>& order = {});

private:
    bool Stopped() const { return options_.Stop != nullptr && *options_.Stop != 0; }

    const AppContext& main_;
    std::string exePath_;
    SessionOptions options_;
    std::mutex stepMutex_;
    StepFunction step_;
};

}  // namespace rendo::cli
