/*
 * Tests the text formatters for depreciation schedule cells, the conversion of dates to Japanese
 * eras, and the two declining-balance rate tables. Names are measured in CP932 bytes so a
 * double-byte character is never cut in half. Amounts round halves away from zero, and the stored
 * table rates are integers over 100000.
 */
#include "export/depreciation_cells.h"

#include <gtest/gtest.h>

#include "acc/records/era_table.h"
#include "export/depreciation_rates.h"
#include "platform/cp932.h"

namespace rendo {
namespace {

// Every literal in these tests parses, so the optional is dereferenced without a check.
Currency C(const char* text) { return *Currency::Parse(text); }

// Each kanji takes two CP932 bytes: 建物附属設備 is 12 bytes plus four spaces, and ten kanji (20 bytes)
// keep only the first eight.
TEST(DepreciationCells, NameCellIsSixteenCp932BytesWithWholeCharacters) {
    const struct {
        const char* name;
        const char* cell;
    } cases[] = {
        {"", "                "},
        {"ABC", "ABC             "},
        {"0123456789ABCDEFGHIJ", "0123456789ABCDEF"},
        {"建物附属設備", "建物附属設備    "},
        // 15 single bytes then a double-byte character whose lead is byte 16: a space takes its place.
        {"ABCDEFGHIJKLMNO車両", "ABCDEFGHIJKLMNO "},
        {"車両運搬具車両運搬具", "車両運搬具車両運"},
    };
    for (const auto& c : cases) {
        const std::string cell = NameCell(c.name);
        EXPECT_EQ(cell, c.cell) << c.name;
        EXPECT_EQ(Utf8ToCp932(cell).size(), 16u) << c.name;
    }
}

TEST(DepreciationCells, SplitByWidthKeepsDoubleByteCharactersWhole) {
    using V = std::vector<std::string>;
    // An empty name still yields one empty piece, and 33 single-byte characters split 16, 16 and
    // 1.
    EXPECT_EQ(SplitNameByWidth("", 16), V{""});
    EXPECT_EQ(SplitNameByWidth("ABCDEFGHIJKLMNOPQRST", 16), (V{"ABCDEFGHIJKLMNOP", "QRST"}));
    // A double-byte character that would straddle byte 16 moves whole into the next piece, so the
    // first piece is only 15 bytes.
    EXPECT_EQ(SplitNameByWidth("ABCDEFGHIJKLMNO車両", 16), (V{"ABCDEFGHIJKLMNO", "車両"}));
    EXPECT_EQ(SplitNameByWidth(std::string(33, 'x'), 16).size(), 3u);
    EXPECT_EQ(SplitNameByWidth("機械装置", 16), V{"機械装置"});
}

TEST(DepreciationCells, AmountRateAndCountFormats) {
    const struct {
        const char* in;
        const char* hash;
        const char* zero;
    } amounts[] = {
        {"0", "", "0"},
        {"0.4999", "", "0"},
        {"0.5", "1", "1"},
        {"-0.5", "-1", "-1"},
        {"1234567.4", "1234567", "1234567"},
        {"-1200", "-1200", "-1200"},
    };
    // Both round halves away from zero, so -0.5 gives -1 and 0.4999 gives 0; AmountCell writes a
    // zero result as empty, AmountCellZero as 0.
    for (const auto& a : amounts) {
        EXPECT_EQ(AmountCell(C(a.in)), a.hash) << a.in;
        EXPECT_EQ(AmountCellZero(C(a.in)), a.zero) << a.in;
    }
    EXPECT_EQ(RateCell(C("0.1")), "0.100");
    EXPECT_EQ(RateCell(C("0.0625")), "0.063");  // ties round away from zero, as the decimal value reads
    EXPECT_EQ(RateCell(C("0")), "0.000");
    EXPECT_EQ(RateCell(C("1")), "1.000");
    // Table rates are integers over 100000: 2789 gives 0.02789 in five places, and 33400 gives
    // 0.334 in three.
    EXPECT_EQ(TableRateCell5(2789), "0.02789");
    EXPECT_EQ(TableRateCell3(33400), "0.334");
    EXPECT_EQ(TableRateCell5(0), "0.00000");
    EXPECT_EQ(CountCell(-3), "-3");
}

TEST(EraTable, ConvertsWithTheBuiltInEras) {
    const EraTable eras;
    const struct {
        Date d;
        const char* era;
        int year;
    } cases[] = {
        {MakeDate(2019, 5, 1), "令和", 1},
        {MakeDate(2019, 4, 30), "平成", 31},
        {MakeDate(1989, 1, 8), "平成", 1},
        {MakeDate(1989, 1, 7), "昭和", 64},
        {MakeDate(1926, 12, 25), "昭和", 1},
        {MakeDate(1900, 1, 1), "明治", 33},
        {MakeDate(1899, 12, 31), "明治", 32},
        // on or before the stored date type's zero: no era, the calendar year (even within Meiji)
        {MakeDate(1899, 12, 30), "", 1899},
        {MakeDate(1868, 9, 8), "", 1868},
    };
    // The era year is 1 on the era's first day: 2019-05-01 is year 1, and the day before is year
    // 31 of the previous era; month and day pass through unchanged.
    for (const auto& c : cases) {
        const WarekiDate w = eras.ToWareki(c.d);
        EXPECT_EQ(w.EraName, c.era) << static_cast<int>(c.d.year());
        EXPECT_EQ(w.Year, c.year) << static_cast<int>(c.d.year());
        EXPECT_EQ(w.Month, static_cast<unsigned>(c.d.month()));
        EXPECT_EQ(w.Day, static_cast<unsigned>(c.d.day()));
    }
}

TEST(EraTable, LoadedTableReplacesTheBuiltInOneAndEmptyRestoresIt) {
    EraTable eras;
    // Each entry is name, short name, first day and that day's calendar year; the list need not be
    // in date order.
    eras.Assign({{"新元", "N", MakeDate(2030, 1, 1), 2030}, {"令和", "R", MakeDate(2019, 5, 1), 2019}});
    EXPECT_EQ(eras.ToWareki(MakeDate(2031, 2, 3)).EraName, "新元");
    EXPECT_EQ(eras.ToWareki(MakeDate(2031, 2, 3)).Year, 2);
    EXPECT_EQ(eras.ToWareki(MakeDate(2000, 1, 1)).EraName, "令和");  // oldest loaded era
    // A date before the oldest loaded era still counts in that era: 2000 - 2019 + 1 gives -18.
    EXPECT_EQ(eras.ToWareki(MakeDate(2000, 1, 1)).Year, -18);
    eras.Assign({});
    // An empty list restores the five built-in eras.
    EXPECT_EQ(eras.Eras().size(), 5u);
}

TEST(DepreciationRates, CheckpointRowsOfBothTables) {
    // life, table, declining, revised, guarantee
    const struct {
        int life;
        RateTable t;
        int db;
        int rev;
        int gua;
    } rows[] = {
        {2, RateTable::Rates250, 100000, 0, 0},        {2, RateTable::Rates200, 100000, 0, 0},
        {3, RateTable::Rates250, 83300, 100000, 2789}, {3, RateTable::Rates200, 66700, 100000, 11089},
        {5, RateTable::Rates250, 50000, 100000, 6249}, {5, RateTable::Rates200, 40000, 50000, 10800},
        {10, RateTable::Rates250, 25000, 33400, 4448}, {10, RateTable::Rates200, 20000, 25000, 6552},
    };
    for (const auto& r : rows) {
        // Each checkpoint row checks the declining, revised and guarantee rates of one life in one
        // table; at life 2 both tables give 100000 with zero revised and guarantee.
        const DepreciationRate& e = RateFor(r.t, r.life);
        EXPECT_EQ(e.Life, r.life);
        EXPECT_EQ(e.Declining(), r.db) << r.life;
        EXPECT_EQ(e.Revised(), r.rev) << r.life;
        EXPECT_EQ(e.Guarantee(), r.gua) << r.life;
    }
    // Both tables are indexed by life, so row i has Life i.
    for (std::size_t life = 0; life < kRateTableSize; ++life) {
        EXPECT_EQ(kRates250[life].Life, static_cast<int>(life));
        EXPECT_EQ(kRates200[life].Life, static_cast<int>(life));
        // straight-line and the former rates are shared by both tables
        EXPECT_EQ(kRates250[life].StraightLine(), kRates200[life].StraightLine());
        EXPECT_EQ(kRates250[life].FormerDeclining(), kRates200[life].FormerDeclining());
    }
    EXPECT_EQ(RateFor(RateTable::Rates250, 10).StraightLine(), 10000);
    EXPECT_EQ(RateFor(RateTable::Rates200, 100).Guarantee(), 742);
    // RateFor returns a row of zero units for 0, 1, negative lives and lives past the table.
    for (int life : {0, 1, -1, 101, 1000}) {
        EXPECT_EQ(RateFor(RateTable::Rates200, life).Units, (std::array<std::int32_t, 6>{})) << life;
    }
}

}  // namespace
}  // namespace rendo
