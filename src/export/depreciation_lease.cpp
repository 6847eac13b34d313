/*
 * Fills the lease schedule row from the ledger row: both names, the acquisition date twice in era
 * form, cost, residual guarantee and their difference, life, months and ordinary depreciation.
 * Every other cell of the 60 stays empty.
 */
#include "export/depreciation_lease.h"

#include "export/depreciation_cell_names.h"

namespace rendo {

CellRow MakeLeaseRow(const LedgerRow& row, const ScheduleContext& ctx) {
    using namespace lease_cell;
    CellRow c(kCount);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    c[kZOKUSEI] = "1";
    c[k0100] = NameCell(row.KNAME);
    c[k0300] = NameCell(row.MEISYOU);
    c[k0410] = c[k0510] = w.EraName;
    c[k0420] = c[k0520] = CountCell(w.Year);
    c[k0430] = c[k0530] = CountCell(w.Month);
    c[k0440] = CountCell(w.Day);
    c[k1700] = AmountCell(row.SYUTOKIN);
    c[k1800] = AmountCell(row.ZANKAHOSYOUGAKU);
    // A cost of 1,200,000 with a residual of 200,000 puts 1,000,000 in cell 1900.
    c[k1900] = AmountCell(row.SYUTOKIN - row.ZANKAHOSYOUGAKU);
    c[k2420] = CountCell(row.TAIYOUYY);
    c[k2500] = CountCell(row.DepreciationMonths());
    c[k2600] = AmountCell(row.FUTUSYOUKIN);
    return c;
}

}  // namespace rendo
