#include "platform/currency.h"

#include <cstdlib>

namespace rendo {

std::optional<Currency> Currency::Parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        if (whole > (INT64_MAX / kScale - 9) / 10) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    std::int64_t frac = 0;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
            if (fracDigits >= 4) return std::nullopt;
            frac = frac * 10 + (text[i] - '0');
        }
    }
    if (i != text.size() || digits + fracDigits == 0) return std::nullopt;
    for (std::size_t k = fracDigits; k < 4; ++k) frac *= 10;
    const std::int64_t raw = whole * kScale + frac;
    return FromRaw(negative ? -raw : raw);
}

std::string Currency::ToString() const {
    const std::uint64_t mag = raw_ < 0 ? static_cast<std::uint64_t>(-(raw_ + 1)) + 1 : static_cast<std::uint64_t>(raw_);
    std::string frac = std::to_string(mag % kScale);
    frac.insert(0, 4 - frac.size(), '0');
    return (raw_ < 0 ? "-" : "") + std::to_string(mag / kScale) + "." + frac;
}

}  // namespace rendo
