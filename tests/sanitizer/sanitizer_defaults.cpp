// Sanitizer settings compiled into every program of a sanitizer build, so that a test binary
// or program behaves the same whether ctest, a script or a developer starts it.
// Only leaks and undefined behaviour inside third-party libraries are suppressed.

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:detect_odr_violation=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_suppressions() {
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n"
           "leak:libicui18n.so\n"
           "leak:libQt6\n"
           "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libxml2.so\n";
}

}  // extern "C"
