/*
 * Exports data either on the calling thread or on several worker threads. Each worker has its own
 * message stream, user interface, context, session and exporter, built from the run's context.
 * ExportChosenData is the single path for one data on every road: open the folder, build the job,
 * export or dry-run, then release. BatchWorkers::Run hands out indices from a shared atomic
 * counter, optionally in LargestFirst order, and calls the caller's exportOne. BatchReport
 * serialises all writes under one mutex and holds back made files until every earlier data has
 * finished.
 */
#include "batch_export.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

#include "acc/store/data_module.h"
#include "export/depreciation_export.h"
#include "session/shown_messages.h"

namespace rendo::cli {

DataExport ExportChosenData(ExportSession& session, AppContext& ctx, const StepFunction& step,
                            const std::string& folder, const std::string& file, bool dryRun) {
    // Starts as Failed with no company, so each early return below without an outcome counts as a
    // failure.
    DataExport done;
    if (session.Stopped()) {
        done.Outcome = ExportOutcome::Interrupted;
        return done;
    }
    if (step) step("open");
    if (!session.OpenFolder(folder)) {
        session.GiveUpData();
        // A refused open stays Failed unless a stop, rather than a fatal termination, caused it.
        if (!session.Terminating() && session.Stopped()) done.Outcome = ExportOutcome::Interrupted;
        return done;
    }
    const ExportJob job = session.JobFor(file);
    done.Company = job.Facts.Name;
    // A stop outranks a terminating session, which outranks doing the export at all.
    done.Outcome = session.Stopped()       ? ExportOutcome::Interrupted
                   : session.Terminating() ? ExportOutcome::Failed
                   : dryRun                ? session.DryRun(job)
                                           : session.Export(job);
    if (done.Outcome == ExportOutcome::Failed && !session.Terminating())
        ctx.Ui.Message(MessageKind::Error, kFileFailedText);
    // Taken before the release, so a release failure makes Outcome Failed while FileMade stays
    // true.
    done.FileMade = done.Outcome == ExportOutcome::Made;
    // A data left marked in use fails the run even though its file is complete.
    if (!session.ReleaseData()) done.Outcome = ExportOutcome::Failed;
    return done;
}

WorkerRoad::WorkerRoad(const AppContext& main, const std::string& exePath, SessionOptions options)
    : ui_(messages_), ctx_(ui_, main.Tool), step_(options.OnStep), session_(ctx_, std::move(options)) {
    ctx_.CopyRecordsFrom(main);
    // The run's own session writes the linkage settings back at its end, not a worker's.
    exporter_ = session_.CreateExporter(exePath, 0, std::string());
    // Without an exporter, ready_ stays false and Run ends this worker at once.
    if (!exporter_) {
        ctx_.Ui.Message(MessageKind::Error, session_.ExporterFailure());
        return;
    }
    // Any failure is reported through the worker's own interface, so its text waits in messages_
    // for Run to write.
    ready_ = session_.CreateDataModule() && Shown(ctx_.Ui, session_.DataModule()->fnAccDefConnected(""));
}

ExportOutcome WorkerRoad::ExportData(const std::string& folder, const std::string& file) {
    // The dry-run flag takes its default, so workers always write files; copiedCompany_ is
    // replaced on each call.
    DataExport done = ExportChosenData(session_, ctx_, step_, folder, file);
    copiedCompany_ = std::move(done.Company);
    return done.Outcome;
}

std::string WorkerRoad::TakeMessages() {
    std::string text = messages_.str();
    // Clearing after reading makes each call return only the text added since the previous one.
    messages_.str({});
    return text;
}

std::string WorkerRoad::End() {
    try {
        // An exception here becomes message text, so the cleanup loop in Run never throws out of
        // it.
        session_.End();
    } catch (const std::exception& e) {
        messages_ << e.what() << "\n";
    }
    return TakeMessages();
}

BatchReport::BatchReport(std::size_t count, std::ostream& out, std::ostream& err)
    : count_(count), out_(out), err_(err), finished_(count, false), files_(count) {}

void BatchReport::Line(std::size_t i, const std::string& text) {
    // The line is built before locking, so the mutex covers only the write.
    const std::string line = "[" + std::to_string(i + 1) + "/" + std::to_string(count_) + "] " + text + "\n";
    const std::lock_guard lock(mutex_);
    err_ << line << std::flush;
}

void BatchReport::Write(const std::string& text) {
    if (text.empty()) return;
    const std::lock_guard lock(mutex_);
    err_ << text << std::flush;
}

void BatchReport::Finished(std::size_t i, ExportOutcome outcome, const std::string& file, const std::string& messages) {
    const std::string head = "[" + std::to_string(i + 1) + "/" + std::to_string(count_) + "] ";
    std::string text = messages;
    switch (outcome) {
        case ExportOutcome::Made:
            text += head + "作成しました: " + file + "\n";
            break;
        case ExportOutcome::Information:
            text += head + "作成しませんでした（情報）\n";
            break;
        case ExportOutcome::Failed:
            text += head + "失敗しました\n";
            break;
        case ExportOutcome::Interrupted:
            text += head + "中断しました\n";
            break;
    }
    const std::lock_guard lock(mutex_);
    ++done_;
    if (outcome == ExportOutcome::Made) ++made_;
    if (outcome == ExportOutcome::Information) ++information_;
    if (outcome == ExportOutcome::Failed) ++failed_;
    if (outcome == ExportOutcome::Interrupted) ++interrupted_;
    // worst_ starts as Made and changes only on a strictly higher exit status, so the first of
    // equal outcomes stays.
    if (ExitStatusFor(outcome) > ExitStatusFor(worst_)) worst_ = outcome;
    finished_[i] = true;
    // Only a made file is recorded; a blocked data passes its file name but is left empty here.
    if (outcome == ExportOutcome::Made) files_[i] = file;
    // The path reaches standard output before the line that says it was made.
    WriteMadeInOrder();
    err_ << text << std::flush;
}

void BatchReport::WriteMadeInOrder() {
    // Runs under mutex_ from Finished. With 3 data where index 1 finishes first, nothing prints;
    // when index 0 finishes, both paths print and nextFile_ becomes 2.
    for (; nextFile_ < count_ && finished_[nextFile_]; ++nextFile_) {
        if (!files_[nextFile_].empty()) out_ << files_[nextFile_] << "\n";
    }
    out_.flush();
}

ExportOutcome BatchReport::Worst() const {
    const std::lock_guard lock(mutex_);
    return worst_;
}

void BatchReport::Summary() {
    const std::lock_guard lock(mutex_);
    // Files of data finished after one that never was.
    for (std::size_t i = nextFile_; i < count_; ++i) {
        if (!files_[i].empty()) out_ << files_[i] << "\n";
    }
    // Marks every path as printed, so a later Finished never prints one twice.
    nextFile_ = count_;
    out_.flush();
    err_ << "完了: 対象 " << count_ << " 件、作成 " << made_ << " 件、情報 " << information_ << " 件、失敗 " << failed_
         << " 件";
    if (interrupted_ > 0) err_ << "、中断 " << interrupted_ << " 件";
    if (done_ < count_) err_ << "、未処理 " << count_ - done_ << " 件";
    err_ << "\n" << std::flush;
}

unsigned BatchJobs(unsigned requested, std::size_t count) {
    // hardware_concurrency may return 0, so at least one job is wanted.
    const unsigned wanted = requested > 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
    // For example, requested 8 with count 3 gives 3; a count of 0 still gives 1.
    return static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(count, 1)));
}

BatchWorkers::BatchWorkers(const AppContext& main, std::string exePath, SessionOptions options)
    : main_(main), exePath_(std::move(exePath)), options_(std::move(options)) {
    // Test hooks and pauses see one step at a time.
    if (options_.OnStep) {
        // Calls a copy of the original step, not options_.OnStep itself; the wrapper captures
        // this, which stays valid because the class cannot be copied.
        options_.OnStep = [this, step = options_.OnStep](std::string_view name) {
            const std::lock_guard lock(stepMutex_);
            step(name);
        };
    }
    // The run's own road shares this wrapper and therefore the same mutex.
    step_ = options_.OnStep;
}

std::vector<std::size_t> LargestFirst(const std::vector<std::uintmax_t>& sizes) {
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sizes {5, 9, 5} give {1, 0, 2}: stable_sort keeps equal sizes in index order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    return order;
}

BatchResult BatchWorkers::Run(std::size_t count, unsigned jobs, DataRoad& main, const ExportOne& exportOne,
                              BatchReport& report, const std::vector<std::size_t>& order) {
    BatchResult result;
    std::vector<std::unique_ptr<WorkerRoad>> workers;
    // Workers are made only when jobs > 1, and a worker that is not ready is ended at once with
    // its messages written.
    for (unsigned k = 0; jobs > 1 && k < jobs && !Stopped(); ++k) {
        auto worker = std::make_unique<WorkerRoad>(main_, exePath_, options_);
        report.Write(worker->TakeMessages());
        if (worker->Ready()) {
            workers.push_back(std::move(worker));
        } else {
            report.Write(worker->End());
        }
    }
    auto oneAfterAnother = [&] {
        // The fallback goes through main in list order, ignoring `order`.
        for (std::size_t i = 0; i < count && !Stopped() && !main.Terminating(); ++i) exportOne(i, main);
    };
    if (workers.empty()) {
        oneAfterAnother();
        return result;
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> terminated{false};
    std::mutex lastMutex;
    std::size_t lastIndex = 0;
    auto work = [&](WorkerRoad& road) {
        for (;;) {
            if (Stopped() || terminated) return;
            // Fetch-and-increment gives each k to exactly one thread; checks come before each
            // claim, so data already begun still finish.
            const std::size_t k = next++;
            if (k >= count) return;
            // `order` is used only when it has one entry per data; otherwise list order.
            const std::size_t i = order.size() == count ? order[k] : k;
            try {
                exportOne(i, road);
            } catch (const std::exception& e) {
                // This worker's road may be half-way; it is ended after the others finish.
                report.Finished(i, ExportOutcome::Failed, {},
                                road.TakeMessages() + MessageTextToLines(kFileFailedText) + e.what() + "\n");
                // This thread takes no more data, while the others go on.
                return;
            }
            if (const auto& company = road.CopiedCompany()) {
                const std::lock_guard lock(lastMutex);
                // Keeps the highest list index: finishing i=4, then i=2, leaves 4.
                if (!result.LastCompany || i >= lastIndex) {
                    result.LastCompany = company;
                    lastIndex = i;
                }
            }
            if (road.Terminating()) {
                // The shared flag makes every other thread stop at its next claim.
                terminated = true;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
        try {
            threads.emplace_back(work, std::ref(*worker));
        } catch (const std::system_error&) {
            // The threads already started keep taking the remaining data.
            break;  // the threads already running take the rest
        }
    }
    if (threads.empty()) {
        // No thread was started, so the workers are destroyed and main exports everything.
        workers.clear();
        oneAfterAnother();
        return result;
    }
    // All threads are joined before any worker is ended, so no session ends while its thread still
    // uses it.
    for (auto& t : threads) t.join();
    for (auto& worker : workers) report.Write(worker->End());
    result.Terminated = terminated;
    return result;
}

}  // namespace rendo::cli
