#pragma once
// One number read by a statement: a count, a maximum, a flag column.

#include <cstdint>

#include "db/database.h"

namespace rendo {

// Opens the prepared query, reads the first column of its first row (zero when there is none) and closes it.
inline std::int32_t ReadScalar(db::Query& q) {
    q.Open();
    const std::int32_t value = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return value;
}

}  // namespace rendo
