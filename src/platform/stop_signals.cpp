#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace rendo {
namespace {

// A signal handler reaches nothing but process-wide state.
volatile std::sig_atomic_t* g_flag = nullptr;
int g_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    if (g_flag != nullptr) *g_flag = signal;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);  // full pipe: already awake
    }
    errno = saved;
}

}  // namespace

void StopSignals::Install(volatile std::sig_atomic_t& flag) {
    g_flag = &flag;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &sa, nullptr);
        sigaddset(&stops, signal);
    }
    // A signal handled on a thread that goes on to call the database client can leave the client
    // spinning (a detach was seen looping for ever after that thread's sleep was interrupted), so
    // the signals are blocked here and in every thread started from now on, and one thread of our
    // own waits for them. A thread started earlier still gets the handler.
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    static std::once_flag started;
    std::call_once(started, [stops] {
        std::thread([stops] {
            for (;;) {
                int signal = 0;
                if (::sigwait(&stops, &signal) == 0) OnStopSignal(signal);
            }
        }).detach();
    });
}

int StopSignals::WakeDescriptor() { return g_pipe[0]; }

void StopSignals::Drain() {
    if (g_pipe[0] < 0) return;
    char buf[64];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

#ifdef RENDO_TEST_HOOKS
void PauseAtStepForTest(std::string_view step, const volatile std::sig_atomic_t& flag) {
    const char* at = std::getenv("RENDO_TEST_PAUSE_AT");
    if (at == nullptr || step != at) return;
    const std::string line = "RENDO_PAUSED " + std::string(step) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    const int saved = errno;
    const timespec tick{0, 10 * 1000 * 1000};
    // A test that never signals still ends, after a minute.
    for (int i = 0; i < 6000 && flag == 0; ++i) ::nanosleep(&tick, nullptr);
    errno = saved;
}
#else
void PauseAtStepForTest(std::string_view, const volatile std::sig_atomic_t&) {}
#endif

}  // namespace rendo
