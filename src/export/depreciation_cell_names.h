/*
 * Each schedule family gets one X-macro list of cell suffixes in row order, and that one list
 * yields both an index enum and an extern table of element names. The list expands here with
 * RENDO_CELL_INDEX into enumerators k<suffix> followed by kCount. It expands again in
 * depreciation_cell_names.cpp with a prefixing macro into the name strings. kCount sizes each
 * table, so adding a suffix to a list grows the enum and the table together. There are seven
 * lists; lump-sum totals have a list of their own.
 */
#pragma once
// The cell names of the six schedule families in row order.

#include <array>
#include <cstddef>

// The cells of each family in row order, by the suffix of their element names. The index enums
// below and the name tables are both made from these lists, so a builder that writes
// c[k0300] writes the element named ..._0300.
#define RENDO_STRAIGHT_LINE_CELLS(X) \
    X(ZOKUSEI) X(0100) X(0200) X(0300) X(0410) X(0420) X(0430) X(0440) X(0510) X(0520) X(0530) X(0540) X(0550) \
    X(0600) X(0700) X(0800) X(0900) X(1000) X(1100) X(1200) X(1300) X(1400) X(1500) X(1600) X(1700) X(1800) \
    X(1900) X(2000) X(2100) X(2210) X(2220) X(2310) X(2320) X(2400) X(2500) X(2600) X(2700) X(2810) X(2820) \
    X(2900) X(3000) X(3110) X(3120) X(3130) X(3210) X(3220) X(3300) X(3400) X(3500) X(3600) X(3700) X(3800) \
    X(3900) X(4000) X(4100) X(4200) X(4300) X(4400) X(4500) X(4600) X(4700)

// Order here is row order, not numeric order: 2510 comes before 2500 and 2610 before 2600. The
// enum follows this order, so the list must not be sorted. The list has 69 cells.
#define RENDO_DECLINING_BALANCE_CELLS(X) \
    X(ZOKUSEI) X(0100) X(0200) X(0300) X(0410) X(0420) X(0430) X(0440) X(0450) X(0510) X(0520) X(0530) X(0540) \
    X(0550) X(0600) X(0700) X(0800) X(0900) X(0910) X(1000) X(1100) X(1200) X(1300) X(1400) X(1500) X(1600) \
    X(1700) X(1800) X(1900) X(2000) X(2100) X(2210) X(2220) X(2310) X(2320) X(2400) X(2510) X(2500) X(2610) \
    X(2600) X(2700) X(2800) X(2900) X(3000) X(3100) X(3210) X(3220) X(3300) X(3400) X(3510) X(3520) X(3530) \
    X(3610) X(3620) X(3700) X(3800) X(3900) X(4000) X(4100) X(4200) X(4300) X(4400) X(4500) X(4600) X(4700) \
    X(4800) X(4900) X(5000) X(5100)

#define RENDO_LEASE_CELLS(X) \
    X(ZOKUSEI) X(0100) X(0200) X(0300) X(0410) X(0420) X(0430) X(0440) X(0510) X(0520) X(0530) X(0600) X(0700) \
    X(0800) X(0900) X(1000) X(1110) X(1120) X(1130) X(1140) X(1150) X(1160) X(1170) X(1180) X(1200) X(1300) \
    X(1400) X(1500) X(1600) X(1700) X(1800) X(1900) X(2000) X(2100) X(2200) X(2300) X(2410) X(2420) X(2500) \
    X(2600) X(2710) X(2720) X(2730) X(2810) X(2820) X(2900) X(3000) X(3100) X(3200) X(3300) X(3400) X(3500) \
    X(3600) X(3700) X(3800) X(3900) X(4000) X(4100) X(4200) X(4300)

#define RENDO_EQUAL_INSTALMENT_CELLS(X) \
    X(ZOKUSEI) X(0110) X(0120) X(0130) X(0210) X(0220) X(0230) X(0300) X(0400) X(0500) X(0600) X(0700) X(0800) \
    X(0900) X(1000) X(1100) X(1200)

// The small-amount, lump-sum and lump-sum-total lists have no ZOKUSEI cell, so their index 0 is
// the first numbered cell.
#define RENDO_SMALL_AMOUNT_CELLS(X) \
    X(0110) X(0120) X(0130) X(0210) X(0220) X(0230) X(0310) X(0320) X(0330) X(0410) X(0420) X(0430) X(0500) \
    X(0600) X(0700)

#define RENDO_LUMP_SUM_CELLS(X) \
    X(0110) X(0120) X(0130) X(0140) X(0150) X(0160) X(0200) X(0300) X(0400) X(0500) X(0600) X(0700) X(0800) \
    X(0900) X(1000)

#define RENDO_LUMP_SUM_TOTAL_CELLS(X) \
    X(0200) X(0300) X(0400) X(0500) X(0600) X(0700) X(0800) X(0900) X(1000)

namespace rendo {

// Token pasting makes the suffix a valid identifier: X(0300) gives k0300, and X(ZOKUSEI) gives
// kZOKUSEI.
#define RENDO_CELL_INDEX(suffix) k##suffix,
namespace straight_line_cell {
// kCount comes after the last cell, so it equals the cell count. Here kZOKUSEI is 0, k0100 is 1
// and kCount is 61.
enum Index : std::size_t { RENDO_STRAIGHT_LINE_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace declining_balance_cell {
enum Index : std::size_t { RENDO_DECLINING_BALANCE_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace lease_cell {
enum Index : std::size_t { RENDO_LEASE_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace equal_instalment_cell {
enum Index : std::size_t { RENDO_EQUAL_INSTALMENT_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace small_amount_cell {
enum Index : std::size_t { RENDO_SMALL_AMOUNT_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace lump_sum_cell {
enum Index : std::size_t { RENDO_LUMP_SUM_CELLS(RENDO_CELL_INDEX) kCount };
}

namespace lump_sum_total_cell {
enum Index : std::size_t { RENDO_LUMP_SUM_TOTAL_CELLS(RENDO_CELL_INDEX) kCount };
}
#undef RENDO_CELL_INDEX

// Each table is defined in depreciation_cell_names.cpp with the same kCount as its size.
extern const std::array<const char*, straight_line_cell::kCount> kStraightLineCells;
extern const std::array<const char*, declining_balance_cell::kCount> kDecliningBalanceCells;
extern const std::array<const char*, lease_cell::kCount> kLeaseCells;
extern const std::array<const char*, equal_instalment_cell::kCount> kEqualInstalmentCells;
extern const std::array<const char*, small_amount_cell::kCount> kSmallAmountCells;
extern const std::array<const char*, lump_sum_cell::kCount> kLumpSumCells;
extern const std::array<const char*, lump_sum_total_cell::kCount> kLumpSumTotalCells;

}  // namespace rendo
