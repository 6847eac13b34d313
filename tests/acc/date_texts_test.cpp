/*
 * Checks how DateTexts formats dates in era and Western patterns, how an era table assigned from
 * database rows falls back, and the closing-day arithmetic of MonthDate. Each DateTexts takes an
 * EraTable and a flag: true gives era output and false gives Western output. The dates lie on both
 * sides of the 1989 and 2019 era changes. At those changes the first year of an era prints as 1,
 * padded to two places, and the Western short forms keep only two year digits.
 */
#include "acc/records/date_texts.h"

#include <gtest/gtest.h>

namespace rendo {
namespace {

TEST(DateTexts, EraAndWesternPatternsAcrossEraBoundaries) {
    const EraTable eras;  // built-in
    const DateTexts era(eras, true);
    const DateTexts western(eras, false);
    struct Case {
        Date date;
        // Each row holds one date, its four expected era-on texts and its three expected era-off
        // texts.
        const char *ymd, *ym, *yym, *day;  // era on
        const char *wYmd, *wYym, *wDay;    // era off
    } const cases[] = {
        {MakeDate(1989, 1, 7), "昭和 64年 1月 7日", "昭和 64年 1月", "昭和 64年 1月", "昭和 64/01/07",
         "1989年 1月 7日", "89年 1月", "1989/01/07"},
        {MakeDate(1989, 1, 8), "平成  1年 1月 8日", "平成  1年 1月", "平成  1年 1月", "平成 01/01/08",
         "1989年 1月 8日", "89年 1月", "1989/01/08"},
        {MakeDate(2019, 4, 30), "平成 31年 4月30日", "平成 31年 4月", "平成 31年 4月", "平成 31/04/30",
         "2019年 4月30日", "19年 4月", "2019/04/30"},
        {MakeDate(2019, 5, 1), "令和  1年 5月 1日", "令和  1年 5月", "令和  1年 5月", "令和 01/05/01",
         "2019年 5月 1日", "19年 5月", "2019/05/01"},
        {MakeDate(2025, 3, 31), "令和  7年 3月31日", "令和  7年 3月", "令和  7年 3月", "令和 07/03/31",
         "2025年 3月31日", "25年 3月", "2025/03/31"},
        {MakeDate(2009, 12, 1), "平成 21年12月 1日", "平成 21年12月", "平成 21年12月", "平成 21/12/01",
         "2009年12月 1日", "09年12月", "2009/12/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatDate(c.date));
        EXPECT_EQ(era.Ymd(c.date), c.ymd);
        EXPECT_EQ(era.Ym(c.date), c.ym);
        EXPECT_EQ(era.YyM(c.date), c.yym);
        EXPECT_EQ(era.PeriodDay(c.date), c.day);
        EXPECT_EQ(western.Ymd(c.date), c.wYmd);
        EXPECT_EQ(western.YyM(c.date), c.wYym);
        EXPECT_EQ(western.PeriodDay(c.date), c.wDay);
    }
    EXPECT_EQ(western.Ym(MakeDate(2024, 4, 1)), "2024年 4月");
    // A period that spans an era change names each end in that end's own era.
    EXPECT_EQ(era.Period(MakeDate(2019, 4, 1), MakeDate(2020, 3, 31)), "平成 31/04/01 ～ 令和 02/03/31");
    EXPECT_EQ(western.Period(MakeDate(2024, 4, 1), MakeDate(2025, 3, 31)), "2024/04/01 ～ 2025/03/31");
}

TEST(DateTexts, EraTableOfTheDatabaseAndFallbacks) {
    EraTable eras;
    // A table of the system database may name an era the built-in table lacks.
    eras.Assign({{"新元", "N", MakeDate(2030, 1, 1), 2030}, {"令和", "R", MakeDate(2019, 5, 1), 2019}});
    const DateTexts era(eras, true);
    // The assigned era starting 2030-01-01 takes over from that day. The day before stays in 令和,
    // where the year is 2029 − 2019 + 1 = 11.
    EXPECT_EQ(era.Ymd(MakeDate(2030, 1, 1)), "新元  1年 1月 1日");
    EXPECT_EQ(era.Ymd(MakeDate(2029, 12, 31)), "令和 11年12月31日");
    // Before the oldest era of the table: that era, with a year of zero or below.
    EXPECT_EQ(era.Ymd(MakeDate(2018, 1, 1)), "令和  0年 1月 1日");

    // Dates without an era cannot be written as era dates: the plain pattern instead.
    const DateTexts builtIn(EraTable{}, true);
    EXPECT_EQ(builtIn.Ymd(EraTable::kZeroDate), "1899年12月30日");
    EXPECT_EQ(builtIn.Ym(EraTable::kZeroDate), "1899年12月30日");
    EXPECT_EQ(builtIn.PeriodDay(EraTable::kZeroDate), "1899/12/30");
    // A default-constructed Date prints as an empty text.
    EXPECT_EQ(builtIn.PeriodDay(Date{}), "");
    // An impossible date such as 30 February is printed as given, with a zero-padded month, in the
    // plain pattern.
    EXPECT_EQ(builtIn.Ymd(MakeDate(2023, 2, 30)), "2023年02月30日");
}

// A closing day of 99 means the last day of the month. The offset counts months from the start.
// For example, 2024-04-01 with offset 10 reaches February 2025 and gives its 28th. A closing day
// below the start day moves to the next month. Closing days 29 and 0 return the start unchanged.
TEST(DateTexts, MonthDateFollowsTheClosingDay) {
    struct Case {
        Date start;
        int closing, offset;
        Date expected;
    } const cases[] = {
        {MakeDate(2024, 4, 1), 99, 0, MakeDate(2024, 4, 30)},
        {MakeDate(2024, 4, 1), 99, 10, MakeDate(2025, 2, 28)},
        {MakeDate(2023, 4, 1), 99, 10, MakeDate(2024, 2, 29)},  // leap February
        {MakeDate(2024, 4, 1), 20, 0, MakeDate(2024, 4, 20)},
        {MakeDate(2024, 4, 21), 20, 0, MakeDate(2024, 5, 20)},  // closing before the start day
        {MakeDate(2024, 4, 21), 20, 11, MakeDate(2025, 4, 20)},
        {MakeDate(2024, 10, 1), 99, 3, MakeDate(2025, 1, 31)},
        {MakeDate(2024, 4, 1), 29, 3, MakeDate(2024, 4, 1)},  // no such closing day
        {MakeDate(2024, 4, 1), 0, 3, MakeDate(2024, 4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatDate(c.start) + " c=" + std::to_string(c.closing) + " i=" + std::to_string(c.offset));
        EXPECT_EQ(MonthDate(c.start, c.closing, c.offset), c.expected);
    }
    const int months[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
    // The 16 period positions map to months 1 to 12. Months 3, 6, 9 and 12 each take two positions
    // (2–3, 6–7, 10–11 and 14–15).
    for (int p = 0; p < 16; ++p) EXPECT_EQ(PeriodMonthNumber(p), months[p]) << p;
}

}  // namespace
}  // namespace rendo
