#pragma once
// Text cells shared by the depreciation schedules. Cells are UTF-8; widths are counted in
// CP932 bytes, as the intermediate file stores them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"

namespace rendo {

// A name cut or padded with spaces to exactly `width` CP932 bytes; a double-byte character
// split by the cut (or followed by a byte that cannot trail it) becomes spaces.
std::string NameCell(std::string_view utf8, std::size_t width = 16);

// The name cut from the left into pieces of `width` CP932 bytes; a piece whose last byte
// would start a double-byte character is one byte shorter. An empty name gives one empty piece.
std::vector<std::string> SplitNameByWidth(std::string_view utf8, std::size_t width);

// Amount rounded to whole yen (half away from zero): "#" gives "" for zero, "0" gives "0".
std::string AmountCell(Currency amount);
std::string AmountCellZero(Currency amount);

// A decimal `units` / 10^unitDecimals written with `outDecimals` decimals and a leading zero,
// rounded half away from zero ("%1.3f" of 0.1 is "0.100").
std::string FormatDecimal(std::int64_t units, int unitDecimals, int outDecimals);
// A four-decimal rate of the ledger as "%1.3f".
std::string RateCell(Currency rate);
// A rate of the statutory tables (hundred-thousandths) as "%1.3f" or, for guarantee rates, "%1.5f".
std::string TableRateCell3(std::int32_t units);
std::string TableRateCell5(std::int32_t units);

std::string CountCell(std::int64_t n);

}  // namespace rendo

namespace rendo {

// One row of a schedule: cell i goes into the element named by entry i of the family's table.
using CellRow = std::vector<std::string>;

}  // namespace rendo
