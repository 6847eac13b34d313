#include "export/depreciation_cell_names.h"

namespace rendo {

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

std::string_view FormName(int family) {
    switch (family) {
        case 1:
            return "HJK160119";
        case 2:
            return "HJK160219";
        case 3:
            return "HJK160419";
        case 4:
            return "HJK160619";
        case 5:
            return "HJK160719";
        case 6:
            return "HJK160819";
        default:
            return {};
    }
}

std::string_view RowName(int family, int kind) {
    if (kind == 1) {
        if (family == 3) return "LEASE_OTHER";
        if (family == 6) return "IKKATU_TOUKI";
        return {};
    }
    switch (family) {
        case 1:
            return "TEIGAKU_MEISAI_19";
        case 2:
            return "TEIRITU_MEISAI_19";
        case 3:
            return "LEASE_MEISAI";
        case 4:
            return "KINTOUSHOUKYAKU_MEISAI";
        case 5:
            return "SHOUGAKU_MEISAI";
        case 6:
            return "IKKATU_MEISAI";
        default:
            return {};
    }
}

}  // namespace rendo
