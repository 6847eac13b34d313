#pragma once
// A statement on a no-wait transaction of its own, for stores that must not disturb the data
// module's shared transactions. Database errors go to the data module's reporter.

#include <functional>
#include <string>

#include "db/database.h"

namespace rendo {

class TDM;

class ReportedStatement {
public:
    ReportedStatement(TDM& dm, db::Database& db);

    // Runs `body` in a transaction started when none is active and committed when it succeeds.
    // False after an error, which is reported as `operation` with `message`.
    bool Run(const std::string& operation, const char* message, const std::function<void(db::Query&)>& body);

private:
    TDM& dm_;
    db::Transaction tr_;
    db::Query q_;
};

}  // namespace rendo
