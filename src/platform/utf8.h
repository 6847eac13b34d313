#pragma once
// Reading UTF-8 one sequence at a time.

#include <cstddef>
#include <string_view>

namespace rendo {

// Length that a sequence starting with this byte announces (1 to 4); 0 for a continuation
// byte or a byte that starts no sequence.
constexpr std::size_t Utf8LeadLength(unsigned char c) {
    return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
}

constexpr bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct Utf8Char {
    char32_t CodePoint = 0;
    std::size_t Size = 0;  // 0: the bytes are no well-formed sequence
};

// The character at the start of s. Cut-off, overlong and surrogate sequences and code points
// beyond U+10FFFF are not well formed.
constexpr Utf8Char DecodeUtf8(std::string_view s) {
    if (s.empty()) return {};
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const std::size_t n = Utf8LeadLength(b(0));
    if (n == 0 || n > s.size()) return {};
    if (n == 1) return {b(0), 1};
    char32_t cp = b(0) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if (!IsUtf8Continuation(b(k))) return {};
        cp = cp << 6 | (b(k) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
    return {cp, n};
}

constexpr bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = DecodeUtf8(s.substr(i)).Size;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace rendo
