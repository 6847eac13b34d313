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

    constexpr Currency operator+(Currency o) const { return FromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return FromRaw(raw_ - o.raw_); }
    constexpr Currency operator-() const { return FromRaw(-raw_); }
    Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

}  // namespace rendo
