#pragma once
// The user-interface seam answered by Qt widgets: the library message box, the animated progress
// dialog and the platform's file dialog.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "platform/console_user_interface.h"
#include "platform/user_interface.h"
#include "ui/anime_progress_dialog.h"
#include "ui/message_box2.h"

namespace rendo::ui {

// "desc|pattern|desc|pattern" into Qt's "desc (patterns);;..." form; a Qt-style filter stays.
QString ToQtFileFilter(const QString& filter);
// A whole message into the box's ten lines: "\r" breaks lines, the tenth takes the rest.
void FillLines(const MessageRequest& request, TMessage2InfoRec& rec);

class QtUserInterface : public UserInterface {
public:
    QtUserInterface() = default;

    void SetMainForm(QWidget* form) { mainForm_ = form; }
    void SetOptionUrl(const QString& url) { optionUrl_ = url; }
    void SetAnimationFile(const QString& file) { animationFile_ = file; }
    TxAnimeProgressDialog& Progress() { return progress_; }

    MessageAnswer ShowMessage(const MessageRequest& request) override;
    std::optional<std::string> InputBox(const InputRequest& request) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    void BeginBusy() override;
    void EndBusy() override;
    bool IsBusy() override;
    void ProcessMessages() override;
    // The step runs on a thread of its own while this thread's event loop keeps the progress
    // painted; what the step shows or asks is shown here, one call at a time, in its order.
    void RunLongStep(const std::function<void()>& step) override;
    bool LongStepRunning() const { return stepRunning_.load(); }
    void ShowProgress(const std::string& caption, const std::string& info) override;
    void ShowCancellableProgress(const std::string& caption, const std::string& info) override;
    void SetProgressInfo(const std::string& info) override;
    void HideProgress() override;
    bool ProgressCancelled() override;
    void SetHeadless(bool headless) override { headless_ = headless; }
    void EndLongStepWithoutDisplay() override;

    // The window a box or progress shown now belongs to: the open modal dialog, else the main form.
    QWidget* BoxOwner() const;

private:
    struct PendingCall {
        std::function<void()> run;
        bool done = false;
    };

    void ShowProgressOver(const std::string& caption, const std::string& info, bool cancellable);
    static bool OffDisplayThread();
    // From a long step: runs `call` on the display's thread. With `unanswered`, waits until it ran;
    // once the display is gone, `unanswered` runs on the step's thread instead.
    void OnDisplayThread(std::function<void()> call, const std::function<void()>& unanswered = {});
    void RunPendingCalls();

    QPointer<QWidget> mainForm_;
    QString optionUrl_;
    QString animationFile_;
    TxAnimeProgressDialog progress_;
    std::atomic<bool> headless_{false};
    ConsoleUserInterface console_{std::cerr};
    std::atomic<bool> stepRunning_{false};
    bool displayGone_ = false;
    std::mutex callsMutex_;
    std::condition_variable callsChanged_;
    std::deque<std::shared_ptr<PendingCall>> calls_;
    QObject relay_;  // lives on the display's thread; carries the calls there
};

}  // namespace rendo::ui
