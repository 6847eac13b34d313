/*
 * Fills the straight-line schedule's cells for one asset from its ledger values and the company's
 * fiscal year. Assets acquired before kCurrentRuleStart take the former-rule cells, which split
 * again on whether the asset is in its final 5 % stage. Later assets take the current-rule cells.
 * The chosen limit cell gets the period's depreciation, and the closing cells copy it.
 */
#include "export/depreciation_straight_line.h"

#include "export/depreciation_cell_names.h"
#include "platform/currency_math.h"

namespace rendo {

// Both ends of the fiscal year must fall on or after kCurrentRuleStart. For example, five 50,000
// with end 30,000 and dep 20,000 qualifies, since 50,000 >= 50,000.
bool InFormerFinalStage(const CompanyFacts& facts, Currency five, Currency end, Currency dep) {
    return facts.KISHU >= kCurrentRuleStart && facts.KIMATU >= kCurrentRuleStart && five >= end + dep;
}

CellRow MakeStraightLineRow(const LedgerRow& row, const ScheduleContext& ctx) {
    using namespace straight_line_cell;
    CellRow c(kCount);
    const Currency cost = row.SYUTOKIN;
    const Currency end = row.MATUMISYOUKIN;
    const Currency dep = row.SYOUKINKEI;
    // These are 10 % and 5 % of cost, cut down to whole yen; cost 1,234,567 gives 123,456 and
    // 61,728.
    const Currency residual = RoundToYen(MultiplyByRatio(cost, 1, 10, Rounding::HalfEven), Rounding::TowardZero);
    const Currency five = RoundToYen(MultiplyByRatio(cost, 5, 100, Rounding::HalfEven), Rounding::TowardZero);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);

    c[kZOKUSEI] = "2";
    c[k0100] = NameCell(row.KNAME);
    c[k0300] = NameCell(row.MEISYOU);
    c[k0410] = c[k0510] = w.EraName;
    c[k0420] = c[k0520] = CountCell(w.Year);
    c[k0430] = c[k0530] = CountCell(w.Month);
    c[k0440] = CountCell(w.Day);
    c[k0540] = CountCell(row.DepreciationMonths());
    c[k0550] = CountCell(ctx.Facts.FiscalMonthCount());
    c[k0600] = CountCell(row.TAIYOUYY);
    c[k0700] = c[k0900] = AmountCell(cost);
    c[k1000] = c[k1300] = AmountCell(end);
    c[k1400] = AmountCell(dep);
    c[k1600] = AmountCell(end + dep);

    std::size_t limit = 0;
    if (*row.SYUTODATE < kCurrentRuleStart) {
        c[k1700] = AmountCell(residual);
        c[k1800] = AmountCell(five);
        // In the final stage only the limit cell k2400 is filled; the former-rule rate and amount
        // cells stay empty.
        if (InFormerFinalStage(ctx.Facts, five, end, dep)) {
            limit = k2400;
        } else {
            c[k1900] = AmountCell(cost - residual);
            c[k2000] = RateCell(row.SYOURITU);
            c[k2100] = AmountCell(row.FUTUSYOUKIN);
            c[k2220] = AmountCell(row.WARISYOUKIN);
            c[k2310] = "(21)+(22)";
            limit = k2320;
        }
    } else {
        c[k2500] = AmountCell(row.KISOKIN);
        c[k2600] = RateCell(row.SYOURITU);
        c[k2700] = AmountCell(row.FUTUSYOUKIN);
        c[k2820] = AmountCell(row.WARISYOUKIN);
        limit = k2900;
    }
    c[limit] = AmountCellZero(dep);
    // All three closing cells repeat whichever limit cell was chosen.
    c[k3000] = c[k3400] = c[k3500] = c[limit];
    return c;
}

}  // namespace rendo
