// Every program answers --help and --version on standard output with status 0, before anything
// else runs: no environment, no display.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "export_options.h"
#include "program_version.h"

namespace rendo {
namespace {

// The status stays -1 when popen fails or the program did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out;
};

ProgramRun RunProgram(const std::string& command) {
    ProgramRun r;
    // No display and no demo variables: the answers must not need them.
    FILE* p = ::popen(("env -u DISPLAY -u RENDO_PROGRAM_DIR QT_QPA_PLATFORM= " + command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    // Reads to end of file in 4096-byte chunks, so `out` holds all of standard output before
    // pclose reaps the process.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int raw = ::pclose(p);
    // Only a normal exit gives its status; a program ended by a signal counts as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// `options` are the words the --help output must contain, each as a whole word.
struct Program {
    const char* name;
    const char* path;
    std::vector<std::string> options;  // every option the program takes
};

// `name` as a whole word: "--output" is not listed by "--output-dir" alone.
bool Lists(const std::string& text, const std::string& name) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        // The same whole-word rule as the manual-page test: end of text, or any character other
        // than a letter, digit or hyphen, ends the word.
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) return true;
    }
    return false;
}

// Refused options are left out, since --help does not list them.
std::vector<std::string> ExportOptionNames() {
    std::vector<std::string> names;
    for (const auto& o : cli::ExportOptions())
        if (o.Kind != cli::OptionKind::Refused) names.emplace_back(o.Name);
    return names;
}

class StandardOptions : public ::testing::TestWithParam<Program> {};

TEST_P(StandardOptions, VersionAndHelpOnStandardOutput) {
    const Program p = GetParam();
    // Both spellings must print exactly the name, a space, the version and a newline, with status
    // 0.
    for (const char* flag : {"--version", "-V"}) {
        const ProgramRun r = RunProgram(std::string(p.path) + " " + flag);
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out, std::string(p.name) + " " + kProgramVersion + "\n") << flag;
    }
    for (const char* flag : {"--help", "-h"}) {
        const ProgramRun r = RunProgram(std::string(p.path) + " " + flag);
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_NE(r.out.find(std::string("使い方: ") + p.name), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        for (const auto& option : p.options) EXPECT_TRUE(Lists(r.out, option)) << option << "\n" << r.out;
    }
    // Also after other arguments, as Debian's tools take them.
    EXPECT_EQ(RunProgram(std::string(p.path) + " init --version").out, std::string(p.name) + " " + kProgramVersion + "\n");
}

// rendo-wizard is included only when its binary is built. It has no option list, so only the
// version and usage lines are checked.
const Program kPrograms[] = {
    {"rendo-export", RENDO_EXPORT_BINARY, ExportOptionNames()},
    {"rendo-demo", RENDO_DEMO_BINARY, {"init --server", "--server-folder"}},
#ifdef RENDO_WIZARD_BINARY
    {"rendo-wizard", RENDO_WIZARD_BINARY},
#endif
};

// Parameter names may not contain '-', so "rendo-export" becomes "rendo_export".
INSTANTIATE_TEST_SUITE_P(Programs, StandardOptions, ::testing::ValuesIn(kPrograms),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace rendo
