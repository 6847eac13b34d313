#pragma once
// Declining-balance schedule rows (method code 2).

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"
#include "export/depreciation_rates.h"

namespace rendo {

// Assets acquired from this day take the 200 % rates unless flagged for the 250 % ones.
inline constexpr Date kRates200Start = MakeDate(2012, 4, 1);

// Which statutory table applies to the asset (date, fiscal year end and the two flags).
RateTable ChooseRateTable(const LedgerRow& row, const CompanyFacts& facts);

// The 69 cells of one asset. The acquisition date must be set.
CellRow MakeDecliningBalanceRow(const LedgerRow& row, const ScheduleContext& ctx);

}  // namespace rendo
