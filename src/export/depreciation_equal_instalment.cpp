#include "export/depreciation_equal_instalment.h"

namespace rendo {

CellRow MakeEqualInstalmentRow(const LedgerRow& row, const ScheduleContext& ctx) {
    CellRow c(17);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    c[0] = "1";
    c[1] = NameCell(row.KNAME);
    c[3] = NameCell(row.MEISYOU);
    c[4] = w.EraName;
    c[5] = CountCell(w.Year);
    c[6] = CountCell(w.Month);
    c[7] = AmountCell(row.KISOKIN);
    c[8] = CountCell(static_cast<std::int64_t>(row.TAIYOUYY) * 12);  // amortisation period in months
    c[9] = CountCell(row.DepreciationMonths());
    c[10] = c[11] = AmountCell(row.SYOUKINKEI);
    return c;
}

}  // namespace rendo
