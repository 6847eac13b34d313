#pragma once
// Calendar dates and timestamps as the databases store them (no time zone).

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace rendo {

using Date = std::chrono::year_month_day;

struct Timestamp {
    Date date{};
    std::chrono::hh_mm_ss<std::chrono::microseconds>::precision time{};  // since midnight

    auto operator<=>(const Timestamp&) const = default;
};

constexpr Date MakeDate(int y, unsigned m, unsigned d) {
    return Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// "YYYY/MM/DD"
std::string FormatDate(const Date& d);
// "YYYY/MM/DD hh:nn:ss"
std::string FormatTimestamp(const Timestamp& t);
// The local wall-clock time now.
Timestamp Now();

}  // namespace rendo
