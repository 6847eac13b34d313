#pragma once
// Exact arithmetic on currency values: products and quotients are worked out on wide integers
// and brought back to four decimals with a rounding that every caller names.

#include <cstdint>

#include "platform/currency.h"

namespace rendo {

enum class Rounding {
    HalfEven,          // ties to the even neighbour (what the currency type does on its own)
    HalfAwayFromZero,  // ties away from zero
    TowardZero,        // drop the fraction
    AwayFromZero,      // any fraction moves to the next step away from zero
};

// n / d rounded to an integer; d must not be zero. Throws std::overflow_error when the
// result does not fit 64 bits.
std::int64_t DivideRounded(__int128 n, __int128 d, Rounding rounding);

// a × b, the exact eight-decimal product rounded to four decimals.
Currency Multiply(Currency a, Currency b, Rounding rounding);
// a × units / 10^decimals (a decimal fraction such as a five-decimal rate), rounded to four decimals.
Currency MultiplyByDecimal(Currency a, std::int64_t units, int decimals, Rounding rounding);
// a × numerator / denominator, rounded to four decimals.
Currency MultiplyByRatio(Currency a, std::int64_t numerator, std::int64_t denominator, Rounding rounding);

// Whole yen with the named rounding.
Currency RoundToYen(Currency a, Rounding rounding);

// The yen rounding of the company settings: mode 0 truncates toward zero, mode 2 rounds away
// from zero when there is a fraction, any other mode rounds half away from zero.
Currency RoundYen(int mode, Currency a);

}  // namespace rendo
