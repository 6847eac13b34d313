#include "export/depreciation_small_amount.h"

#include "export/depreciation_cell_names.h"

namespace rendo {
namespace {

// A name over two 16-byte cells; a name that needs three or more pieces leaves both empty.
void PutSplitName(CellRow& c, std::size_t first, const std::string& name) {
    const std::vector<std::string> pieces = SplitNameByWidth(name, 16);
    if (pieces.size() <= 2) c[first] = pieces[0];
    if (pieces.size() == 2) c[first + 1] = pieces[1];
}

}  // namespace

CellRow MakeSmallAmountRow(const LedgerRow& row, const ScheduleContext& ctx) {
    using namespace small_amount_cell;
    CellRow c(kCount);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    PutSplitName(c, k0110, row.KNAME);
    PutSplitName(c, k0310, row.MEISYOU);
    c[k0410] = w.EraName;
    c[k0420] = CountCell(w.Year);
    c[k0430] = CountCell(w.Month);
    c[k0500] = c[k0700] = AmountCell(row.SYUTOKIN);
    return c;
}

}  // namespace rendo
