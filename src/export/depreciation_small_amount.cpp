#include "export/depreciation_small_amount.h"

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
    CellRow c(15);
    const WarekiDate w = ctx.Eras.ToWareki(*row.SYUTODATE);
    PutSplitName(c, 0, row.KNAME);
    PutSplitName(c, 6, row.MEISYOU);
    c[9] = w.EraName;
    c[10] = CountCell(w.Year);
    c[11] = CountCell(w.Month);
    c[12] = c[14] = AmountCell(row.SYUTOKIN);
    return c;
}

}  // namespace rendo
