#include "export/depreciation_lease.h"

namespace rendo {

CellRow MakeLeaseRow(const LedgerRow& row, const ScheduleContext& ctx) {
    CellRow c(60);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    c[0] = "1";
    c[1] = NameCell(row.KNAME);
    c[3] = NameCell(row.MEISYOU);
    c[4] = c[8] = w.EraName;
    c[5] = c[9] = CountCell(w.Year);
    c[6] = c[10] = CountCell(w.Month);
    c[7] = CountCell(w.Day);
    c[29] = AmountCell(row.SYUTOKIN);
    c[30] = AmountCell(row.ZANKAHOSYOUGAKU);
    c[31] = AmountCell(row.SYUTOKIN - row.ZANKAHOSYOUGAKU);
    c[37] = CountCell(row.TAIYOUYY);
    c[38] = CountCell(row.DepreciationMonths());
    c[39] = AmountCell(row.FUTUSYOUKIN);
    return c;
}

}  // namespace rendo
