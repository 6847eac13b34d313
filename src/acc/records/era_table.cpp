/*
 * Holds the era list newest first and converts a date by taking the first era that began on or
 * before it.
 */
#include "acc/records/era_table.h"

namespace rendo {

std::vector<Era> EraTable::BuiltInEras() {
    return {
        {"令和", "R", MakeDate(2019, 5, 1), 2019},   {"平成", "H", MakeDate(1989, 1, 8), 1989},
        {"昭和", "S", MakeDate(1926, 12, 25), 1926}, {"大正", "T", MakeDate(1912, 7, 30), 1912},
        {"明治", "M", MakeDate(1868, 9, 8), 1868},
    };
}

EraTable::EraTable() : eras_(BuiltInEras()) {}

void EraTable::Assign(std::vector<Era> erasNewestFirst) {
    // An empty list restores the built-in eras, so neither the constructor nor Assign leaves the
    // table empty.
    eras_ = erasNewestFirst.empty() ? BuiltInEras() : std::move(erasNewestFirst);
}

WarekiDate EraTable::ToWareki(const Date& date) const {
    WarekiDate w;
    w.Year = static_cast<int>(date.year());
    w.Month = static_cast<unsigned>(date.month());
    w.Day = static_cast<unsigned>(date.day());
    if (date <= kZeroDate || eras_.empty()) return w;
    // Starts from the oldest entry, so a date before every era still gets one. The loop relies on
    // newest-first order.
    const Era* era = &eras_.back();
    for (const Era& e : eras_) {
        if (e.StartDate <= date) {
            era = &e;
            break;
        }
    }
    w.EraName = era->Name;
    // YearOffset is the Western year of the era's first year. Example: 2019-04-30 falls in 平成, and
    // 2019 - 1989 + 1 gives year 31.
    w.Year = w.Year - era->YearOffset + 1;
    return w;
}

bool EraTable::Covers(const Date& date) const {
    if (date <= kZeroDate) return false;
    for (const Era& e : eras_)
        if (e.StartDate <= date) return true;
    return false;
}

}  // namespace rendo
