#include <gtest/gtest.h>

#include "db/database.h"
#include "db_test_util.h"

namespace rendo::db {
namespace {
}  // namespace
}  // namespace rendo::db
