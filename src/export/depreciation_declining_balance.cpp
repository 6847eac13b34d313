/*
 * Builds one declining-balance schedule row. ChooseRateTable picks the statutory table from the
 * acquisition date, the fiscal year end and two flags. MakeDecliningBalanceRow fills the 69 cells,
 * choosing by acquisition date between the former-rule block and the current-rule block. The
 * current depreciation goes into the last cell of the chosen block, and the total cells copy it.
 */
#include "export/depreciation_declining_balance.h"

#include "export/depreciation_cell_names.h"
#include "export/depreciation_straight_line.h"
#include "platform/currency_math.h"

namespace rendo {

RateTable ChooseRateTable(const LedgerRow& row, const CompanyFacts& facts) {
    const Date acquired = *row.SYUTODATE;
    // A flag column that is missing reads as 0, so it never selects a table.
    const bool flag250 = row.TEIRITU250.value_or(0) == 1;
    const bool flag200 = row.TEIRITU200.value_or(0) == 1;
    int kind = 0;
    // Under the current rule, an asset acquired from kRates200Start takes the 200 table; the 250
    // flag alone switches it to 250, and the 200 flag wins when both flags are set. If either date
    // falls before kCurrentRuleStart, kind is 0, which maps to Rates250 just like kind 1. Between
    // the two start dates the 250 table applies unless the 200 flag is set.
    if (facts.KIMATU >= kCurrentRuleStart && acquired >= kRates200Start) {
        kind = 2;
        if (flag250) kind = 1;
        if (flag200) kind = 2;
    } else if (facts.KIMATU < kCurrentRuleStart || acquired < kCurrentRuleStart) {
        kind = 0;
    } else {
        kind = flag200 ? 2 : 1;
    }
    return kind == 2 ? RateTable::Rates200 : RateTable::Rates250;
}

CellRow MakeDecliningBalanceRow(const LedgerRow& row, const ScheduleContext& ctx) {
    using namespace declining_balance_cell;
    CellRow c(kCount);
    const Currency cost = row.SYUTOKIN;
    const Currency end = row.MATUMISYOUKIN;
    const Currency dep = row.SYOUKINKEI;
    // The five-percent amount is cost × 5/100, rounded half-even, then truncated to whole yen. A
    // cost of 1,000,003 gives 50,000.15, which becomes 50,000.
    const Currency five = RoundToYen(MultiplyByRatio(cost, 5, 100, Rounding::HalfEven), Rounding::TowardZero);
    const RateTable table = ChooseRateTable(row, ctx.Facts);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);

    c[kZOKUSEI] = "2";
    c[k0100] = NameCell(row.KNAME);
    c[k0300] = NameCell(row.MEISYOU);
    c[k0410] = c[k0510] = w.EraName;
    c[k0420] = c[k0520] = CountCell(w.Year);
    c[k0430] = c[k0530] = CountCell(w.Month);
    c[k0440] = CountCell(w.Day);
    c[k0450] = CountCell(row.TEIRITU250.value_or(0));
    c[k0540] = CountCell(row.DepreciationMonths());
    c[k0550] = CountCell(ctx.Facts.FiscalMonthCount());
    c[k0600] = CountCell(row.TAIYOUYY);
    c[k0700] = c[k0900] = AmountCell(cost);
    c[k1000] = c[k1300] = AmountCell(end);
    c[k1400] = AmountCell(dep);
    c[k1600] = AmountCell(end + dep);
    c[k1800] = AmountCell(row.KISOKIN);

    // limit is the index of the cell that receives the current depreciation: k2400, k2320 or
    // k3300, depending on the branch below.
    std::size_t limit = 0;
    if (*row.SYUTODATE < kCurrentRuleStart) {
        c[k1900] = AmountCell(five);
        // In the former final stage, the rate and amount cells 2000–2320 stay empty and the
        // depreciation goes to 2400.
        if (InFormerFinalStage(ctx.Facts, five, end, dep)) {
            limit = k2400;
        } else {
            c[k2000] = RateCell(row.SYOURITU);
            c[k2100] = AmountCell(row.FUTUSYOUKIN);
            c[k2220] = AmountCell(row.WARISYOUKIN);
            c[k2310] = "(21)+(22)";
            limit = k2320;
        }
    } else {
        const DepreciationRate& rates = RateFor(table, row.TAIYOUYY);
        // Compared on the four-decimal values, not on the whole-yen cells.
        Currency guarantee = MultiplyByDecimal(cost, rates.Guarantee(), kRateDecimals, Rounding::HalfEven);
        const Currency before = Multiply(row.KISOKIN, row.SYOURITU, Rounding::HalfEven);
        // With the 200 flag, the guarantee is recomputed from the adjusted cost and truncated to
        // yen, and cell 0910 shows cost minus the adjusted cost.
        if (row.TEIRITU200.value_or(0) == 1) {
            guarantee = RoundToYen(
                MultiplyByDecimal(row.SYUTOKUKAGAKUCHOSEI, rates.Guarantee(), kRateDecimals, Rounding::HalfEven),
                Rounding::TowardZero);
            c[k0910] = AmountCell(cost - row.SYUTOKUKAGAKUCHOSEI);
        }
        c[k2500] = RateCell(row.SYOURITU);
        c[k2600] = AmountCell(RoundToYen(before, Rounding::TowardZero));
        c[k2700] = TableRateCell5(rates.Guarantee());
        c[k2800] = AmountCell(RoundToYen(guarantee, Rounding::TowardZero));
        // The revised cost, revised rate and ordinary depreciation cells are filled only when the
        // guarantee is strictly larger than the amount before adjustment. The revised cost comes
        // from the input column when ISINPKAITEISYUTOKUKAGAKU is 1.
        if (guarantee > before) {
            c[k2900] =
                AmountCell(row.ISINPKAITEISYUTOKUKAGAKU == 1 ? row.KAITEISYUTOKUKAGAKU_INPUT : row.KAITEISYUTOKUKAGAKU);
            c[k3000] = TableRateCell3(rates.Revised());
            c[k3100] = AmountCell(row.FUTUSYOUKIN);
        }
        c[k3220] = AmountCell(row.WARISYOUKIN);
        limit = k3300;
    }
    // AmountCellZero writes "0" rather than an empty string, so the depreciation cell and its
    // copies in 3400, 3800 and 3900 are never left blank.
    c[limit] = AmountCellZero(dep);
    c[k3400] = c[k3800] = c[k3900] = c[limit];
    return c;
}

}  // namespace rendo
