#pragma once

#include <string>
#include <string_view>

namespace rendo {

// Field n (1-based) of a text cut at every `separator`; empty when there is no such field.
// Line breaks inside the text also end a field, as when the separators become line breaks.
std::string FieldSplit(std::string_view text, std::string_view separator, int n);

}  // namespace rendo
