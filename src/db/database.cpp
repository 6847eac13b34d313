#include "db/database.h"

namespace rendo::db {

DbError::DbError(std::int64_t gdsCode, int sqlCode, std::string message)
    : std::runtime_error(message), gdsCode_(gdsCode), sqlCode_(sqlCode), message_(std::move(message)) {}

}  // namespace rendo::db
