/*
 * Tests the functions that turn one ledger asset into a row of cells for each depreciation
 * schedule form (straight line, declining balance, lease, equal instalment, small amount and lump
 * sum). It also tests the form and row element names and the table that groups each form's
 * builder, cells and summary cells. Each test edits the fixture's single asset and fiscal year,
 * builds a row, then looks cells up by the tail of their element name through Cell. A reordered
 * name table therefore does not break the checks, but a renamed or resized one does. Amounts
 * appear as whole yen, rates with fixed decimals, and zero often as an empty cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "export/depreciation_cell_names.h"
#include "export/depreciation_declining_balance.h"
#include "export/depreciation_equal_instalment.h"
#include "export/depreciation_lease.h"
#include "export/depreciation_lump_sum.h"
#include "export/depreciation_small_amount.h"
#include "export/depreciation_straight_line.h"
#include "export/schedule_families.h"

namespace rendo {
namespace {

// Dereferences the parse result unchecked, so every literal passed here must be a valid amount.
Currency C(const char* text) { return *Currency::Parse(text); }

// The cell whose element name ends with `suffix` ("2400", "ZOKUSEI").
template <std::size_t N>
const std::string& Cell(const CellRow& row, const std::array<const char*, N>& names, std::string_view suffix) {
    // Matches only the end of each name and takes the first match, so a suffix shared by two names
    // would return the earlier one.
    const auto it = std::find_if(names.begin(), names.end(), [&](const char* n) {
        const std::string_view name(n);
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    });
    EXPECT_NE(it, names.end()) << suffix;
    // Every lookup also checks that the builder produced exactly one value per name, so a row of
    // the wrong length fails each test that reads it.
    EXPECT_EQ(row.size(), N);
    // A missing name returns this static empty string so the returned reference stays valid after
    // the failed check.
    static const std::string none;
    return it == names.end() ? none : row[static_cast<std::size_t>(it - names.begin())];
}

class Schedules : public ::testing::Test {
protected:
    // A fiscal year April 2023 to March 2024 and one ordinary asset.
    Schedules() {
        // Month indices 0 to 11 give a twelve-month year; gtest rebuilds the fixture for each
        // TEST_F, so per-case edits to facts never leak into another test.
        facts.KISHU = MakeDate(2023, 4, 1);
        facts.KIMATU = MakeDate(2024, 3, 31);
        facts.KaisiMonthIndex = 0;
        facts.KimatuMonthIndex = 11;
        asset.KNAME = "機械装置";
        asset.MEISYOU = "旋盤";
        asset.SYUTODATE = MakeDate(2015, 6, 10);
        asset.SYOUKIKANSTR = 4;
        asset.SYOUKIKANEND = 12;
        asset.TAIYOUYY = 10;
        // With SYUTOKIN and KISOKIN at 1,000,000 and SYOURITU at 0.1, the default yearly amount is
        // 100,000, matching FUTUSYOUKIN and SYOUKINKEI; many expectations below read back that
        // 100,000.
        asset.SYUTOKIN = C("1000000");
        asset.MATUMISYOUKIN = C("400000");
        asset.SYOUKINKEI = C("100000");
        asset.KISOKIN = C("1000000");
        asset.SYOURITU = C("0.1");
        asset.FUTUSYOUKIN = C("100000");
    }
    // Called after the fields are edited, so each built row sees the current facts.
    ScheduleContext Ctx() const { return ScheduleContext{facts, eras}; }

    EraTable eras;
    CompanyFacts facts;
    LedgerRow asset;
};

// An asset acquired on 2007-04-01 (Heisei 19) takes the current-law columns: the former-law cells
// 1700 to 2400 stay empty, and the base, rate and yearly amount go to 2500 to 2700.
TEST_F(Schedules, StraightLineCurrentRule) {
    asset.SYUTODATE = MakeDate(2007, 4, 1);
    asset.WARISYOUKIN = C("2500");
    const CellRow r = MakeStraightLineRow(asset, Ctx());
    const auto& N = kStraightLineCells;
    EXPECT_EQ(Cell(r, N, "ZOKUSEI"), "2");
    // Category and name are padded with blanks to a fixed width.
    EXPECT_EQ(Cell(r, N, "0100"), "機械装置        ");
    EXPECT_EQ(Cell(r, N, "0300"), "旋盤            ");
    EXPECT_EQ(Cell(r, N, "0410") + Cell(r, N, "0420") + "/" + Cell(r, N, "0430") + "/" + Cell(r, N, "0440"),
              "平成19/4/1");
    EXPECT_EQ(Cell(r, N, "0510") + Cell(r, N, "0520") + "/" + Cell(r, N, "0530"), "平成19/4");
    EXPECT_EQ(Cell(r, N, "0540"), "9");
    EXPECT_EQ(Cell(r, N, "0550"), "12");
    EXPECT_EQ(Cell(r, N, "0600"), "10");
    EXPECT_EQ(Cell(r, N, "0700"), "1000000");
    EXPECT_EQ(Cell(r, N, "0900"), "1000000");
    EXPECT_EQ(Cell(r, N, "1000"), "400000");
    EXPECT_EQ(Cell(r, N, "1300"), "400000");
    EXPECT_EQ(Cell(r, N, "1400"), "100000");
    // 500,000 is the fixture's MATUMISYOUKIN 400,000 plus SYOUKINKEI 100,000.
    EXPECT_EQ(Cell(r, N, "1600"), "500000");
    for (const char* s : {"1700", "1800", "1900", "2000", "2100", "2220", "2310", "2320", "2400"})
        EXPECT_EQ(Cell(r, N, s), "") << s;
    EXPECT_EQ(Cell(r, N, "2500"), "1000000");
    // Rates are written with three decimals, so 0.1 becomes "0.100".
    EXPECT_EQ(Cell(r, N, "2600"), "0.100");
    EXPECT_EQ(Cell(r, N, "2700"), "100000");
    // WARISYOUKIN appears only in 2820, while the limit cells below still show 100,000.
    EXPECT_EQ(Cell(r, N, "2820"), "2500");
    for (const char* s : {"2900", "3000", "3400", "3500"}) EXPECT_EQ(Cell(r, N, s), "100000") << s;
}

TEST_F(Schedules, StraightLineFormerRuleAndFinalStage) {
    // cost 1,000,019: residual 100,001.9 → 100,001; five 50,000.95 → 50,000 (fractions dropped)
    asset.SYUTOKIN = C("1000019");
    // One day before the 2007-04-01 used above, so the former-law cells fill and the current-law
    // cells 2500 and 2900 stay empty.
    asset.SYUTODATE = MakeDate(2007, 3, 31);
    // 49,000 + 1,000 = 50,000 equals 1800 and is the final stage. 49,000.0001 + 1,000 exceeds it
    // by a ten-thousandth and is not, so the comparison uses unrounded amounts. The last case is
    // below 50,000 yet stays ordinary because its year starts 2006-10-01.
    const struct {
        const char* name;
        Date kishu;
        const char* end;
        const char* dep;
        bool finalStage;
    } cases[] = {
        {"well above five", MakeDate(2023, 4, 1), "300000", "100000", false},
        {"end + dep equals five", MakeDate(2023, 4, 1), "49000", "1000", true},
        {"end + dep a ten-thousandth above five", MakeDate(2023, 4, 1), "49000.0001", "1000", false},
        {"below five, year began before the current law", MakeDate(2006, 10, 1), "1", "0", false},
    };
    for (const auto& c : cases) {
        facts.KISHU = c.kishu;
        asset.MATUMISYOUKIN = C(c.end);
        asset.SYOUKINKEI = C(c.dep);
        const CellRow r = MakeStraightLineRow(asset, Ctx());
        const auto& N = kStraightLineCells;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cell(r, N, "1700"), "100001");
        EXPECT_EQ(Cell(r, N, "1800"), "50000");
        EXPECT_EQ(Cell(r, N, "2500"), "");
        EXPECT_EQ(Cell(r, N, "2900"), "");
        // SYOUKINKEI cut to whole yen; in the last case this is "0", not an empty cell.
        const std::string dep0 = std::to_string(asset.SYOUKINKEI.TruncYen());  // format "0"
        // In the final stage the yearly amount moves from 2320 to 2400, and the rate and limit
        // cells 1900 to 2320 go empty.
        if (c.finalStage) {
            EXPECT_EQ(Cell(r, N, "1900"), "");
            EXPECT_EQ(Cell(r, N, "2000"), "");
            EXPECT_EQ(Cell(r, N, "2310"), "");
            EXPECT_EQ(Cell(r, N, "2320"), "");
            EXPECT_EQ(Cell(r, N, "2400"), dep0);
        } else {
            // Cost less the residual: 1,000,019 − 100,001 = 900,018.
            EXPECT_EQ(Cell(r, N, "1900"), "900018");
            EXPECT_EQ(Cell(r, N, "2000"), "0.100");
            EXPECT_EQ(Cell(r, N, "2100"), "100000");
            EXPECT_EQ(Cell(r, N, "2310"), "(21)+(22)");
            EXPECT_EQ(Cell(r, N, "2320"), dep0);
            EXPECT_EQ(Cell(r, N, "2400"), "");
        }
        // The limit cells carry the yearly amount in both stages.
        for (const char* s : {"3000", "3400", "3500"}) EXPECT_EQ(Cell(r, N, s), dep0) << s;
    }
}

// With zero amounts the ordinary cells 1400 and 2820 are blank but the limit cells show "0"; an
// empty category still fills its cell with sixteen blanks.
TEST_F(Schedules, ZeroDepreciationWritesZeroOnlyInTheLimitCells) {
    asset.SYOUKINKEI = C("0");
    asset.WARISYOUKIN = C("0");
    asset.KNAME = "";
    const CellRow r = MakeStraightLineRow(asset, Ctx());
    const auto& N = kStraightLineCells;
    EXPECT_EQ(Cell(r, N, "0100"), std::string(16, ' '));
    EXPECT_EQ(Cell(r, N, "1400"), "");
    EXPECT_EQ(Cell(r, N, "2820"), "");
    for (const char* s : {"2900", "3000", "3400", "3500"}) EXPECT_EQ(Cell(r, N, s), "0") << s;
}

// Assets acquired from 2012-04-01 default to the 200 table and the 2012-03-31 one to 250. A 250
// flag alone switches to 250 but loses to a 200 flag. A 200 flag moves a 2011 asset to 200 but not
// a 2007-03-31 one. Absent columns fall back on the date, and a flag counts when it is 1 but not
// when it is 2.
TEST_F(Schedules, DecliningBalanceRateTableChoice) {
    const struct {
        const char* name;
        Date acquired;
        Date kimatu;
        std::optional<int> f250, f200;
        RateTable expected;
    } cases[] = {
        {"2012-04-01, no flags", MakeDate(2012, 4, 1), MakeDate(2024, 3, 31), 0, 0, RateTable::Rates200},
        {"2012-04-01, 250 flag", MakeDate(2012, 4, 1), MakeDate(2024, 3, 31), 1, 0, RateTable::Rates250},
        {"2012-04-01, both flags", MakeDate(2012, 4, 1), MakeDate(2024, 3, 31), 1, 1, RateTable::Rates200},
        {"2012-03-31, no flags", MakeDate(2012, 3, 31), MakeDate(2024, 3, 31), 0, 0, RateTable::Rates250},
        {"2011-06-01, 200 flag", MakeDate(2011, 6, 1), MakeDate(2024, 3, 31), 0, 1, RateTable::Rates200},
        {"2007-04-01, no columns", MakeDate(2007, 4, 1), MakeDate(2024, 3, 31), {}, {}, RateTable::Rates250},
        {"2013, no columns", MakeDate(2013, 1, 1), MakeDate(2024, 3, 31), {}, {}, RateTable::Rates200},
        {"former asset, 200 flag", MakeDate(2007, 3, 31), MakeDate(2024, 3, 31), 0, 1, RateTable::Rates250},
        {"flag value 2 is not set", MakeDate(2011, 6, 1), MakeDate(2024, 3, 31), 0, 2, RateTable::Rates250},
    };
    for (const auto& c : cases) {
        asset.SYUTODATE = c.acquired;
        asset.TEIRITU250 = c.f250;
        asset.TEIRITU200 = c.f200;
        facts.KIMATU = c.kimatu;
        EXPECT_EQ(ChooseRateTable(asset, facts), c.expected) << c.name;
    }
}

TEST_F(Schedules, DecliningBalanceGuaranteeAgainstDepreciationBeforeAdjustment) {
    // life 10, 200 % table: guarantee rate 0.06552, revised rate 0.250.
    asset.SYUTODATE = MakeDate(2015, 6, 10);
    asset.TEIRITU250 = 0;
    asset.TEIRITU200 = 0;
    asset.SYOURITU = C("0.2");
    // 2900 shows KAITEISYUTOKUKAGAKU, or KAITEISYUTOKUKAGAKU_INPUT when ISINPKAITEISYUTOKUKAGAKU
    // is exactly 1; the value 2 falls back to the former.
    asset.KAITEISYUTOKUKAGAKU = C("300000");
    asset.KAITEISYUTOKUKAGAKU_INPUT = C("310000");
    // 1,000,000 × 0.06552 = 65,520 equals 327,600 × 0.2 = 65,520, so 2900 stays empty. 400,000 ×
    // 0.2 = 80,000 is above the guarantee. 100,000 × 0.2 = 20,000 is below it and fills 2900.
    const struct {
        const char* name;
        const char* cost;  // guarantee = cost × 0.06552
        const char* base;  // before = base × 0.2
        int handEntered;
        const char* c2900;  // empty when not filled
    } cases[] = {
        {"guarantee equals before", "1000000", "327600", 0, ""},
        // 1,000,000.0153 × 0.06552 = 65,520.0010 (four decimals): 0.001 above before; both show 65,520
        {"guarantee a few ten-thousandths above", "1000000.0153", "327600", 0, "300000"},
        {"guarantee below", "1000000", "400000", 0, ""},
        {"hand-entered revised cost", "1000000", "100000", 1, "310000"},
        {"hand-entered flag other than 1", "1000000", "100000", 2, "300000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asset.SYUTOKIN = C(c.cost);
        asset.KISOKIN = C(c.base);
        asset.ISINPKAITEISYUTOKUKAGAKU = c.handEntered;
        const CellRow r = MakeDecliningBalanceRow(asset, Ctx());
        const auto& N = kDecliningBalanceCells;
        EXPECT_EQ(Cell(r, N, "0450"), "0");
        EXPECT_EQ(Cell(r, N, "1800"), c.base);
        EXPECT_EQ(Cell(r, N, "2500"), "0.200");
        EXPECT_EQ(Cell(r, N, "2700"), "0.06552");
        EXPECT_EQ(Cell(r, N, "2900"), c.c2900);
        // A non-empty expected 2900 means the revised columns 3000 and 3100 are filled too.
        const bool filled = *c.c2900 != '\0';
        EXPECT_EQ(Cell(r, N, "3000"), filled ? "0.250" : "");
        EXPECT_EQ(Cell(r, N, "3100"), filled ? "100000" : "");
        // 0910 stays empty because neither rate flag is 1.
        EXPECT_EQ(Cell(r, N, "0910"), "");
        for (const char* s : {"3300", "3400", "3800", "3900"}) EXPECT_EQ(Cell(r, N, s), "100000") << s;
        // Both cells show 65,520, yet 2900 was filled, so the builder compares the unrounded
        // figures, not the printed ones.
        if (std::string_view(c.name) == "guarantee a few ten-thousandths above") {
            EXPECT_EQ(Cell(r, N, "2600"), "65520");
            EXPECT_EQ(Cell(r, N, "2800"), "65520");
        }
    }
}

TEST_F(Schedules, DecliningBalance200FlagTakesGuaranteeFromAdjustedCost) {
    asset.SYUTODATE = MakeDate(2011, 6, 1);
    asset.TEIRITU250 = 0;
    asset.TEIRITU200 = 1;
    asset.SYUTOKIN = C("1000000");
    // 0910 shows SYUTOKIN minus this value (399,999.1), while the guarantee is this value times
    // 0.06552 = 39,312.06.
    asset.SYUTOKUKAGAKUCHOSEI = C("600000.9");
    asset.KISOKIN = C("200000");
    asset.SYOURITU = C("0.2");  // before 40,000 above the guarantee 39,312 (600,000.9 × 0.06552, cut)
    const CellRow r = MakeDecliningBalanceRow(asset, Ctx());
    const auto& N = kDecliningBalanceCells;
    EXPECT_EQ(Cell(r, N, "0910"), "399999");  // 399,999.1 rounded half away
    EXPECT_EQ(Cell(r, N, "2700"), "0.06552");
    EXPECT_EQ(Cell(r, N, "2800"), "39312");
    EXPECT_EQ(Cell(r, N, "2900"), "");
    EXPECT_EQ(Cell(r, N, "3000"), "");
    // The unrounded guarantee 39,312.06 is above 39,312, yet 3000 stays empty, unlike the
    // four-decimal comparison in the previous test; with this flag the guarantee is cut to whole
    // yen before comparing.
    asset.KISOKIN = C("196560");  // before 39,312 equals the guarantee cut to whole yen: not filled
    EXPECT_EQ(Cell(MakeDecliningBalanceRow(asset, Ctx()), N, "3000"), "");
    asset.KISOKIN = C("196559.99");  // before 39,311.998
    EXPECT_EQ(Cell(MakeDecliningBalanceRow(asset, Ctx()), N, "3000"), "0.250");
}

TEST_F(Schedules, DecliningBalanceFormerRuleAndOddLives) {
    // Acquired before 2007-04-01, so the former-law cells apply; 1900 shows 50,000, five percent
    // of the 1,000,000 cost, and 40,000 + 10,000 reaches it exactly.
    asset.SYUTODATE = MakeDate(2005, 1, 1);
    asset.SYOURITU = C("0.206");
    asset.MATUMISYOUKIN = C("40000");
    asset.SYOUKINKEI = C("10000");  // end + dep = five = 50,000: final stage
    const auto& N = kDecliningBalanceCells;
    CellRow r = MakeDecliningBalanceRow(asset, Ctx());
    EXPECT_EQ(Cell(r, N, "1900"), "50000");
    EXPECT_EQ(Cell(r, N, "2000"), "");
    EXPECT_EQ(Cell(r, N, "2320"), "");
    EXPECT_EQ(Cell(r, N, "2400"), "10000");
    for (const char* s : {"2500", "2600", "2700", "3300"}) EXPECT_EQ(Cell(r, N, s), "") << s;
    for (const char* s : {"3400", "3800", "3900"}) EXPECT_EQ(Cell(r, N, s), "10000") << s;
    // One yen more makes the sum 50,001, above 1900, so the ordinary stage returns with the rate
    // in 2000 and the amount in 2320.
    asset.MATUMISYOUKIN = C("40001");
    r = MakeDecliningBalanceRow(asset, Ctx());
    EXPECT_EQ(Cell(r, N, "2000"), "0.206");
    EXPECT_EQ(Cell(r, N, "2310"), "(21)+(22)");
    EXPECT_EQ(Cell(r, N, "2320"), "10000");
    EXPECT_EQ(Cell(r, N, "2400"), "");

    // Lives outside the tables have no guarantee rate: the revised-cost cells stay empty.
    asset.SYUTODATE = MakeDate(2015, 6, 10);
    // Zero, one, negative and over-100 lives are echoed unchanged in 0600, and the guarantee rate
    // prints as zero with five decimals.
    for (int life : {0, 1, -5, 101}) {
        asset.TAIYOUYY = life;
        r = MakeDecliningBalanceRow(asset, Ctx());
        EXPECT_EQ(Cell(r, N, "0600"), std::to_string(life));
        EXPECT_EQ(Cell(r, N, "2700"), "0.00000") << life;
        EXPECT_EQ(Cell(r, N, "2800"), "") << life;
        EXPECT_EQ(Cell(r, N, "2900"), "") << life;
    }
}

TEST_F(Schedules, LeaseRow) {
    asset.ZANKAHOSYOUGAKU = C("200000");
    asset.SYUTODATE = MakeDate(2019, 5, 1);
    CellRow r = MakeLeaseRow(asset, Ctx());
    const auto& N = kLeaseCells;
    EXPECT_EQ(Cell(r, N, "ZOKUSEI"), "1");
    // 2019-05-01 is the first month of the Reiwa era, so the year prints as 1.
    EXPECT_EQ(Cell(r, N, "0410") + Cell(r, N, "0420") + "/" + Cell(r, N, "0430") + "/" + Cell(r, N, "0440"),
              "令和1/5/1");
    EXPECT_EQ(Cell(r, N, "0530"), "5");
    EXPECT_EQ(Cell(r, N, "1700"), "1000000");
    EXPECT_EQ(Cell(r, N, "1800"), "200000");
    // 1700 less 1800: 1,000,000 − 200,000 = 800,000; a zero result leaves the cell empty, as the
    // last check shows.
    EXPECT_EQ(Cell(r, N, "1900"), "800000");
    EXPECT_EQ(Cell(r, N, "2420"), "10");
    EXPECT_EQ(Cell(r, N, "2500"), "9");
    EXPECT_EQ(Cell(r, N, "2600"), "100000");
    // Counting the 60 − 16 = 44 empty cells makes any cell that starts receiving an unpinned value
    // break the test.
    EXPECT_EQ(std::count(r.begin(), r.end(), std::string()), 60 - 16);
    asset.ZANKAHOSYOUGAKU = asset.SYUTOKIN;
    EXPECT_EQ(Cell(MakeLeaseRow(asset, Ctx()), N, "1900"), "");
}

TEST_F(Schedules, EqualInstalmentRow) {
    asset.TAIYOUYY = 5;
    const CellRow r = MakeEqualInstalmentRow(asset, Ctx());
    const auto& N = kEqualInstalmentCells;
    EXPECT_EQ(Cell(r, N, "ZOKUSEI"), "1");
    EXPECT_EQ(Cell(r, N, "0110"), "機械装置        ");
    // The fixture's 2015-06 is Heisei 27; this form shows no day.
    EXPECT_EQ(Cell(r, N, "0210") + Cell(r, N, "0220") + "/" + Cell(r, N, "0230"), "平成27/6");
    EXPECT_EQ(Cell(r, N, "0300"), "1000000");
    // Five years times twelve months gives 60.
    EXPECT_EQ(Cell(r, N, "0400"), "60");
    EXPECT_EQ(Cell(r, N, "0500"), "9");
    EXPECT_EQ(Cell(r, N, "0600"), "100000");
    EXPECT_EQ(Cell(r, N, "0700"), "100000");
}

// Names are cut at 16 bytes into two cells. A kanji that would straddle the cut moves whole to the
// second cell, and a name needing three pieces leaves both cells empty.
TEST_F(Schedules, SmallAmountNamesSplitOverTwoCells) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", "QRST"},
        {"ABCDEFGHIJKLMNO車両", "ABCDEFGHIJKLMNO", "車両"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "", ""},  // three pieces
        {"", "", ""},
        {"器具", "器具", ""},
    };
    const auto& N = kSmallAmountCells;
    for (const auto& c : cases) {
        asset.KNAME = c.name;
        asset.MEISYOU = c.name;
        const CellRow r = MakeSmallAmountRow(asset, Ctx());
        EXPECT_EQ(Cell(r, N, "0110"), c.first) << c.name;
        EXPECT_EQ(Cell(r, N, "0120"), c.second) << c.name;
        EXPECT_EQ(Cell(r, N, "0310"), c.first) << c.name;
        EXPECT_EQ(Cell(r, N, "0320"), c.second) << c.name;
        EXPECT_EQ(Cell(r, N, "0410") + Cell(r, N, "0420") + "/" + Cell(r, N, "0430"), "平成27/6");
        EXPECT_EQ(Cell(r, N, "0500"), "1000000");
        // 0600 stays empty while 0500 and 0700 both carry the cost.
        EXPECT_EQ(Cell(r, N, "0600"), "");
        EXPECT_EQ(Cell(r, N, "0700"), "1000000");
    }
}

TEST_F(Schedules, LumpSumRowAndTotalsInEachRoundingMode) {
    asset.KISOKIN = C("300000");
    asset.SYOUKINKEI = C("100000");
    // Takes no context, unlike the other builders.
    const CellRow r = MakeLumpSumRow(asset);
    EXPECT_EQ(Cell(r, kLumpSumCells, "0200"), "300000");
    EXPECT_EQ(Cell(r, kLumpSumCells, "0300"), "9");
    EXPECT_EQ(Cell(r, kLumpSumCells, "0400"), "100000");
    EXPECT_EQ(Cell(r, kLumpSumCells, "0500"), "100000");
    EXPECT_EQ(Cell(r, kLumpSumCells, "0110"), "");

    // For the expected third, 100 / 3 = 33.33 gives 33 in modes 0 and 1 and 34 in mode 2, and 101
    // / 3 = 33.67 gives 33 only in mode 0. 100.5 / 3 = 33.5 gives 34 in mode 1, 99 / 3 is exact,
    // and a zero total leaves the cell empty.
    const struct {
        const char* total;
        int mode;
        const char* third;
    } cases[] = {
        {"100", 0, "33"}, {"100", 1, "33"}, {"100", 2, "34"},   {"101", 0, "33"}, {"101", 1, "34"},
        {"101", 2, "34"}, {"99", 2, "33"},  {"100.5", 1, "34"}, {"0", 1, ""},
    };
    for (const auto& c : cases) {
        const CellRow t = MakeLumpSumTotals(C(c.total), c.mode);
        const auto& N = kLumpSumTotalCells;
        EXPECT_EQ(Cell(t, N, "0300"), "12");
        EXPECT_EQ(Cell(t, N, "0400"), c.third) << c.total << " mode " << c.mode;
        EXPECT_EQ(Cell(t, N, "0500"), c.third);
        EXPECT_EQ(Cell(t, N, "0600"), "");
    }
    // The total itself is rounded in mode 1: 100.5 becomes 101.
    EXPECT_EQ(Cell(MakeLumpSumTotals(C("100.5"), 1), kLumpSumTotalCells, "0200"), "101");
}

TEST(DepreciationNames, FormAndRowElements) {
    const char* forms[] = {"HJK160119", "HJK160219", "HJK160419", "HJK160619", "HJK160719", "HJK160819"};
    const char* rows[] = {"TEIGAKU_MEISAI_19",      "TEIRITU_MEISAI_19", "LEASE_MEISAI",
                          "KINTOUSHOUKYAKU_MEISAI", "SHOUGAKU_MEISAI",   "IKKATU_MEISAI"};
    // Form numbers 1 to 6 map in order to these ids and first-row names; 7 is outside the table
    // and yields an empty name.
    for (int f = 1; f <= 6; ++f) {
        EXPECT_EQ(FormName(f), forms[f - 1]);
        EXPECT_EQ(RowName(f, 0), rows[f - 1]);
    }
    // Second row names are checked only for forms 3 and 6.
    EXPECT_EQ(RowName(3, 1), "LEASE_OTHER");
    EXPECT_EQ(RowName(6, 1), "IKKATU_TOUKI");
    EXPECT_EQ(FormName(7), "");
    // Pins the table order: 2510 precedes 2500, so indices cannot be derived from sorted suffixes.
    EXPECT_STREQ(kDecliningBalanceCells[36], "TEIRITU_MEISAI_19_2510");
    EXPECT_STREQ(kDecliningBalanceCells[37], "TEIRITU_MEISAI_19_2500");
    EXPECT_STREQ(kSmallAmountCells[0], "SHOUGAKU_MEISAI_0110");
}

// A new form is one entry of the table: its numbers, method codes and element names must not
// collide, and the cells the summary adds up must be cells of its rows.
TEST_F(Schedules, FamilyTableIsConsistent) {
    const auto families = ScheduleFamilies();
    ASSERT_EQ(families.size(), 6U);
    for (std::size_t i = 0; i < families.size(); ++i) {
        const ScheduleFamily& f = families[i];
        SCOPED_TRACE(std::string(f.FormId));
        EXPECT_EQ(f.Number, static_cast<int>(i) + 1);
        // Address equality requires the lookup to return the entry inside the same storage that
        // ScheduleFamilies exposes, not a copy.
        EXPECT_EQ(FindScheduleFamily(f.Number), &f);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(f.MethodCode, families[j].MethodCode);
            EXPECT_NE(f.FormId, families[j].FormId);
        }
        EXPECT_NE(f.BuildRow, nullptr);
        EXPECT_FALSE(f.Cells.empty());
        // An empty summary name means that column is not summed and is skipped; Cost must be
        // non-empty for every form, as checked next.
        for (const char* name : {f.SummaryCells.Cost, f.SummaryCells.Depreciation, f.SummaryCells.ClosingBook}) {
            if (*name == '\0') continue;
            EXPECT_NE(std::find_if(f.Cells.begin(), f.Cells.end(), [name](const char* c) { return std::string_view(c) == name; }),
                      f.Cells.end())
                << name;
        }
        EXPECT_NE(*f.SummaryCells.Cost, '\0');
        // A closing row name and its cells come together or not at all.
        EXPECT_EQ(f.ClosingRowName.empty(), f.ClosingCells.empty());
        if (f.SumsBase) {
            EXPECT_NE(f.BuildClosing, nullptr);
        }
        // Building from the fixture asset must give one value per declared cell.
        EXPECT_EQ(f.BuildRow(asset, Ctx()).size(), f.Cells.size());
    }
    // An unknown number yields null rather than an entry.
    EXPECT_EQ(FindScheduleFamily(7), nullptr);
}

}  // namespace
}  // namespace rendo
