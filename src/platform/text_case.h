#pragma once
// Letter case of the ASCII letters only, so that double-byte text stays as it is.

#include <algorithm>
#include <string>
#include <string_view>

namespace rendo {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = UpperAscii(c);
    return out;
}

inline std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Equal apart from the case of ASCII letters.
constexpr bool SameAsciiNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace rendo
