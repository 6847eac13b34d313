/*
 * Parses decimal text into the fixed-point raw value and formats it back. Parse accumulates in 128
 * bits and refuses, rather than rounds, anything it cannot hold exactly.
 */
#include "platform/currency.h"

#include <cstdlib>
#include <stdexcept>

namespace rendo {

void Currency::ThrowOutOfRange() { throw std::overflow_error(kOutOfRangeText); }

std::optional<Currency> Currency::Parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Accumulate the magnitude in 128 bits so that the full 64-bit range, INT64_MIN included, parses.
    constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(INT64_MAX) + 1;
    unsigned __int128 mag = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        mag = mag * 10 + static_cast<unsigned>(text[i] - '0');
        // This check after each digit keeps the 128-bit value from overflowing before the final
        // range test; kLimit admits the magnitude of INT64_MIN.
        if (mag * kScale > kLimit) return std::nullopt;
    }
    mag *= kScale;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        unsigned __int128 unit = kScale;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
            // A fifth decimal is refused, not rounded: "1.23456" gives nullopt.
            if (fracDigits >= 4) return std::nullopt;
            unit /= 10;
            // unit steps 1000, 100, 10, 1, so "0.05" adds 0*1000 + 5*100 = 500 raw.
            mag += unit * static_cast<unsigned>(text[i] - '0');
        }
    }
    // Trailing characters, or a sign or "." with no digits, are refused.
    if (i != text.size() || digits + fracDigits == 0) return std::nullopt;
    // kLimit is reachable only as a negative: "-922337203685477.5808" parses, but the positive
    // does not.
    if (mag > kLimit || (!negative && mag == kLimit)) return std::nullopt;
    if (negative) return FromRaw(static_cast<std::int64_t>(-static_cast<__int128>(mag)));
    return FromRaw(static_cast<std::int64_t>(mag));
}

std::string Currency::ToString() const {
    // Using -(raw_+1)+1 in unsigned arithmetic keeps INT64_MIN from overflowing on negation.
    const std::uint64_t mag = raw_ < 0 ? static_cast<std::uint64_t>(-(raw_ + 1)) + 1 : static_cast<std::uint64_t>(raw_);
    std::string frac = std::to_string(mag % kScale);
    // Pads the remainder to four digits: raw -1 gives mag 1 and frac "0001", so the result is
    // "-0.0001".
    frac.insert(0, 4 - frac.size(), '0');
    return (raw_ < 0 ? "-" : "") + std::to_string(mag / kScale) + "." + frac;
}

}  // namespace rendo
