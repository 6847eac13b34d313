#pragma once
// Lease schedule rows (method code 6).

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// The 60 cells of one leased asset. The acquisition date must be set.
CellRow MakeLeaseRow(const LedgerRow& row, const ScheduleContext& ctx);

}  // namespace rendo
