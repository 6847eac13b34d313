/*
 * Runs a caller's statements on a transaction and query owned by this object; the constructor
 * gives the transaction the read_committed, rec_version and nowait parameters. Run commits on
 * success. On any std::exception it closes the query, rolls back when the guard was made, and
 * returns false with the data module's failure.
 */
#include "acc/store/reported_statement.h"

#include <optional>

#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"

namespace rendo {

ReportedStatement::ReportedStatement(TDM& dm, db::Database& db) : dm_(dm), tr_(db), q_(db, tr_) {
    tr_.Params.Add("read_committed");
    tr_.Params.Add("rec_version");
    tr_.Params.Add("nowait");
}

AccStatus ReportedStatement::Run(const std::string& operation, const char* message,
                                 const std::function<void(db::Query&)>& body) {
    std::optional<TransactionGuard> guard;
    try {
        guard.emplace(tr_);
        body(q_);
        q_.Close();
        guard->Commit();
        return true;
    } catch (const std::exception& e) {
        q_.Close();
        if (guard) guard->Rollback();
        return {false, {dm_.Failure(e, operation, message)}};
    }
}

}  // namespace rendo
