#pragma once
// Dates as the operator reads them: era dates when the operator's settings ask for them
// ("令和 6年 4月 1日"), Western dates otherwise ("2024年 4月 1日"). Every screen text of a date goes
// through here so that one setting switches them all.

#include <string>

#include "acc/records/era_table.h"
#include "platform/date_time.h"

namespace rendo {

class DateTexts {
public:
    DateTexts(const EraTable& eras, bool wareki) : eras_(&eras), wareki_(wareki) {}

    bool Wareki() const { return wareki_; }

    // "yyyy年m月d日": "令和 6年 4月 1日" / "2024年 4月 1日".
    std::string Ymd(const Date& d) const;
    // "yyyy年m月": "令和 6年 4月" / "2024年 4月".
    std::string Ym(const Date& d) const;
    // "yy年m月": "令和 6年 4月" / "24年 4月".
    std::string YyM(const Date& d) const;
    // One end of a period: "令和 06/04/01" / "2024/04/01"; empty for no date.
    std::string PeriodDay(const Date& d) const;
    // "start ～ end" of two PeriodDay texts.
    std::string Period(const Date& start, const Date& end) const;

private:
    // The era of a date; false when it has none (then the date text falls back).
    bool EraOf(const Date& d, WarekiDate& w) const;

    const EraTable* eras_;
    bool wareki_;
};

// The date that ends month `offset` (0 = the first month) of a fiscal year starting on
// `fiscalStart`, for the closing day `closingDay` (1-28, or 99 for the month's last day).
// A closing day outside those gives the fiscal start itself.
Date MonthDate(const Date& fiscalStart, int closingDay, int offset);

// Month number (1-12) of a period cell 0-15; cells 3, 7, 11 and 15 are the adjustment periods
// and share the month before them. Out-of-range cells clamp to the nearest.
int PeriodMonthNumber(int period);

}  // namespace rendo
