#pragma once
// The reversible scramble of the data password kept in the company registry
// ("データパスワードV2"). The key comes from the settings, never from the code.

#include <optional>
#include <string>
#include <string_view>

namespace rendo {

// Upper-case hexadecimal text: a check byte, then the CP932 bytes of the text mixed with the key.
std::string ScrambleText(std::string_view plain, std::string_view key);
// nullopt when the text is not of that form, the key is empty, or the check byte does not match.
std::optional<std::string> UnscrambleText(std::string_view scrambled, std::string_view key);

}  // namespace rendo
