#pragma once
// Small-amount schedule rows (method code 5, acquired within the fiscal year).

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// The 15 cells of one asset. The acquisition date must be set.
CellRow MakeSmallAmountRow(const LedgerRow& row, const ScheduleContext& ctx);

}  // namespace rendo
