#pragma once
// Element names of the six schedule families: form, row and the cell names in row order.

#include <array>
#include <string_view>

namespace rendo {

extern const std::array<const char*, 61> kStraightLineCells;
extern const std::array<const char*, 69> kDecliningBalanceCells;
extern const std::array<const char*, 60> kLeaseCells;
extern const std::array<const char*, 17> kEqualInstalmentCells;
extern const std::array<const char*, 15> kSmallAmountCells;
extern const std::array<const char*, 15> kLumpSumCells;
extern const std::array<const char*, 9> kLumpSumTotalCells;

// Families 1 to 6: straight-line, declining-balance, lease, equal instalments, small-amount,
// lump-sum. Empty for a family or kind that has no such element.
std::string_view FormName(int family);
// kind 0: the detail row; kind 1: the closing row of the lease and lump-sum families.
std::string_view RowName(int family, int kind);

}  // namespace rendo
