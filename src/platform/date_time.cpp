/*
 * Formats dates and timestamps as slash-separated text and reads the local wall-clock time into a
 * Timestamp.
 */
#include "platform/date_time.h"

#include <cstdio>
#include <ctime>

namespace rendo {

std::string FormatDate(const Date& d) {
    char buf[16];
    // The year is zero-padded to four digits and the month and day to two.
    std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

std::string FormatTimestamp(const Timestamp& t) {
    // Only hours, minutes and seconds are printed; the microseconds are dropped from the text.
    const std::chrono::hh_mm_ss<std::chrono::microseconds> hms(t.time);
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld", static_cast<long>(hms.hours().count()),
                  static_cast<long>(hms.minutes().count()), static_cast<long>(hms.seconds().count()));
    return FormatDate(t.date) + buf;
}

Timestamp Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t tt = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The fraction comes from the same clock reading as tt, so it matches the second that
    // localtime_r converted.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()) % std::chrono::seconds(1);
    Timestamp t;
    // std::tm counts years from 1900 and months from 0.
    t.date = MakeDate(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
    t.time = std::chrono::hours(tm.tm_hour) + std::chrono::minutes(tm.tm_min) + std::chrono::seconds(tm.tm_sec) + micros;
    return t;
}

}  // namespace rendo
