#include "ui/program_endings.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/stop_signals.h"

namespace rendo::ui {
namespace {

// The instance the exit hook reaches; std::atexit takes no argument.
ProgramEndings* g_endings = nullptr;
bool g_atExitRegistered = false;

// The head of an X event as the xcb platform hands it over (the layout of the X protocol).
struct XEventHead {
    std::uint8_t responseType;
    std::uint8_t pad;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};
constexpr std::uint8_t kDestroyNotify = 17;

}  // namespace

ProgramEndings::ProgramEndings(std::function<void()> stop, std::function<void()> displayLost)
    : stop_(std::move(stop)), displayLost_(std::move(displayLost)) {
    if (const int fd = StopSignals::WakeDescriptor(); fd >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            StopSignals::Drain();
            Stop();
        });
    }
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
    g_endings = this;
    // Registered after the toolkit and the database client were loaded, so it runs before their
    // own exit handlers tear them down.
    if (!g_atExitRegistered) {
        g_atExitRegistered = true;
        std::atexit(&ProgramEndings::AtExit);
    }
}

ProgramEndings::~ProgramEndings() {
    if (g_endings == this) g_endings = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void ProgramEndings::WatchWindow(QWidget* window) {
    window_ = window;
    windowId_ = window != nullptr ? static_cast<unsigned long>(window->winId()) : 0;
}

void ProgramEndings::Finished() {
    if (g_endings == this) g_endings = nullptr;
}

void ProgramEndings::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (stop_) stop_();
}

bool ProgramEndings::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (windowId_ == 0 || message == nullptr || eventType != "xcb_generic_event_t") return false;
    XEventHead head{};
    std::memcpy(&head, message, sizeof head);
    if ((head.responseType & 0x7F) == kDestroyNotify && head.window == windowId_ && window_ &&
        window_->isVisible()) {
        // Another program destroyed the window: the user can no longer reach the program.
        windowId_ = 0;
        QTimer::singleShot(0, this, [this] { Stop(); });
    }
    return false;
}

void ProgramEndings::AtExit() {
    ProgramEndings* endings = g_endings;
    g_endings = nullptr;
    if (endings != nullptr && endings->displayLost_) endings->displayLost_();
}

}  // namespace rendo::ui
