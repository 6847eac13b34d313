#include "platform/currency.h"

#include <gtest/gtest.h>

namespace rendo {
namespace {

TEST(Currency, ParsesAndPrintsExactly) {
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
    for (const char* bad : {"", "-", "1.23456", "1e5", "12a", ".", "922337203685477.5808", "-922337203685477.5809",
                            "99999999999999999999"}) EXPECT_FALSE(Currency::Parse(bad)) << bad;
}

}  // namespace
}  // namespace rendo
