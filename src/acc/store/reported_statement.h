#pragma once
// A statement on a no-wait transaction of its own, for stores that must not disturb the data
// module's shared transactions. An error is put into words by the data module and handed back.

#include <functional>
#include <string>

#include "acc/records/acc_result.h"
#include "db/database.h"

namespace rendo {

class TDM;

class ReportedStatement {
public:
    ReportedStatement(TDM& dm, db::Database& db);

    // Runs `body` in a transaction started when none is active and committed when it succeeds.
    // False after an error, which comes back as `operation` with `message` for the caller to show.
    AccStatus Run(const std::string& operation, const char* message, const std::function<void(db::Query&)>& body);

private:
    TDM& dm_;
    db::Transaction tr_;
    db::Query q_;
};

}  // namespace rendo
