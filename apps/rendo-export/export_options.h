#pragma once
// rendo-export's options, declared once: the parser, the usage shown with a refused command line
// and --help are all made from the one table, so that they cannot drift apart.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_mode.h"

namespace rendo::cli {

// The forms of the command line; an option belongs to one or more of them.
enum ExportForm : unsigned {
    kSingleForm = 1u << 0,   // one data into one file
    kAllForm = 1u << 1,      // --all: every offered data, a file each
    kRecoverForm = 1u << 2,  // --recover: clear a killed run's in-use mark
};
constexpr unsigned kEveryForm = kSingleForm | kAllForm | kRecoverForm;

// What a command line asks for.
struct ExportArguments {
    std::string Operator;
    std::optional<rendo::RunMode> RunMode;
    std::string Data;
    std::string Output;
    std::string PasswordFile;
    std::string DataPasswordFile;
    bool All = false;
    std::string OutputDir;
    int FiscalYear = 0;
    unsigned Jobs = 0;  // 0: one per processor
    bool Recover = false;
    bool Summary = false;
    bool DryRun = false;
};

enum class OptionKind {
    Plain,
    Selector,  // chooses the form it belongs to (--all, --recover)
    Standard,  // answered before the run: --help and --version
    Refused,   // never taken: a password on the command line is visible to every user
};

// Where an option stands in the synopsis.
enum class SynopsisPlace {
    Own,          // "[--data FOLDER]", or bare where the form needs it
    Alternative,  // in the previous option's brackets: "[--client | --standalone]"
    Inside,       // only with the previous option: "[--summary [--dry-run]]"
};

struct ExportOption {
    std::string_view Name;
    std::string_view Value;  // the value's name in the help ("FILE"); empty for a switch
    std::string_view Help;   // its line of --help
    unsigned Forms = 0;      // the forms it may be given in
    unsigned Required = 0;   // the forms it must be given in
    OptionKind Kind = OptionKind::Plain;
    SynopsisPlace Place = SynopsisPlace::Own;
    std::string_view Short;     // "-h"
    std::string_view Missing;   // said when it is required and not given
    std::string_view Invalid;   // said for a missing or unusable value, else "<name> に値がありません。"
    std::string_view Excludes;  // an option of the same form it cannot be given with
    std::string_view Refusal;   // for a refused option
    // Stores a non-empty value (or a switch); false when the value is unusable.
    bool (*Take)(ExportArguments&, const std::string& value) = nullptr;
};

// Every option of rendo-export, in the order of --help.
std::span<const ExportOption> ExportOptions();

// The forms' synopsis, shown after a refused command line.
std::string ExportUsage();
// The full help of --help.
std::string ExportHelp();

// True when an argument asks for --help (it wins over everything else on the line).
bool AsksForHelp(const std::vector<std::string>& args);

// Reads the command line into `a`; on a refusal writes the reason and the usage to `err` and
// returns false.
bool ParseExportArguments(const std::vector<std::string>& args, ExportArguments& a, std::ostream& err);

}  // namespace rendo::cli
