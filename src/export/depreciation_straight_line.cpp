#include "export/depreciation_straight_line.h"

#include "platform/currency_math.h"

namespace rendo {

bool InFormerFinalStage(const CompanyFacts& facts, Currency five, Currency end, Currency dep) {
    return facts.KISHU >= kCurrentRuleStart && facts.KIMATU >= kCurrentRuleStart && five >= end + dep;
}

CellRow MakeStraightLineRow(const LedgerRow& row, const ScheduleContext& ctx) {
    CellRow c(61);
    const Currency cost = row.SYUTOKIN;
    const Currency end = row.MATUMISYOUKIN;
    const Currency dep = row.SYOUKINKEI;
    const Currency residual = RoundYen(0, MultiplyByRatio(cost, 1, 10, Rounding::HalfEven));
    const Currency five = RoundYen(0, MultiplyByRatio(cost, 5, 100, Rounding::HalfEven));
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);

    c[0] = "2";
    c[1] = NameCell(row.KNAME);
    c[3] = NameCell(row.MEISYOU);
    c[4] = c[8] = w.EraName;
    c[5] = c[9] = CountCell(w.Year);
    c[6] = c[10] = CountCell(w.Month);
    c[7] = CountCell(w.Day);
    c[11] = CountCell(row.DepreciationMonths());
    c[12] = CountCell(ctx.Facts.FiscalMonthCount());
    c[13] = CountCell(row.TAIYOUYY);
    c[14] = c[16] = AmountCell(cost);
    c[17] = c[20] = AmountCell(end);
    c[21] = AmountCell(dep);
    c[23] = AmountCell(end + dep);

    std::size_t limit = 0;
    if (*row.SYUTODATE < kCurrentRuleStart) {
        c[24] = AmountCell(residual);
        c[25] = AmountCell(five);
        if (InFormerFinalStage(ctx.Facts, five, end, dep)) {
            limit = 33;
        } else {
            c[26] = AmountCell(cost - residual);
            c[27] = RateCell(row.SYOURITU);
            c[28] = AmountCell(row.FUTUSYOUKIN);
            c[30] = AmountCell(row.WARISYOUKIN);
            c[31] = "(21)+(22)";
            limit = 32;
        }
    } else {
        c[34] = AmountCell(row.KISOKIN);
        c[35] = RateCell(row.SYOURITU);
        c[36] = AmountCell(row.FUTUSYOUKIN);
        c[38] = AmountCell(row.WARISYOUKIN);
        limit = 39;
    }
    c[limit] = AmountCellZero(dep);
    c[40] = c[47] = c[48] = c[limit];
    return c;
}

}  // namespace rendo
