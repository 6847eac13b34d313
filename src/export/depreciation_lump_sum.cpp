#include "export/depreciation_lump_sum.h"

#include "platform/currency_math.h"

namespace rendo {

CellRow MakeLumpSumRow(const LedgerRow& row) {
    CellRow c(15);
    c[6] = AmountCell(row.KISOKIN);
    c[7] = CountCell(row.DepreciationMonths());
    c[8] = c[9] = AmountCell(row.SYOUKINKEI);
    return c;
}

CellRow MakeLumpSumTotals(Currency totalBase, int roundingMode) {
    CellRow c(9);
    c[0] = AmountCell(totalBase);
    c[1] = "12";  // fixed: the lump is spread over three years whatever the fiscal year's length
    c[2] = c[3] = AmountCell(RoundYen(roundingMode, MultiplyByRatio(totalBase, 1, 3, Rounding::HalfEven)));
    return c;
}

}  // namespace rendo
