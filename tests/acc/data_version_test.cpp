/*
 * Checks that CompareVersionText compares dotted version texts as weighted numbers, treating
 * missing parts and unreadable text as zero. It also checks the edition names TSeihinVersionList
 * gives. Those names depend on the co-op flag and the running major version passed to Build.
 */
#include "acc/records/data_version.h"

#include <gtest/gtest.h>

namespace rendo {
namespace {

TEST(DataVersion, ComparesAsWeightedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The case 3.255.0 below 4.0.0 shows that a large minor part never outweighs a higher major.
    const Case cases[] = {
        {"13.0.0", "13.0.0", 0},  {"12.9.9", "13.0.0", -1}, {"13.0.1", "13.0.0", 1},
        {"0.0.0", "13.0.0", -1},  {"13.1", "13.0.9", 1},    {"13", "13.0.0", 0},
        {"", "0.0.0", 0},         {"x.y.z", "0.0.0", 0},    {"11.0.1", "11.0.0", 1},
        {"3.255.0", "4.0.0", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersionText(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
    // The major is weighted by 65536, so 13.0.0 gives 851968.
    EXPECT_EQ(VersionNumber(13, 0, 0), 13 * 65536);
    EXPECT_EQ(TDataVersion::Parse("13.2.7").Text(), "13.2.7");
}

TEST(SeihinVersionList, EditionNames) {
    TSeihinVersionList list;
    list.Build(false, 13);
    // Known major.minor pairs map to edition names. Any other pair, including one newer than the
    // running major, prints as plain major.minor.
    EXPECT_EQ(list.EditionName(1, 0), "09版");
    EXPECT_EQ(list.EditionName(3, 0), "11版");
    EXPECT_EQ(list.EditionName(4, 0), "12版");
    EXPECT_EQ(list.EditionName(13, 0), "21版");
    EXPECT_EQ(list.EditionName(13, 1), "13.1");
    EXPECT_EQ(list.EditionName(14, 0), "14.0");  // newer than the running product

    TSeihinVersionList older;
    older.Build(false, 12);
    // Built for major 12, version 13.0 is newer than the product, so it gets no edition name.
    EXPECT_EQ(older.EditionName(13, 0), "13.0");

    TSeihinVersionList coop;
    coop.Build(true, 13, {{"13.1", "co-op 13.1"}});
    EXPECT_EQ(coop.EditionName(3, 0), "3.0");
    EXPECT_EQ(coop.EditionName(13, 1), "co-op 13.1");
}

}  // namespace
}  // namespace rendo
