#pragma once
// Lump-sum schedule rows (method code 4) and the period totals row.

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// The 15 cells of one asset; no date is read.
CellRow MakeLumpSumRow(const LedgerRow& row);

// The 9 totals cells from the sum of the depreciation bases: one third of the total as the
// period's amount, rounded with the company's yen rounding mode.
CellRow MakeLumpSumTotals(Currency totalBase, int roundingMode);

}  // namespace rendo
