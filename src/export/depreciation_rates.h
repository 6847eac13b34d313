#pragma once
// The statutory depreciation rates by useful life (0 to 100 years): one table for the 250 %
// declining-balance method and one for the 200 % method. Rates are exact decimals kept in
// hundred-thousandths so that products with amounts stay exact.

#include <array>
#include <cstdint>

namespace rendo {

constexpr int kRateDecimals = 5;
constexpr std::size_t kRateTableSize = 101;

struct DepreciationRate {
    std::int32_t Life = 0;
    // straight-line, declining-balance, revised, guarantee, former straight-line, former declining
    std::array<std::int32_t, 6> Units{};

    std::int32_t StraightLine() const { return Units[0]; }
    std::int32_t Declining() const { return Units[1]; }
    std::int32_t Revised() const { return Units[2]; }
    std::int32_t Guarantee() const { return Units[3]; }
    std::int32_t FormerStraightLine() const { return Units[4]; }
    std::int32_t FormerDeclining() const { return Units[5]; }
};

extern const std::array<DepreciationRate, kRateTableSize> kRates250;
extern const std::array<DepreciationRate, kRateTableSize> kRates200;

enum class RateTable { Rates250, Rates200 };

// The entry for a useful life. A life outside 0 to 100 has no statutory rates: it gets the
// all-zero entry, like lives 0 and 1 (no revised rate, no guarantee rate).
const DepreciationRate& RateFor(RateTable table, int life);

}  // namespace rendo
