#pragma once
// SIGINT, SIGTERM and SIGHUP ask the program to stop at its next step rather than end it at once,
// so that it can still release its data and delete its logon record. The handler only records the
// signal and wakes whoever watches the descriptor.

#include <csignal>
#include <string_view>

namespace rendo {

class StopSignals {
public:
    // Installs the handlers for the whole process; `flag` gets the number of the signal that came.
    // Call it before any other thread starts: it blocks the signals in the calling thread (and so
    // in every thread started from it later), and a thread of its own takes them. Signals sent to
    // the process arrive that way; a signal raised at one blocked thread (std::raise) does not.
    // Safe to call again (the flag is replaced).
    static void Install(volatile std::sig_atomic_t& flag);
    // A descriptor that becomes readable when a stop signal came (an event loop watches it); -1
    // before Install. Read it empty with Drain.
    static int WakeDescriptor();
    static void Drain();
};

// Test hook: when the variable RENDO_TEST_PAUSE_AT names `step`, writes "RENDO_PAUSED <step>" to
// standard error and waits until `flag` is set, so that a test can deliver a signal at a known step
// whatever the machine's speed. Without the variable it does nothing; a Release build has no such
// hook and reads no variable.
void PauseAtStepForTest(std::string_view step, const volatile std::sig_atomic_t& flag);

}  // namespace rendo
