#pragma once
// Japanese explanations of Firebird error codes, shown and logged beside Firebird's own text.

#include <cstdint>
#include <string>

namespace rendo {

// The explanation in full-width parentheses, or a single blank " " for a code not in the table
// (335544788 and 336330817 are explained only with SQL codes -901 and -902 respectively).
std::string FbErrorExplanation(std::int64_t gdsCode, int sqlCode);

}  // namespace rendo
