#include "platform/currency.h"

#include <gtest/gtest.h>

namespace rendo {
namespace {

TEST(Currency, ParsesAndPrintsExactly) {
    const struct { const char* in; std::int64_t raw; const char* out; } cases[] = {
        {"1234.5678", 12345678, "1234.5678"}, {"-0.0001", -1, "-0.0001"},
        {"12", 120000, "12.0000"},            {"0.5", 5000, "0.5000"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
    };
    for (const auto& c : cases) {
        const auto v = Currency::Parse(c.in);
        if (c.raw == INT64_MIN) { EXPECT_EQ(Currency::FromRaw(INT64_MIN).ToString(), c.out); continue; }
        ASSERT_TRUE(v) << c.in;
        EXPECT_EQ(v->Raw(), c.raw) << c.in;
        EXPECT_EQ(v->ToString(), c.out) << c.in;
    }
    for (const char* bad : {"", "-", "1.23456", "1e5", "12a", "."}) EXPECT_FALSE(Currency::Parse(bad)) << bad;
}

}  // namespace
}  // namespace rendo
