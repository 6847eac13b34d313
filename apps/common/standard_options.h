#pragma once
// --help and --version answered as Debian's tools answer them: on standard output, exit status 0,
// before anything else runs (the wizard needs no display for them).

#include <iosfwd>
#include <optional>
#include <string_view>

namespace rendo {

// The exit status when an argument asks for help or the version (the first such one wins), else
// nullopt.
std::optional<int> AnswerStandardOptions(int argc, const char* const* argv, std::string_view program,
                                         std::string_view help, std::ostream& out);

}  // namespace rendo
