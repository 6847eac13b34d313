#pragma once
// Money as 64-bit fixed point with four decimals: exact, never through floating point.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rendo {

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
    static constexpr Currency FromYen(std::int64_t yen) { return FromRaw(yen * kScale); }
    // "1234.5678", "-0.0001", "12": at most four decimals; nullopt when not a number.
    static std::optional<Currency> Parse(std::string_view text);

    constexpr std::int64_t Raw() const { return raw_; }
    // Whole yen, the fraction dropped toward zero.
    constexpr std::int64_t TruncYen() const { return raw_ / kScale; }
    constexpr bool IsZero() const { return raw_ == 0; }

    // "1234.5678" with all four decimals; "-0.0001".
    std::string ToString() const;

    // The message of a value outside the range; it reaches the operator through the export's error.
    static constexpr const char* kOutOfRangeText = "金額が計算できる範囲（約 ±922兆円）を超えました。";
    // Sums, differences and negation throw std::overflow_error outside the 64-bit range, as the
    // products do: a wrapped amount would be written as a plausible wrong figure.
    constexpr Currency operator+(Currency o) const {
        std::int64_t r = 0;
        if (__builtin_add_overflow(raw_, o.raw_, &r)) ThrowOutOfRange();
        return FromRaw(r);
    }
    constexpr Currency operator-(Currency o) const {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(raw_, o.raw_, &r)) ThrowOutOfRange();
        return FromRaw(r);
    }
    constexpr Currency operator-() const { return Currency{} - *this; }
    constexpr Currency& operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    [[noreturn]] static void ThrowOutOfRange();

    std::int64_t raw_ = 0;
};

}  // namespace rendo
