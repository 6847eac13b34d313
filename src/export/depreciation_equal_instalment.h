#pragma once
// Equal-instalment schedule rows (method code 3).

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// The 17 cells of one item. The acquisition date must be set.
CellRow MakeEqualInstalmentRow(const LedgerRow& row, const ScheduleContext& ctx);

}  // namespace rendo
