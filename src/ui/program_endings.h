#pragma once
// The endings of the wizard that do not come through its own window: a stop signal (SIGINT,
// SIGTERM, SIGHUP), its window destroyed by another program, and the display connection lost.
// The first two are turned into one call on the main thread; a lost display makes the toolkit
// end the process at once, so that one is caught on the way out.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <functional>
#include <memory>

namespace rendo::ui {

class ProgramEndings : public QObject, public QAbstractNativeEventFilter {
public:
    // `stop` runs on the main thread for a signal or a destroyed window; `displayLost` runs while
    // the process exits without having ended normally (the toolkit lost its display), and must
    // not touch any widget.
    ProgramEndings(std::function<void()> stop, std::function<void()> displayLost);
    ~ProgramEndings() override;
    ProgramEndings(const ProgramEndings&) = delete;
    ProgramEndings& operator=(const ProgramEndings&) = delete;

    // The top-level window whose destruction by another program ends the run.
    void WatchWindow(QWidget* window);
    // The run ended normally: leaving the process is no longer an accident.
    void Finished();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Stop();
    static void AtExit();

    std::function<void()> stop_;
    std::function<void()> displayLost_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QPointer<QWidget> window_;
    unsigned long windowId_ = 0;
    bool stopped_ = false;
};

}  // namespace rendo::ui
