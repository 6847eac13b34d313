#pragma once
// The Japanese era table: built-in five eras until the operator's table is loaded from the
// system database. Dates convert to era name and era year.

#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rendo {

struct Era {
    std::string Name;    // "令和"
    std::string Sign;    // "R"
    Date StartDate;      // first day of the era
    int YearOffset = 0;  // Western year of the era's first year
};

struct WarekiDate {
    std::string EraName;  // empty for a date of zero or less
    int Year = 0;         // era year; the calendar year when there is no era
    unsigned Month = 0;
    unsigned Day = 0;
};

class EraTable {
public:
    EraTable();  // the built-in five eras

    // Replaces the table; entries are taken in the given order (newest first). An empty
    // list restores the built-in eras.
    void Assign(std::vector<Era> erasNewestFirst);
    const std::vector<Era>& Eras() const { return eras_; }

    // The first era, newest first, that began on or before the date; a date before the oldest
    // era takes the oldest one (its year may be zero or negative). A date on or before the
    // zero date of the stored date type (1899-12-30) has no era and keeps the calendar year.
    WarekiDate ToWareki(const Date& date) const;
    // Whether an era of the table covers the date: after the zero date and not before the oldest
    // era began. ToWareki gives any other date no era or a year of an era not yet begun.
    bool Covers(const Date& date) const;

    static std::vector<Era> BuiltInEras();
    static constexpr Date kZeroDate = MakeDate(1899, 12, 30);

private:
    std::vector<Era> eras_;
};

}  // namespace rendo
