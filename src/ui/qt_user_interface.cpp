/*
 * Shows the program's messages, input boxes, file dialogs, busy cursor and progress with Qt, and
 * turns to the console answerer once the display is declared gone. Dialog, cursor and progress
 * calls made off the display thread are queued into calls_ under callsMutex_ and replayed there by
 * RunPendingCalls; the ones returning an answer wait on callsChanged_ until their call is done or
 * displayGone_ is set. RunLongStep moves a step onto a worker thread and keeps the display thread
 * in an event loop, so the step's own questions come back through that queue.
 * EndLongStepWithoutDisplay sets headless_, after which boxes are answered by console_ and no
 * cursor or progress is shown. BoxOwner picks each box's parent and KeysBack hands the keys back
 * when it closes.
 */
#include "ui/qt_user_interface.h"

#include <QApplication>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

namespace rendo::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The keys go back where they were when a box closes: to the window the operator worked in and
// its focused control, even when the window manager activates nothing by itself.
class KeysBack {
public:
    // Prefers the active window; with none active, the owner's top-level window, and remembers
    // that window's focused control.
    explicit KeysBack(QWidget* owner) {
        QWidget* active = QApplication::activeWindow();
        window_ = active != nullptr ? active : owner != nullptr ? owner->window() : nullptr;
        if (window_) focus_ = window_->focusWidget();
    }
    ~KeysBack() {
        // A window disabled under a progress gets them when the progress ends.
        if (!window_ || !window_->isVisible() || !window_->isEnabled()) return;
        // Activates only when nothing else is active, so a window the operator switched to
        // meanwhile keeps the keys.
        if (QApplication::activeWindow() == nullptr) window_->activateWindow();
        // The control is refocused only while it still sits in that window and can take keys.
        if (focus_ && focus_->window() == window_ && focus_->isVisible() && focus_->isEnabled())
            focus_->setFocus(Qt::OtherFocusReason);
    }
    KeysBack(const KeysBack&) = delete;
    KeysBack& operator=(const KeysBack&) = delete;

private:
    // Guarded pointers, so a window or control destroyed while the box was open reads as null
    // instead of dangling.
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};
}  // namespace

// Turns a description|patterns|description|patterns filter into Qt's ;;-separated form; text with
// no '|' passes unchanged. Example: CSV (*.csv)|*.csv loses its trailing parenthesis to give CSV,
// then is rebuilt as CSV (*.csv *.CSV).
QString ToQtFileFilter(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps in pairs; a last description with no pattern part after it is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i);
        desc.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        // File systems here are case-sensitive: offer both cases of each pattern.
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << p.toLower();
            // A pattern without letters, such as *.*, is added only once.
            if (p.toUpper() != p.toLower()) patterns << p.toUpper();
        }
        // Input already naming both cases, as *.txt;*.TXT, would otherwise list each pattern
        // twice.
        patterns.removeDuplicates();
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

// Structured lines win and fill the record's fixed slots, any beyond the slot count dropped.
// Otherwise the text is split at carriage returns, trailing empty pieces removed, one piece a
// slot, and pieces past the last slot joined onto it after a newline: with three slots,
// a\rb\rc\rd\r gives a, b and c followed by a newline and d.
void FillLines(const MessageRequest& request, TMessage2InfoRec& rec) {
    if (!request.lines.empty()) {
        for (std::size_t i = 0; i < request.lines.size() && i < rec.Lines.size(); ++i) {
            rec.Lines[i].Text = Q(request.lines[i].text);
            rec.Lines[i].Color = request.lines[i].color;
            rec.Lines[i].Link = Q(request.lines[i].link);
        }
        return;
    }
    QStringList parts = Q(request.text).split(QLatin1Char('\r'));
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    for (int i = 0; i < parts.size(); ++i) {
        const std::size_t slot = std::min<std::size_t>(std::size_t(i), rec.Lines.size() - 1);
        if (i >= int(rec.Lines.size())) rec.Lines[slot].Text += QLatin1Char('\n');
        rec.Lines[slot].Text += parts.at(i);
    }
}

// Owner order: the progress's parent when the progress itself is the modal, else a visible modal
// other than the progress, else the main form.
QWidget* QtUserInterface::BoxOwner() const {
    // The open modal dialog, so that a box over it never brings the main form forward.
    QWidget* modal = QApplication::activeModalWidget();
    // A box during a progress belongs to the window the progress is over.
    if (modal != nullptr && modal == progress_.Handle() && progress_.ParentHandle() != nullptr)
        return progress_.ParentHandle();
    if (modal != nullptr && modal->isVisible() && modal != progress_.Handle()) return modal;
    return mainForm_.data();
}

// True on any thread but the application's; with no application object every thread counts as the
// display thread.
bool QtUserInterface::OffDisplayThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() != app->thread();
}

// Queues the call and posts RunPendingCalls to the relay's thread. Without an unanswered handler
// the caller returns at once; with one it blocks until the call has run or the display is declared
// gone, and then runs unanswered on its own thread instead.
void QtUserInterface::OnDisplayThread(std::function<void()> call, const std::function<void()>& unanswered) {
    auto pending = std::make_shared<PendingCall>();
    pending->run = std::move(call);
    {
        std::lock_guard lock(callsMutex_);
        calls_.push_back(pending);
    }
    callsChanged_.notify_all();
    // Several posts may meet one queue: the first drain empties it and later ones return at once.
    QMetaObject::invokeMethod(&relay_, [this] { RunPendingCalls(); }, Qt::QueuedConnection);
    if (!unanswered) return;
    std::unique_lock lock(callsMutex_);
    // displayGone_ comes with a cleared queue from EndLongStepWithoutDisplay, so a waiter whose
    // call will never run still wakes and takes its fallback.
    callsChanged_.wait(lock, [&] { return pending->done || displayGone_; });
    if (pending->done) return;
    lock.unlock();
    unanswered();
}

// Pops under the lock but runs each call unlocked, so a call may itself queue work; done is set
// under the lock before waiters are woken, as their predicate reads it.
void QtUserInterface::RunPendingCalls() {
    for (;;) {
        std::shared_ptr<PendingCall> next;
        {
            std::lock_guard lock(callsMutex_);
            if (calls_.empty()) return;
            next = calls_.front();
            calls_.pop_front();
        }
        next->run();
        {
            std::lock_guard lock(callsMutex_);
            next->done = true;
        }
        callsChanged_.notify_all();
    }
}

// Runs the step inline when headless, already inside a step, off the display thread or without an
// application. Otherwise it runs on a worker while this thread spins an event loop, so the step's
// boxes are served through the queue; an exception from the step is carried over and rethrown here
// after the join.
void QtUserInterface::RunLongStep(const std::function<void()>& step) {
    if (headless_ || stepRunning_ || OffDisplayThread() || QCoreApplication::instance() == nullptr) {
        step();
        return;
    }
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    stepRunning_ = true;
    std::thread worker([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(callsMutex_);
            // Changed under callsMutex_ so that EndLongStepWithoutDisplay, waiting on
            // callsChanged_, sees the step end.
            finished = true;
            stepRunning_ = false;
        }
        callsChanged_.notify_all();
        // A queued quit can be taken by a nested loop of an open dialog; the timer below and the
        // while loop cover that case.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A quit taken by a nested loop is not lost: the loop also looks for itself.
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (finished) loop.quit();
    });
    look.start();
    while (!finished) loop.exec();
    worker.join();
    RunPendingCalls();  // whatever the step left behind (a progress to hide)
    if (failure) std::rethrow_exception(failure);
}

// Switches to console answers for the rest of the run. On the display thread it also drops queued
// calls, wakes their waiters into their fallbacks and blocks until a running step ends; off that
// thread only the flag is set.
void QtUserInterface::EndLongStepWithoutDisplay() {
    headless_ = true;
    if (OffDisplayThread()) return;
    std::unique_lock lock(callsMutex_);
    // No event loop runs again: the step answers its own questions as the console would.
    displayGone_ = true;
    calls_.clear();
    callsChanged_.notify_all();
    callsChanged_.wait(lock, [&] { return !stepRunning_.load(); });
}

// Off the display thread the same method reruns there, with the console answering if the display
// goes away first.
MessageAnswer QtUserInterface::ShowMessage(const MessageRequest& request) {
    if (OffDisplayThread()) {
        MessageAnswer answer;
        OnDisplayThread([&] { answer = ShowMessage(request); }, [&] { answer = console_.ShowMessage(request); });
        return answer;
    }
    if (headless_) return console_.ShowMessage(request);
    TMessage2InfoRec rec;
    PrepareMessage2(static_cast<std::uint8_t>(request.kind), rec);
    rec.Buttons = static_cast<std::uint16_t>(request.buttons);
    if (!request.caption.empty()) rec.Caption = Q(request.caption);
    FillLines(request, rec);
    rec.AgreeText = Q(request.agreeText);
    rec.AgreeMode = request.agreeRequired ? 1 : 0;
    rec.DefaultResult = request.defaultButton;
    const bool busy = QApplication::overrideCursor() != nullptr;
    // An arrow is pushed over a wait cursor for the box and popped after, leaving the cursor stack
    // as it was.
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageAnswer answer;
    QWidget* owner = BoxOwner();
    // Restores keys at function end, after the box has closed.
    const KeysBack keysBack(owner);
    answer.result = ShowMessage2(rec, MessageBox2Env{owner, optionUrl_});
    // The box writes the agreement back into rec; any nonzero value counts as agreed.
    answer.agreed = rec.AgreeResult != 0;
    if (busy) QApplication::restoreOverrideCursor();
    return answer;
}

// Returns nullopt on cancel or close, else the edited text as UTF-8.
std::optional<std::string> QtUserInterface::InputBox(const InputRequest& request) {
    if (OffDisplayThread()) {
        std::optional<std::string> answer;
        OnDisplayThread([&] { answer = InputBox(request); }, [&] { answer = console_.InputBox(request); });
        return answer;
    }
    if (headless_) return console_.InputBox(request);
    QWidget* owner = BoxOwner();
    const KeysBack keysBack(owner);
    QDialog box(owner);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(Q(request.caption));
    auto* layout = new QVBoxLayout(&box);
    auto* prompt = new QLabel(Q(request.prompt), &box);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    if (request.promptAlert) prompt->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(prompt);
    auto* edit = new QLineEdit(Q(request.initial), &box);
    edit->setObjectName(QStringLiteral("edtInput"));
    if (request.secret) edit->setEchoMode(QLineEdit::Password);
    // Zero or less keeps Qt's default length limit.
    if (request.maxLength > 0) edit->setMaxLength(int(request.maxLength));
    layout->addWidget(edit);
    if (!request.hint.empty()) {
        // One sentence a line: wrapping Japanese text breaks it anywhere, even inside a word.
        QString text = Q(request.hint);
        // For example A。B。 becomes A。 and B。 on two lines; trimmed drops the last newline.
        text.replace(QStringLiteral("。"), QStringLiteral("。\n"));
        auto* hint = new QLabel(text.trimmed(), &box);
        hint->setObjectName(QStringLiteral("lblHint"));
        layout->addWidget(hint);
    }
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    // At least 360 pixels wide and not resizable.
    box.setFixedSize(box.sizeHint().expandedTo(QSize(360, 0)));
    edit->setFocus();
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box.exec();
    if (busy) QApplication::restoreOverrideCursor();
    if (result != QDialog::Accepted) return std::nullopt;
    return edit->text().toStdString();
}

// Save mode takes any name and appends defaultExt when none is typed; open mode needs an existing
// file. Returns the first selected path, or nullopt on cancel or empty selection.
std::optional<std::string> QtUserInterface::ChooseFile(const FileRequest& request) {
    if (OffDisplayThread()) {
        std::optional<std::string> answer;
        OnDisplayThread([&] { answer = ChooseFile(request); }, [&] { answer = console_.ChooseFile(request); });
        return answer;
    }
    if (headless_) return console_.ChooseFile(request);
    QWidget* owner = BoxOwner();
    const KeysBack keysBack(owner);
    QFileDialog dialog(owner, Q(request.caption), Q(request.initialDir), ToQtFileFilter(Q(request.filter)));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Q(request.defaultExt));
    if (!request.initialName.empty()) dialog.selectFile(Q(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

void QtUserInterface::BeginBusy() {
    // Posted without waiting; each call pushes one wait cursor that EndBusy pops, so the two must
    // pair.
    if (OffDisplayThread()) return OnDisplayThread([this] { BeginBusy(); });
    if (!headless_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserInterface::EndBusy() {
    if (OffDisplayThread()) return OnDisplayThread([this] { EndBusy(); });
    if (!headless_) QApplication::restoreOverrideCursor();
}

bool QtUserInterface::IsBusy() {
    if (OffDisplayThread()) {
        bool busy = false;
        // The empty fallback leaves busy false when the display is gone.
        OnDisplayThread([&] { busy = IsBusy(); }, [] {});
        return busy;
    }
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

void QtUserInterface::ProcessMessages() {
    // A long step needs none: the display's thread is free meanwhile.
    if (!headless_ && !OffDisplayThread()) QApplication::processEvents();
}

void QtUserInterface::ShowProgress(const std::string& caption, const std::string& info) {
    ShowProgressOver(caption, info, false);
}

void QtUserInterface::ShowCancellableProgress(const std::string& caption, const std::string& info) {
    ShowProgressOver(caption, info, true);
}

void QtUserInterface::ShowProgressOver(const std::string& caption, const std::string& info, bool cancellable) {
    if (OffDisplayThread()) {
        // Caption and info are captured by copy, as the caller does not wait for the posted call.
        return OnDisplayThread([this, caption, info, cancellable] { ShowProgressOver(caption, info, cancellable); });
    }
    if (headless_) return;
    QWidget* owner = BoxOwner();
    if (progress_.Handle() != nullptr && progress_.ParentHandle() == owner && progress_.CancelBtnShow == cancellable) {
        // Already up over the same window (the next step of one connection): kept, not flashed.
        progress_.SetCaption(Q(caption));
        progress_.SetInfoLabel(Q(info));
        return;
    }
    // Any other case reconfigures the progress and shows it over the current owner.
    progress_.SetCaption(Q(caption));
    progress_.SetInfoLabel(Q(info));
    progress_.SetAviFile(animationFile_);
    progress_.CancelBtnShow = cancellable;
    progress_.Show(owner);
}

void QtUserInterface::SetProgressInfo(const std::string& info) {
    if (OffDisplayThread()) return OnDisplayThread([this, info] { SetProgressInfo(info); });
    progress_.SetInfoLabel(Q(info));
}

void QtUserInterface::HideProgress() {
    if (OffDisplayThread()) return OnDisplayThread([this] { HideProgress(); });
    progress_.Hide();
}

bool QtUserInterface::ProgressCancelled() {
    if (OffDisplayThread()) {
        bool cancelled = false;
        // Reports false from another thread once the display is gone.
        OnDisplayThread([&] { cancelled = ProgressCancelled(); }, [] {});
        return cancelled;
    }
    // The button is honoured even when the caller polls without letting the display catch up.
    if (!headless_ && progress_.Handle() != nullptr && !progress_.Cancelled()) QApplication::processEvents();
    return progress_.Cancelled();
}

}  // namespace rendo::ui
