#pragma once
// Straight-line schedule rows (method code 1).

#include "export/depreciation_cells.h"
#include "export/depreciation_ledger_row.h"

namespace rendo {

// Assets acquired before this day follow the former rules (10 % residual, 5 % final stage).
inline constexpr Date kCurrentRuleStart = MakeDate(2007, 4, 1);

// The 61 cells of one asset. The acquisition date must be set.
CellRow MakeStraightLineRow(const LedgerRow& row, const ScheduleContext& ctx);

// Former-rule final stage: the fiscal year lies under the current law and the book value
// before this year's depreciation is no more than 5 % of the cost.
bool InFormerFinalStage(const CompanyFacts& facts, Currency five, Currency end, Currency dep);

}  // namespace rendo
