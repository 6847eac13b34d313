/*
 * Checks ToPositional, which rewrites each named parameter marker in SQL text to a question mark
 * and appends its upper-cased name to the output list, in order of appearance. Each table row
 * pairs an input text with the exact text and name list expected. The rows cover markers inside
 * single-quoted strings, double-quoted identifiers, q-quoted literals and comments, the
 * double-colon cast, markers without a valid name, and an unclosed quote that hides every marker
 * after it.
 */
#include "db/named_params.h"

#include <gtest/gtest.h>

namespace rendo::db {
namespace {

// One table row: the input text, the text ToPositional must return, and the names it must collect,
// upper-cased, one entry for each replaced marker.
struct Case {
    const char* sql;
    const char* positional;
    std::vector<std::string> names;
};

TEST(ToPositional, ReplacesOnlyRealParameters) {
    const Case cases[] = {
        {"select * from t where a = :a and b = :B_2", "select * from t where a = ? and b = ?", {"A", "B_2"}},
        {"x = :x or y = :x", "x = ? or y = ?", {"X", "X"}},  // a repeated name is bound at every place
        {"select ':a', 'it''s :b' from t where c = :c", "select ':a', 'it''s :b' from t where c = ?", {"C"}},
        {"select \"col:a\" from t", "select \"col:a\" from t", {}},
        {"select q'{it's :x}' from t where y = :y", "select q'{it's :x}' from t where y = ?", {"Y"}},
        {"select q'!a:b!' from t", "select q'!a:b!' from t", {}},
        {"select seq' from t where a = :a", "select seq' from t where a = :a", {}},  // an open string eats the rest
        {"-- :a\nselect :b /* :c */", "-- :a\nselect ? /* :c */", {"B"}},
        {"select a::int, :_p from t", "select a::int, ? from t", {"_P"}},
        {"select 1 from t where a = :1 or b = :", "select 1 from t where a = :1 or b = :", {}},
        {"SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)", "SELECT WBOOL FROM FILEOPERATION(?,?,?)",
         {"MODE", "FILEPATH1", "FILEPATH2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // The input is streamed after each check so a failure names the row, since every row
        // shares these two assertions.
        EXPECT_EQ(ToPositional(c.sql, names), c.positional) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

}  // namespace
}  // namespace rendo::db
