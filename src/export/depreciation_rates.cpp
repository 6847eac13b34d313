/*
 * Picks the 200 % or 250 % table and returns entry 0 for a life outside 0 to 100.
 */
#include "export/depreciation_rates.h"

namespace rendo {

const DepreciationRate& RateFor(RateTable table, int life) {
    const auto& rates = table == RateTable::Rates200 ? kRates200 : kRates250;
    if (life < 0 || life >= static_cast<int>(kRateTableSize)) return rates[0];
    return rates[static_cast<std::size_t>(life)];
}

}  // namespace rendo
