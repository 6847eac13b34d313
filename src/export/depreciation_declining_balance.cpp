#include "export/depreciation_declining_balance.h"

#include "export/depreciation_straight_line.h"
#include "platform/currency_math.h"

namespace rendo {

RateTable ChooseRateTable(const LedgerRow& row, const CompanyFacts& facts) {
    const Date acquired = *row.SYUTODATE;
    const bool flag250 = row.TEIRITU250.value_or(0) == 1;
    const bool flag200 = row.TEIRITU200.value_or(0) == 1;
    int kind = 0;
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
    CellRow c(69);
    const Currency cost = row.SYUTOKIN;
    const Currency end = row.MATUMISYOUKIN;
    const Currency dep = row.SYOUKINKEI;
    const Currency five = RoundYen(0, MultiplyByRatio(cost, 5, 100, Rounding::HalfEven));
    const RateTable table = ChooseRateTable(row, ctx.Facts);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);

    c[0] = "2";
    c[1] = NameCell(row.KNAME);
    c[3] = NameCell(row.MEISYOU);
    c[4] = c[9] = w.EraName;
    c[5] = c[10] = CountCell(w.Year);
    c[6] = c[11] = CountCell(w.Month);
    c[7] = CountCell(w.Day);
    c[8] = CountCell(row.TEIRITU250.value_or(0));
    c[12] = CountCell(row.DepreciationMonths());
    c[13] = CountCell(ctx.Facts.FiscalMonthCount());
    c[14] = CountCell(row.TAIYOUYY);
    c[15] = c[17] = AmountCell(cost);
    c[19] = c[22] = AmountCell(end);
    c[23] = AmountCell(dep);
    c[25] = AmountCell(end + dep);
    c[27] = AmountCell(row.KISOKIN);

    std::size_t limit = 0;
    if (*row.SYUTODATE < kCurrentRuleStart) {
        c[28] = AmountCell(five);
        if (InFormerFinalStage(ctx.Facts, five, end, dep)) {
            limit = 35;
        } else {
            c[29] = RateCell(row.SYOURITU);
            c[30] = AmountCell(row.FUTUSYOUKIN);
            c[32] = AmountCell(row.WARISYOUKIN);
            c[33] = "(21)+(22)";
            limit = 34;
        }
    } else {
        const DepreciationRate& rates = RateFor(table, row.TAIYOUYY);
        // Compared on the four-decimal values, not on the whole-yen cells.
        Currency guarantee = MultiplyByDecimal(cost, rates.Guarantee(), kRateDecimals, Rounding::HalfEven);
        const Currency before = Multiply(row.KISOKIN, row.SYOURITU, Rounding::HalfEven);
        if (row.TEIRITU200.value_or(0) == 1) {
            guarantee = RoundYen(
                0, MultiplyByDecimal(row.SYUTOKUKAGAKUCHOSEI, rates.Guarantee(), kRateDecimals, Rounding::HalfEven));
            c[18] = AmountCell(cost - row.SYUTOKUKAGAKUCHOSEI);
        }
        c[37] = RateCell(row.SYOURITU);
        c[39] = AmountCell(RoundYen(0, before));
        c[40] = TableRateCell5(rates.Guarantee());
        c[41] = AmountCell(RoundYen(0, guarantee));
        if (guarantee > before) {
            c[42] =
                AmountCell(row.ISINPKAITEISYUTOKUKAGAKU == 1 ? row.KAITEISYUTOKUKAGAKU_INPUT : row.KAITEISYUTOKUKAGAKU);
            c[43] = TableRateCell3(rates.Revised());
            c[44] = AmountCell(row.FUTUSYOUKIN);
        }
        c[46] = AmountCell(row.WARISYOUKIN);
        limit = 47;
    }
    c[limit] = AmountCellZero(dep);
    c[48] = c[55] = c[56] = c[limit];
    return c;
}

}  // namespace rendo
