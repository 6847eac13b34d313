#include "export/depreciation_lump_sum.h"

#include "export/depreciation_cell_names.h"
#include "platform/currency_math.h"

namespace rendo {

CellRow MakeLumpSumRow(const LedgerRow& row) {
    using namespace lump_sum_cell;
    CellRow c(kCount);
    c[k0200] = AmountCell(row.KISOKIN);
    c[k0300] = CountCell(row.DepreciationMonths());
    c[k0400] = c[k0500] = AmountCell(row.SYOUKINKEI);
    return c;
}

CellRow MakeLumpSumTotals(Currency totalBase, int roundingMode) {
    using namespace lump_sum_total_cell;
    CellRow c(kCount);
    c[k0200] = AmountCell(totalBase);
    c[k0300] = "12";  // fixed: the lump is spread over three years whatever the fiscal year's length
    c[k0400] = c[k0500] = AmountCell(RoundYen(roundingMode, MultiplyByRatio(totalBase, 1, 3, Rounding::HalfEven)));
    return c;
}

}  // namespace rendo
