// Sanitizer settings compiled into every program of a sanitizer build, so that a test binary
// or program behaves the same whether ctest, a script or a developer starts it.
// Only leaks and undefined behaviour inside third-party libraries are suppressed.

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1:detect_odr_violation=0"; }

// Thread-local storage is not scanned: with libraries loaded and unloaded at run time (the
// database engine's plugins, character-set modules) the leak checker reads stale dynamic TLS
// ranges and crashes at exit. Nothing of ours keeps its only reference in TLS.
const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }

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
           "leak:libxml2.so\n"
           "leak:librendo_udr.so\n"
           "leak:_dl_map_object_deps\n"
           "leak:dl_open_worker\n";
}

}  // extern "C"
