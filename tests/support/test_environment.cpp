// Every test binary runs with a fixed locale and time zone, headless Qt and none of the tool's
// own folder and password variables, however it is started.
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TZ", "Asia/Tokyo", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("RENDO_SOURCE_DIR", RENDO_SOURCE_DIR, 0);
        // The folders and passwords of a demo the starting shell entered are not the tests' own:
        // each test sets the ones it uses.
        for (const char* name : {"RENDO_PROGRAM_DIR", "RENDO_COMMON_APPDATA", "RENDO_USER_APPDATA", "RENDO_DOCUMENTS",
                                 "RENDO_DESKTOP", "RENDO_REGISTRY", "RENDO_RUNTIME_DIR", "RENDO_PASSWORD",
                                 "RENDO_DATA_PASSWORD", "RENDO_DB_PASSWORD", "RENDO_DATA_PASSWORD_KEY"})
            unsetenv(name);
        tzset();
    }
};

const TestEnvironment environment;

}  // namespace
