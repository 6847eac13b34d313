// rendo-export's command line as its one table of options declares it: what the parser takes and
// refuses, and the manual page and README naming every option.

#include "export_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace rendo::cli {
namespace {

// Joins RENDO_SOURCE_DIR and `path` and reads the file as raw bytes. A file that cannot be opened
// yields an empty string, which each caller rejects with ASSERT_FALSE(empty()).
std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(RENDO_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `name` as a whole word: "--data" is not named by "--data-password-file" alone.
bool Names(const std::string& text, std::string_view name) {
    // Tries each occurrence in turn, restarting one character later. Example: in
    // "--data-password-file", "--data" ends at index 6, where '-' follows, so it is longer and the
    // search goes on; a match at the very end of the text counts.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool longer =
            end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
        if (!longer) return true;
    }
    return false;
}

TEST(ExportOptions, ManualPageAndReadmeNameEveryOption) {
    std::string manual = ReadSource("packaging/man/rendo-export.1");
    ASSERT_FALSE(manual.empty());
    // roff writes a hyphen as "\-".
    for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
    const std::string readme = ReadSource("README.md");
    ASSERT_FALSE(readme.empty());
    // Every entry of the table is checked, whatever its kind. Short forms must appear in the
    // manual page only.
    for (const auto& o : ExportOptions()) {
        EXPECT_TRUE(Names(manual, o.Name)) << "packaging/man/rendo-export.1 does not name " << o.Name;
        EXPECT_TRUE(Names(readme, o.Name)) << "README.md does not name " << o.Name;
        if (!o.Short.empty()) {
            EXPECT_TRUE(Names(manual, o.Short)) << "packaging/man/rendo-export.1 does not name " << o.Short;
        }
    }
}

// The outcome of one parse: its return value, the arguments it filled and everything it wrote to
// its error stream.
struct Parsed {
    bool ok = false;
    ExportArguments args;
    std::string err;
};

// Each call parses into a fresh ExportArguments, so no case sees values left by an earlier one.
Parsed Parse(const std::vector<std::string>& args) {
    Parsed p;
    std::ostringstream err;
    p.ok = ParseExportArguments(args, p.args, err);
    p.err = err.str();
    return p;
}

// Covers four forms: one data file, a batch with --all, --recover and a --summary dry run. The
// "--opt=value" and "--opt value" spellings are mixed, so both are exercised.
TEST(ExportArguments, EachFormTakesItsOptions) {
    const Parsed single =
        Parse({"--operator=10", "--standalone", "--data", "d", "--password-file=p", "--summary", "--output", "f"});
    ASSERT_TRUE(single.ok) << single.err;
    EXPECT_EQ(single.args.Operator, "10");
    EXPECT_EQ(single.args.RunMode, RunMode::StandAlone);
    EXPECT_EQ(single.args.Data, "d");
    EXPECT_EQ(single.args.Output, "f");
    EXPECT_EQ(single.args.PasswordFile, "p");
    EXPECT_TRUE(single.args.Summary);
    // Options that are not given keep their defaults of false.
    EXPECT_FALSE(single.args.All || single.args.Recover || single.args.DryRun);
    EXPECT_EQ(single.err, "");

    const Parsed all = Parse({"--operator", "10", "--all", "--output-dir", "o", "--fiscal-year", "12", "--jobs=3",
                              "--client", "--data-password-file", "q"});
    ASSERT_TRUE(all.ok) << all.err;
    EXPECT_TRUE(all.args.All);
    EXPECT_EQ(all.args.OutputDir, "o");
    EXPECT_EQ(all.args.FiscalYear, 12);
    // --jobs parses to an unsigned count and --fiscal-year to an integer.
    EXPECT_EQ(all.args.Jobs, 3u);
    EXPECT_EQ(all.args.RunMode, RunMode::Client);
    EXPECT_EQ(all.args.DataPasswordFile, "q");

    const Parsed recover = Parse({"--operator", "10", "--data", "d", "--recover"});
    ASSERT_TRUE(recover.ok) << recover.err;
    EXPECT_TRUE(recover.args.Recover);
    // RunMode is optional: without --client or --standalone it stays empty rather than taking a
    // default mode.
    EXPECT_FALSE(recover.args.RunMode.has_value());

    const Parsed dry = Parse({"--operator", "10", "--summary", "--dry-run"});
    ASSERT_TRUE(dry.ok) << dry.err;
    EXPECT_TRUE(dry.args.DryRun);
}

// Every case must fail, its error text must begin with the given message, and the usage must
// follow. An empty "--operator=" is refused just like a missing value.
TEST(ExportArguments, RefusalsSayWhyAndShowTheUsage) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "--operator でオペレータコードを指定して下さい。"},
        {{"--operator"}, "--operator に値がありません。"},
        {{"--operator="}, "--operator に値がありません。"},
        {{"--operator", "10", "--output="}, "--output に値がありません。"},
        {{"--operator", "10", "--summary=yes"}, "不明な引数です: --summary=yes"},
        {{"--operator", "10", "-x"}, "不明な引数です: -x"},
        {{"--operator", "10", "data"}, "不明な引数です: data"},
        // Refused before anything else, even with the rest of the line wrong.
        {{"--password=x"}, "パスワードはコマンドラインでは指定できません。"},
        {{"--operator", "10", "--data-password", "x"}, "データのパスワードはコマンドラインでは指定できません。"},
        {{"--operator", "10", "--client", "--standalone"}, "--client と --standalone は同時に指定できません。"},
        {{"--operator", "10", "--recover"}, "--recover には --data が必要です。"},
        {{"--operator", "10", "--all"}, "--all には --output-dir が必要です。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--data", "d", "--recover"},
         "--all と --recover は同時に指定できません。"},
        {{"--operator", "10", "--data", "d", "--recover", "--output", "f"},
         "--output と --recover は同時に指定できません。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--data", "d", "--output", "f"},
         "--data、--output と --all は同時に指定できません。"},
        {{"--operator", "10", "--summary", "--all", "--output-dir", "o"},
         "--summary と --all は同時に指定できません。"},
        {{"--operator", "10", "--output-dir", "o", "--jobs", "2"},
         "--output-dir、--jobs は --all と共に指定して下さい。"},
        {{"--operator", "10", "--dry-run"}, "--dry-run は --summary と共に指定して下さい。"},
        {{"--operator", "10", "--summary", "--dry-run", "--output", "f"},
         "--dry-run と --output は同時に指定できません。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--fiscal-year", "0"},
         "--fiscal-year には正の整数を指定して下さい。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--fiscal-year", "12x"},
         "--fiscal-year には正の整数を指定して下さい。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--fiscal-year"},
         "--fiscal-year には正の整数を指定して下さい。"},
        {{"--operator", "10", "--all", "--output-dir", "o", "--jobs=1000"},
         "--jobs には 1 から 999 までの整数を指定して下さい。"},
    };
    for (const auto& c : cases) {
        std::string line;
        // The joined arguments serve only to label a failing case.
        for (const auto& a : c.args) line += a + " ";
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << line;
        // rfind with position 0 matches only at the start, so the message must come first in the
        // error output.
        EXPECT_EQ(p.err.rfind(c.message, 0), 0u) << line << "\n" << p.err;
        // Each refusal also prints the usage block, beginning with its --operator line.
        EXPECT_NE(p.err.find("\n使い方:\n  rendo-export --operator CODE"), std::string::npos) << line << "\n" << p.err;
    }
}

}  // namespace
}  // namespace rendo::cli
