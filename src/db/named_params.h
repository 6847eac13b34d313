#pragma once
// ":NAME" parameters of SQL text turned into the engine's positional "?".

#include <string>
#include <string_view>
#include <vector>

namespace rendo::db {

// Returns the SQL with one "?" per ":NAME" occurrence and appends each name, upper-cased, to
// `names` in order. Strings, quoted identifiers, q-strings, comments and "::" are left alone.
std::string ToPositional(std::string_view sql, std::vector<std::string>& names);

}  // namespace rendo::db
