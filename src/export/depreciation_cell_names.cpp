/*
 * Builds the seven element-name tables from the cell lists in depreciation_cell_names.h, so entry
 * k of each table is the element name for index k of the matching enum. Each table expands its
 * list with a macro that joins the family prefix to the cell suffix.
 */
#include "export/depreciation_cell_names.h"

namespace rendo {

// The macro is redefined for each table with its own prefix. #suffix turns the token into a
// string, so X(0300) gives "TEIGAKU_MEISAI_19_" "0300", and adjacent literals join into one name.
#define RENDO_CELL_NAME(suffix) "TEIGAKU_MEISAI_19_" #suffix,
const std::array<const char*, straight_line_cell::kCount> kStraightLineCells = {
    RENDO_STRAIGHT_LINE_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "TEIRITU_MEISAI_19_" #suffix,
const std::array<const char*, declining_balance_cell::kCount> kDecliningBalanceCells = {
    RENDO_DECLINING_BALANCE_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "LEASE_MEISAI_" #suffix,
const std::array<const char*, lease_cell::kCount> kLeaseCells = {RENDO_LEASE_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "KINTOUSHOUKYAKU_MEISAI_" #suffix,
const std::array<const char*, equal_instalment_cell::kCount> kEqualInstalmentCells = {
    RENDO_EQUAL_INSTALMENT_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "SHOUGAKU_MEISAI_" #suffix,
const std::array<const char*, small_amount_cell::kCount> kSmallAmountCells = {
    RENDO_SMALL_AMOUNT_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "IKKATU_MEISAI_" #suffix,
const std::array<const char*, lump_sum_cell::kCount> kLumpSumCells = {RENDO_LUMP_SUM_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

#define RENDO_CELL_NAME(suffix) "IKKATU_TOUKI_" #suffix,
const std::array<const char*, lump_sum_total_cell::kCount> kLumpSumTotalCells = {
    RENDO_LUMP_SUM_TOTAL_CELLS(RENDO_CELL_NAME)};
#undef RENDO_CELL_NAME

}  // namespace rendo
