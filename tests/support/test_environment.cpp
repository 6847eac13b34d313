// Every test binary runs with a fixed locale and time zone and headless Qt, however it is
// started.
#include <cstdlib>
#include <ctime>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "Asia/Tokyo", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("RENDO_SOURCE_DIR", RENDO_SOURCE_DIR, 0);
        tzset();
    }
};

const TestEnvironment environment;

}  // namespace
