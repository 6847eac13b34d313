/*
 * Formats dates for screens either as era dates, through the EraTable that DateTexts points at, or
 * as Western dates, as chosen by the flag given at construction. Each pattern method first checks
 * that the date is valid, then checks the flag, then asks whether the table gives the date an era.
 * A date that cannot be written in the pattern falls back to a zero-padded Western text. MonthDate
 * and PeriodMonthNumber compute month-end dates and month numbers for fiscal periods.
 */
#include "acc/records/date_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace rendo {

namespace {

int Y(const Date& d) { return static_cast<int>(d.year()); }
unsigned M(const Date& d) { return static_cast<unsigned>(d.month()); }
unsigned D(const Date& d) { return static_cast<unsigned>(d.day()); }

// vsnprintf stops at the 128-byte buffer. The format attribute lets the compiler check each call's
// arguments against its pattern.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// What a date that cannot be written in the asked pattern falls back to.
std::string Fallback(const Date& d) { return Format("%04d年%02u月%02u日", Y(d), M(d), D(d)); }

}  // namespace

bool DateTexts::EraOf(const Date& d, WarekiDate& w) const {
    if (!d.ok()) return false;
    w = eras_->ToWareki(d);
    return !w.EraName.empty();
}

std::string DateTexts::Ymd(const Date& d) const {
    if (!d.ok()) return Fallback(d);
    // The widths pad with blanks, so April 1, 2024 gives "2024年 4月 1日".
    if (!wareki_) return Format("%4d年%2u月%2u日", Y(d), M(d), D(d));
    WarekiDate w;
    if (!EraOf(d, w)) return Fallback(d);
    return w.EraName + Format(" %2d年%2u月%2u日", w.Year, w.Month, w.Day);
}

std::string DateTexts::Ym(const Date& d) const {
    if (!d.ok()) return Fallback(d);
    if (!wareki_) return Format("%4d年%2u月", Y(d), M(d));
    WarekiDate w;
    if (!EraOf(d, w)) return Fallback(d);
    return w.EraName + Format(" %2d年%2u月", w.Year, w.Month);
}

std::string DateTexts::YyM(const Date& d) const {
    if (!d.ok()) return Fallback(d);
    // %.2d on the year modulo 100 keeps two digits: 2005 gives "05".
    if (!wareki_) return Format("%.2d年%2u月", Y(d) % 100, M(d));
    WarekiDate w;
    if (!EraOf(d, w)) return Fallback(d);
    return w.EraName + Format(" %2d年%2u月", w.Year, w.Month);
}

std::string DateTexts::PeriodDay(const Date& d) const {
    // The default date means no date and gives an empty text, not the fallback.
    if (d == Date{} || !d.ok()) return {};
    WarekiDate w;
    if (!wareki_ || !EraOf(d, w)) return FormatDate(d);
    return w.EraName + Format(" %.2d/%.2u/%.2u", w.Year, w.Month, w.Day);
}

std::string DateTexts::Period(const Date& start, const Date& end) const {
    return PeriodDay(start) + " ～ " + PeriodDay(end);
}

Date MonthDate(const Date& fiscalStart, int closingDay, int offset) {
    using namespace std::chrono;
    if (!fiscalStart.ok()) return fiscalStart;
    if ((closingDay < 1 || closingDay > 28) && closingDay != 99) return fiscalStart;
    int months = offset;
    // A closing day before the fiscal start's day means the first month closes in the next
    // calendar month. Example: start 2024-04-21, closing day 20 and offset 0 give 2024-05-20. Day
    // 99 never shifts.
    if (closingDay != 99 && closingDay < static_cast<int>(D(fiscalStart))) ++months;
    const year_month ym = year_month(fiscalStart.year(), fiscalStart.month()) + std::chrono::months(months);
    // Day 99 takes the month's last day: start 2024-04-01 with offset 10 gives 2025-02-28.
    if (closingDay == 99) return year_month_day(year_month_day_last(ym.year(), month_day_last(ym.month())));
    return year_month_day(ym.year(), ym.month(), day(static_cast<unsigned>(closingDay)));
}

int PeriodMonthNumber(int period) {
    static constexpr int kMonths[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
    // Example: cell 4 gives 4, cell 7 gives 6, and -3 clamps to cell 0, which gives month 1.
    return kMonths[std::clamp(period, 0, 15)];
}

}  // namespace rendo
