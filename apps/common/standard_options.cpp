#include "standard_options.h"

#include <ostream>
#include <string_view>

#include "program_version.h"

namespace rendo {

std::optional<int> AnswerStandardOptions(int argc, const char* const* argv, std::string_view program,
                                         std::string_view help, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version" || arg == "-V") {
            out << program << " " << kProgramVersion << "\n";
        } else if (arg == "--help" || arg == "-h") {
            out << help;
        } else {
            continue;
        }
        out.flush();
        // A closed standard output is a failure, as with any tool whose output went nowhere.
        return out ? 0 : 2;
    }
    return std::nullopt;
}

}  // namespace rendo
