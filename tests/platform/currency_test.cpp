/*
 * Tests a fixed-point money type whose raw value is an int64 count of ten-thousandths. They check
 * exact parsing and printing, that addition, subtraction and negation throw std::overflow_error
 * with a Japanese message instead of wrapping, that products round by a named rule, and that
 * RoundYen's modes turn an amount into whole yen.
 */
#include "platform/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/currency_math.h"

namespace rendo {
namespace {

TEST(Currency, ParsesAndPrintsExactly) {
    // Raw is the value times 10000, so "12" becomes 120000 and prints back as "12.0000" with four
    // decimals. The last two rows are the int64 extremes.
    const struct { const char* in; std::int64_t raw; const char* out; } cases[] = {
        {"1234.5678", 12345678, "1234.5678"}, {"-0.0001", -1, "-0.0001"},
        {"12", 120000, "12.0000"},            {"0.5", 5000, "0.5000"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
    };
    for (const auto& c : cases) {
        const auto v = Currency::Parse(c.in);
        ASSERT_TRUE(v) << c.in;
        EXPECT_EQ(v->Raw(), c.raw) << c.in;
        EXPECT_EQ(v->ToString(), c.out) << c.in;
    }
    // Refused inputs: an empty string, a lone sign, a fifth decimal, an exponent, a trailing
    // letter, a lone point, one tick beyond either bound, and digits past int64.
    for (const char* bad : {"", "-", "1.23456", "1e5", "12a", ".", "922337203685477.5808", "-922337203685477.5809",
                            "99999999999999999999"}) EXPECT_FALSE(Currency::Parse(bad)) << bad;
}

TEST(Currency, SumsAndDifferencesOutsideTheRangeThrow) {
    // tick is the smallest step, 0.0001.
    const Currency max = Currency::FromRaw(INT64_MAX), min = Currency::FromRaw(INT64_MIN), tick = Currency::FromRaw(1);
    EXPECT_EQ((max - tick + tick).Raw(), INT64_MAX);
    EXPECT_EQ((min + tick - tick).Raw(), INT64_MIN);
    // -INT64_MAX fits in int64, but -INT64_MIN would be INT64_MAX + 1, so only the second negation
    // throws.
    EXPECT_EQ((-max).Raw(), -INT64_MAX);
    EXPECT_THROW(max + tick, std::overflow_error);
    EXPECT_THROW(min - tick, std::overflow_error);
    // 0.0001 minus the minimum would be INT64_MAX + 1.
    EXPECT_THROW(tick - min, std::overflow_error);
    EXPECT_THROW(-min, std::overflow_error);
    Currency sum = max;
    EXPECT_THROW(sum += tick, std::overflow_error);
    EXPECT_EQ(sum.Raw(), INT64_MAX) << "a refused sum leaves the total as it was";
    Currency difference = min;
    EXPECT_THROW(difference -= tick, std::overflow_error);
    EXPECT_EQ(difference.Raw(), INT64_MIN);
}

// Meant only for literals that parse.
Currency C(const char* text) { return *Currency::Parse(text); }

// 0.0005 × 0.5 = 0.00025 lies halfway between 0.0002 and 0.0003. HalfEven picks 0.0002 for its
// even last digit; HalfAwayFromZero picks 0.0003.
TEST(CurrencyMath, RoundsProductsWithTheNamedRule) {
    const struct {
        const char* a;
        const char* b;
        Rounding r;
        const char* out;
    } cases[] = {
        {"0.0005", "0.5", Rounding::HalfEven, "0.0002"},  // tie to even
        {"0.0015", "0.5", Rounding::HalfEven, "0.0008"},  // tie to even, upward
        {"0.0005", "0.5", Rounding::HalfAwayFromZero, "0.0003"},
        {"-0.0005", "0.5", Rounding::HalfAwayFromZero, "-0.0003"},
        {"-0.0005", "0.5", Rounding::HalfEven, "-0.0002"},
        {"0.0001", "0.0001", Rounding::AwayFromZero, "0.0001"},
        {"0.0001", "0.0001", Rounding::TowardZero, "0.0000"},
        {"123456789.1234", "2", Rounding::HalfEven, "246913578.2468"},
    };
    for (const auto& c : cases) EXPECT_EQ(Multiply(C(c.a), C(c.b), c.r).ToString(), c.out) << c.a << " x " << c.b;
    // A five-decimal rate: 1,000,001 × 0.02789 = 27,890.02789 → 27,890.0279.
    EXPECT_EQ(MultiplyByDecimal(C("1000001"), 2789, 5, Rounding::HalfEven).ToString(), "27890.0279");
    // 100 × 1/3 = 33.3333… gives 33.3333 after rounding.
    EXPECT_EQ(MultiplyByRatio(C("100"), 1, 3, Rounding::HalfEven).ToString(), "33.3333");
    EXPECT_THROW(Multiply(Currency::FromRaw(INT64_MAX), C("2"), Rounding::HalfEven), std::overflow_error);
}

// The text reaches the operator inside the export's error box: Japanese, whichever operation overflowed.
TEST(Currency, OutOfRangeSaysSoInJapanese) {
    const Currency max = Currency::FromRaw(INT64_MAX), tick = Currency::FromRaw(1);
    // One overflow comes from addition and one from multiplication, and both must carry the same
    // Japanese text.
    const std::function<void()> overflows[] = {
        [&] { (void)(max + tick); },
        [&] { (void)Multiply(max, C("2"), Rounding::HalfEven); },
    };
    for (const auto& overflow : overflows) {
        try {
            overflow();
            ADD_FAILURE() << "no overflow";
        } catch (const std::overflow_error& e) {
            EXPECT_STREQ(e.what(), "金額が計算できる範囲（約 ±922兆円）を超えました。");
        }
    }
}

// Mode 0 cuts toward zero and mode 1 rounds half away from zero. Mode 2 rounds any fraction away
// from zero, so -0.0001 gives 0, 0 and -1, and 33.4999 gives 33, 33 and 34. Any other mode acts as
// mode 1.
TEST(CurrencyMath, RoundYenModes) {
    const struct {
        const char* in;
        const char* m0;
        const char* m1;
        const char* m2;
    } cases[] = {
        {"33.3333", "33", "33", "34"}, {"33.5", "33", "34", "34"},     {"33.4999", "33", "33", "34"},
        {"33", "33", "33", "33"},      {"-33.5", "-33", "-34", "-34"}, {"-0.0001", "0", "0", "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::to_string(RoundYen(0, C(c.in)).TruncYen()), c.m0) << c.in;
        EXPECT_EQ(std::to_string(RoundYen(1, C(c.in)).TruncYen()), c.m1) << c.in;
        EXPECT_EQ(std::to_string(RoundYen(7, C(c.in)).TruncYen()), c.m1) << c.in;  // any other mode
        EXPECT_EQ(std::to_string(RoundYen(2, C(c.in)).TruncYen()), c.m2) << c.in;
    }
}

}  // namespace
}  // namespace rendo
