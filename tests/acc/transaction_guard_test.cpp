/*
 * These tests check that a TransactionGuard commits or rolls back a transaction only when the
 * guard started it, and leaves a transaction the caller already had open untouched. Each test gets
 * a fresh company database with one table, GUARDED. Rows are written through the fixture's shared
 * transaction tr(). They are checked with CommittedRows, which counts from a separate transaction
 * and so sees only committed rows.
 */
#include "acc/store/transaction_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

// A company database and the kind of transaction the data module uses on it.
class TransactionGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = test::OpenDatabase(test::MakeCompanyDatabase(tmp_.Path().string()));
        db_->ExecuteImmediate("CREATE TABLE GUARDED (N INTEGER)");
        trOwner_ = std::make_unique<db::Transaction>(*db_);
        // The parameters are set while tr() is still inactive, because in the guard tests the
        // guard itself is what starts it.
        for (const char* word : {"read_committed", "rec_version", "nowait"}) tr().Params.Add(word);
    }
    void TearDown() override {
        // The transaction was made on db_, so it is destroyed before the database is closed.
        trOwner_.reset();
        db_->Close();
    }

    void Insert(int n) {
        db::Query q(*db_, tr());
        q.SQL.Add("INSERT INTO GUARDED (N) VALUES (:N)");
        q.ParamByName("N").SetInteger(n);
        q.ExecSQL();
    }
    // What another transaction sees: only committed rows.
    int CommittedRows() {
        // A second transaction, so rows that tr() has inserted but not committed are not counted.
        db::Transaction other(*db_);
        other.StartTransaction();
        db::Query q(*db_, other);
        q.SQL.Add("SELECT COUNT(*) FROM GUARDED");
        q.Open();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        other.Commit();
        return n;
    }

    test::TempDir tmp_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> trOwner_;
    db::Transaction& tr() { return *trOwner_; }
};

TEST_F(TransactionGuardTest, CommitsWhatItStarted) {
    {
        TransactionGuard guard(tr());
        EXPECT_TRUE(guard.Started());
        EXPECT_TRUE(tr().InTransaction());
        Insert(1);
        guard.Commit();
        EXPECT_FALSE(tr().InTransaction());
    }
    EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(TransactionGuardTest, RollsBackWhatItStartedWhenLeftByAnException) {
    try {
        TransactionGuard guard(tr());
        Insert(1);
        // The throw destroys the guard without a call to Commit, and that is the path that must
        // roll back.
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(tr().InTransaction());
    EXPECT_EQ(CommittedRows(), 0);
}

TEST_F(TransactionGuardTest, LeavesACallersTransactionAlone) {
    tr().StartTransaction();
    Insert(1);
    {
        TransactionGuard guard(tr());
        EXPECT_FALSE(guard.Started());
        Insert(2);
        guard.Commit();
    }
    EXPECT_TRUE(tr().InTransaction()) << "the caller commits its own transaction";
    EXPECT_EQ(CommittedRows(), 0);
    try {
        TransactionGuard guard(tr());
        Insert(3);
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(tr().InTransaction()) << "nor is a caller's transaction rolled back";
    tr().Commit();
    // All three rows count, including row 3, which was inserted under a guard that was left by an
    // exception.
    EXPECT_EQ(CommittedRows(), 3);
}

}  // namespace
}  // namespace rendo
