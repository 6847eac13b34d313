/*
 * Fills the 17 equal-instalment cells of one item from its ledger row; the acquisition date
 * appears only as era, year and month, and cells not set stay empty.
 */
#include "export/depreciation_equal_instalment.h"

#include "export/depreciation_cell_names.h"

namespace rendo {

CellRow MakeEqualInstalmentRow(const LedgerRow& row, const ScheduleContext& ctx) {
    using namespace equal_instalment_cell;
    CellRow c(kCount);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    c[kZOKUSEI] = "1";
    c[k0110] = NameCell(row.KNAME);
    c[k0130] = NameCell(row.MEISYOU);
    c[k0210] = w.EraName;
    c[k0220] = CountCell(w.Year);
    c[k0230] = CountCell(w.Month);
    c[k0300] = AmountCell(row.KISOKIN);
    c[k0400] = CountCell(static_cast<std::int64_t>(row.TAIYOUYY) * 12);  // amortisation period in months
    c[k0500] = CountCell(row.DepreciationMonths());
    // Cells 0600 and 0700 both receive the accumulated depreciation.
    c[k0600] = c[k0700] = AmountCell(row.SYOUKINKEI);
    return c;
}

}  // namespace rendo
