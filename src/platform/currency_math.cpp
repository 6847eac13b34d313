/*
 * Exact currency arithmetic: each multiply forms the full product in a 128-bit integer and hands
 * it, with its divisor, to DivideRounded. DivideRounded rounds the quotient by the rule the caller
 * names and throws when the result does not fit 64 bits. RoundToYen uses the same division with
 * Currency::kScale as the divisor to drop the fraction, and RoundYen maps an integer mode onto
 * three of the rules.
 */
#include "platform/currency_math.h"

#include <limits>
#include <stdexcept>

namespace rendo {

std::int64_t DivideRounded(__int128 n, __int128 d, Rounding rounding) {
    if (d == 0) throw std::domain_error("currency division by zero");
    // A negative divisor is moved onto the numerator, so the remainder's sign, and with it the
    // rounding direction, follow n alone.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;  // truncated toward zero
    const __int128 r = n % d;
    if (r != 0) {
        const bool negative = n < 0;
        const __int128 twice = (r < 0 ? -r : r) * 2;
        bool away = false;
        switch (rounding) {
            case Rounding::TowardZero:
                away = false;
                break;
            case Rounding::AwayFromZero:
                away = true;
                break;
            case Rounding::HalfAwayFromZero:
                // Example: -7/2 gives q -3 and r -1; twice is 2, which is at least d 2, so q
                // becomes -4.
                away = twice >= d;
                break;
            case Rounding::HalfEven:
                // A tie goes to the even neighbour: 5/2 stays 2, while 7/2 becomes 4.
                away = twice > d || (twice == d && q % 2 != 0);
                break;
        }
        if (away) q += negative ? -1 : 1;
    }
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error(Currency::kOutOfRangeText);
    return static_cast<std::int64_t>(q);
}

Currency Multiply(Currency a, Currency b, Rounding rounding) {
    // Both raw values carry the scale, so their product carries it twice; one division by kScale
    // brings it back, and the 128-bit product cannot overflow before the range check.
    return Currency::FromRaw(DivideRounded(static_cast<__int128>(a.Raw()) * b.Raw(), Currency::kScale, rounding));
}

Currency MultiplyByDecimal(Currency a, std::int64_t units, int decimals, Rounding rounding) {
    // The cap of 18 keeps 10^decimals within 64 bits; units 12345 with decimals 5 multiplies by
    // 0.12345.
    if (decimals < 0 || decimals > 18) throw std::domain_error("小数点以下の桁数が範囲外です。");
    __int128 divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    return Currency::FromRaw(DivideRounded(static_cast<__int128>(a.Raw()) * units, divisor, rounding));
}

Currency MultiplyByRatio(Currency a, std::int64_t numerator, std::int64_t denominator, Rounding rounding) {
    // A zero denominator throws std::domain_error from DivideRounded.
    return Currency::FromRaw(DivideRounded(static_cast<__int128>(a.Raw()) * numerator, denominator, rounding));
}

Currency RoundToYen(Currency a, Rounding rounding) {
    // Dividing by kScale leaves a whole-yen count, which is handed to FromYen.
    return Currency::FromYen(DivideRounded(a.Raw(), Currency::kScale, rounding));
}

Currency RoundYen(int mode, Currency a) {
    switch (mode) {
        case 0:
            return RoundToYen(a, Rounding::TowardZero);
        case 2:
            return RoundToYen(a, Rounding::AwayFromZero);
        default:
            return RoundToYen(a, Rounding::HalfAwayFromZero);
    }
}

}  // namespace rendo
