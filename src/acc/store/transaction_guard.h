#pragma once
// Start the transaction when it is not active; commit or roll back only what we started.
// A transaction a caller already runs is left untouched either way.

#include "db/database.h"

namespace rendo {

class TransactionGuard {
public:
    explicit TransactionGuard(db::Transaction& tr) : tr_(tr), started_(!tr.InTransaction()) {
        if (started_) tr_.StartTransaction();
    }
    ~TransactionGuard() {
        if (started_ && !finished_ && tr_.InTransaction()) {
            try {
                tr_.Rollback();
            } catch (const std::exception&) {  // a lost connection cannot be rolled back; nothing more to undo
            }
        }
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    bool Started() const { return started_; }
    // Commits when this guard started the transaction; otherwise the owner commits later.
    void Commit() {
        if (started_ && tr_.InTransaction()) tr_.Commit();
        finished_ = true;
    }
    // Rolls back now (when started here) instead of at scope end.
    void Rollback() {
        if (started_ && tr_.InTransaction()) tr_.Rollback();
        finished_ = true;
    }

private:
    db::Transaction& tr_;
    bool started_;
    bool finished_ = false;
};

}  // namespace rendo
