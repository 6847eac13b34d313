/*
 * Tests the database layer against a Firebird engine. It covers which file names count as remote,
 * the errors from opening a missing file or an unreachable server, and two attachments of one
 * process to a scratch database: update and lock conflicts, read-committed transactions kept open,
 * and ending those resting reads. It also covers the service calls that list attached files and
 * validate a file, and the page cache an embedded attachment gets. ScratchDb supplies the open
 * `db_`, its `path_` and `dir_`. The fixtures add a second attachment or fill a table before each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "db/database.h"
#include "db/fb_common.h"
#include "db_test_util.h"
#include "platform/cp932.h"

namespace rendo::db {
namespace {

using testing::GdsCodeOf;
using testing::ScratchDb;
using testing::SetLocalParams;

TEST(DatabaseName, OnlyAHostPrefixGoesToAServer) {
    const struct {
        const char* name;
        bool remote;
    } cases[] = {
        {"/srv/db/app.fdb", false}, {"data/app.fdb", false},          {"/srv/a:b/app.fdb", false},
        {"app.fdb", false},         {"server:/srv/db/app.fdb", true}, {"192.168.0.5:/db/app.fdb", true},
        {"host/3051:/db/app.fdb", true}, {"inet://host:3050//db/app.fdb", true}, {"localhost:app", true},
    };
    for (const auto& c : cases) EXPECT_EQ(fb::IsRemoteName(c.name), c.remote) << c.name;
}

TEST(Database, MissingFileIsAnIoErrorAndLeavesItDisconnected) {
    const rendo::test::TempDir tmp;
    const auto& dir = tmp.Path();
    Database db;
    SetLocalParams(db, (dir / "absent.fdb").string());
    // First open: the error must name the missing file, and the database must stay disconnected
    // afterwards.
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.GdsCode(), kIoError);
        EXPECT_EQ(e.SqlCode(), -902);
        EXPECT_NE(e.Message().find("absent.fdb"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(db.Connected());
    // Second open: an unknown parameter carrying a value must fail without its value appearing in
    // the message.
    db.Params.Add("no_such_option=secret-value");
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Message().find("secret-value"), std::string::npos) << e.Message();
    }
}

TEST(Database, UnreachableServerIsANetworkError) {
    Database db;
    // The "host/port:" form aims at port 1 of the loopback.
    SetLocalParams(db, "127.0.0.1/1:/nowhere/app.fdb");  // nothing listens on port 1
    db.Params.Add("password=not-shown");
    EXPECT_EQ(GdsCodeOf([&] { db.Open(); }), kNetworkError);
    EXPECT_FALSE(db.Connected());
}

// Table T holds the single row (1, 0). `other_` is a second Database opened on the same file.
class TwoAttachments : public ScratchDb {
protected:
    void SetUp() override {
        ScratchDb::SetUp();
        db_.ExecuteImmediate("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
        db_.ExecuteImmediate("INSERT INTO T VALUES (1, 0)");
        // Under ServerMode Super a second attachment of the same process shares the engine.
        SetLocalParams(other_, path_);
        other_.Open();
    }
    void TearDown() override {
        // `other_` is closed first, so its attachment ends before the base fixture's teardown.
        other_.Close();
        ScratchDb::TearDown();
    }
    // Sets N of row 1 through a named parameter.
    static void Update(Query& q, int n) {
        q.SQL.SetText("UPDATE T SET N = :N WHERE ID = 1");
        q.ParamByName("N").SetInteger(n);
        q.ExecSQL();
    }
    // The data module's read-committed transactions: `kept` leaves its reads open, `plain` does not.
    static void ReadsKeptOpenBeside(Transaction& kept, Transaction& plain) {
        // Both transactions get read_committed, rec_version and nowait; only `kept` also has
        // KeepReadsOpen.
        for (Transaction* t : {&kept, &plain})
            for (const char* w : {"read_committed", "rec_version", "nowait"}) t->Params.Add(w);
        kept.KeepReadsOpen = true;
    }
    Database other_;
};

TEST_F(TwoAttachments, UpdateConflictUnderNowaitFailsAtOnce) {
    // rec_version is added only for read_committed. With nowait, b's write to the row a has
    // changed but not committed fails at once. b rolls back before a commits, so the next round
    // starts clean.
    for (const char* isolation : {"read_committed", "concurrency"}) {
        SCOPED_TRACE(isolation);
        Transaction a(db_), b(other_);
        for (Transaction* t : {&a, &b}) {
            t->Params.Add(isolation);
            if (std::string(isolation) == "read_committed") t->Params.Add("rec_version");
            t->Params.Add("nowait");
            t->StartTransaction();
        }
        Query qa(db_, a), qb(other_, b);
        Update(qa, 1);
        EXPECT_EQ(GdsCodeOf([&] { Update(qb, 2); }), kUpdateConflict);
        b.Rollback();
        a.Commit();
    }
}

TEST_F(TwoAttachments, ReadsKeptOpenSeeOtherCommitsAndWritesAreCommitted) {
    Transaction a(db_), b(other_);
    ReadsKeptOpenBeside(a, b);
    Query qa(db_, a), qb(other_, b);
    auto read = [](Transaction& t, Query& q) {
        t.StartTransaction();
        q.SQL.SetText("SELECT N FROM T WHERE ID = 1");
        q.Open();
        const int n = q.FieldByName("N").AsInteger();
        t.Commit();
        return n;
    };
    // Trace: a reads 0, b commits 5 and a sees 5, then a commits 6 and b sees 6. So a kept-open
    // read still sees other commits, and its own writes are truly committed.
    EXPECT_EQ(read(a, qa), 0);
    EXPECT_FALSE(a.InTransaction());
    b.StartTransaction();
    Update(qb, 5);
    b.Commit();
    EXPECT_EQ(read(a, qa), 5);
    a.StartTransaction();
    Update(qa, 6);
    a.Commit();
    EXPECT_EQ(read(b, qb), 6);
    // A select from a procedure may write: its commit is a real one as well.
    db_.ExecuteImmediate(
        "CREATE PROCEDURE BUMP (STEP INTEGER) RETURNS (N INTEGER) AS BEGIN UPDATE T SET N = N + :STEP; N = 0; SUSPEND; "
        "END");
    a.StartTransaction();
    qa.SQL.SetText("SELECT N FROM BUMP(1)");
    qa.Open();
    a.Commit();
    // BUMP added 1 to the 6 a wrote, so b reads 7 only if a's commit was real.
    EXPECT_EQ(read(b, qb), 7);
    // Detaching ends the transaction left open.
    EXPECT_EQ(read(a, qa), 7);
    // Close must succeed even though a's last read left a transaction on the server.
    db_.Close();
    EXPECT_FALSE(db_.Connected());
}

// What the face calls when the operator has the turn: the transaction left open ends on the
// server, and the next read starts one anew.
TEST_F(TwoAttachments, EndingRestingReadsEndsThemOnTheServer) {
    Transaction a(db_), b(other_);
    ReadsKeptOpenBeside(a, b);
    Query qa(db_, a), qb(other_, b);
    // Counts the server transactions of attachments other than b's own; here that means db_'s.
    auto othersTransactions = [&] {
        b.StartTransaction();
        qb.SQL.SetText(
            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        qb.Open();
        const int n = qb.Fields(0).AsInteger();
        qb.Close();
        b.Commit();
        return n;
    };
    a.StartTransaction();
    qa.SQL.SetText("SELECT N FROM T WHERE ID = 1");
    qa.Open();
    qa.Close();
    a.Commit();
    // After a.Commit, one transaction is still open on the server: the kept read. EndRestingReads
    // brings the count to 0, while a never reports being in a transaction.
    EXPECT_EQ(othersTransactions(), 1);
    db_.EndRestingReads();
    EXPECT_EQ(othersTransactions(), 0);
    EXPECT_FALSE(a.InTransaction());
    a.StartTransaction();
    // Reopening qa in a new transaction reads row 1 afresh.
    qa.Open();
    EXPECT_EQ(qa.FieldByName("N").AsInteger(), 0);
    qa.Close();
    a.Commit();
    db_.EndRestingReads();
    // A second call with nothing left to end must neither throw nor start a transaction.
    db_.EndRestingReads();  // nothing left to end
    EXPECT_EQ(othersTransactions(), 0);
}

TEST_F(TwoAttachments, DroppingATableInUseIsALockConflict) {
    Transaction a(db_);
    a.Params.Add("read_committed");
    a.Params.Add("rec_version");
    a.Params.Add("nowait");
    a.StartTransaction();
    Query qa(db_, a);
    qa.SQL.SetText("SELECT ID FROM T");
    qa.Open();
    // a's open select holds T, so the DROP from the other attachment fails with a lock conflict.
    const std::int64_t code = GdsCodeOf([&] { other_.ExecuteImmediate("DROP TABLE T"); });
    EXPECT_EQ(code, kLockConflict);
}

TEST_F(ScratchDb, AttachedDatabasesListsTheOpenFile) {
    // With db_ open, the list from a default ServiceTarget must include path_.
    const auto paths = AttachedDatabases(ServiceTarget{});
    EXPECT_NE(std::find(paths.begin(), paths.end(), path_), paths.end()) << ::testing::PrintToString(paths);
}

// A cache of the server's size costs each data's attach more than its scans gain.
TEST_F(ScratchDb, EmbeddedAttachmentKeepsASmallPageCache) {
    // The count is taken on an attachment made by Open.
    db_.Close();
    db_.Open();
    Transaction tr(db_);
    tr.StartTransaction();
    Query q(db_, tr);
    q.SQL.SetText("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInt64(), 256);
    q.Close();
    tr.Commit();
}

TEST_F(ScratchDb, DropDatabaseRemovesTheFile) {
    // Dropping leaves the Database disconnected and removes the file.
    db_.DropDatabase();
    EXPECT_FALSE(db_.Connected());
    EXPECT_FALSE(std::filesystem::exists(path_));
}

class Validation : public ScratchDb {
protected:
    void SetUp() override {
        ScratchDb::SetUp();
        db_.ExecuteImmediate("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100))");
        Transaction tr(db_);
        tr.StartTransaction();
        Query q(db_, tr);
        q.SQL.SetText("INSERT INTO BIG VALUES (:ID, :NAME)");
        // 3000 rows, each named with its index. The corruption test later finds row 1500's text in
        // the file.
        for (int i = 0; i < 3000; ++i) {
            q.ParamByName("ID").SetInteger(i);
            q.ParamByName("NAME").SetString("固定資産台帳の行 " + std::to_string(i));
            q.ExecSQL();
        }
        tr.Commit();
        db_.Close();  // validation needs the file to itself
    }
};

TEST_F(Validation, HealthyDatabaseIsIntact) {
    // A healthy file gives intact, no error and no report lines.
    const ValidationResult r = ValidateDatabase(ServiceTarget{}, path_);
    EXPECT_TRUE(r.intact);
    EXPECT_FALSE(r.error.has_value()) << r.error->Message();
    EXPECT_TRUE(r.lines.empty()) << ::testing::PrintToString(r.lines);
}

TEST_F(Validation, CorruptedCopyIsReported) {
    const std::string copy = (dir_ / "copy.fdb").string();
    std::filesystem::copy_file(path_, copy);
    {
        // 256 bytes over the stored rows of BIG, found by their text, in the middle of a data page.
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The text is searched for as CP932 bytes, the form it takes in the file.
        const std::size_t at = data.find(Utf8ToCp932("固定資産台帳の行 1500"));
        ASSERT_NE(at, std::string::npos);
        f.seekp(static_cast<std::streamoff>(at));
        for (int i = 0; i < 256; ++i) f.put(static_cast<char>(0xA5 ^ i));
    }
    const ValidationResult r = ValidateDatabase(ServiceTarget{}, copy);
    EXPECT_FALSE(r.intact);
    ASSERT_TRUE(r.error.has_value());
    // Only the failure and the presence of an error are asserted; the code, message and lines are
    // printed for reading.
    std::cout << "validation of the corrupted copy: code " << r.error->GdsCode() << "\n"
              << r.error->Message() << "\n";
    for (const auto& line : r.lines) std::cout << "line: " << line << "\n";
    // The original is untouched.
    EXPECT_TRUE(ValidateDatabase(ServiceTarget{}, path_).intact);
}

TEST_F(Validation, ValidationOfAnOpenDatabaseFailsWithoutHarm) {
    db_.Open();
    // The engine refuses the exclusive attachment; the caller tells this from damage by the code.
    const ValidationResult r = ValidateDatabase(ServiceTarget{}, path_);
    EXPECT_FALSE(r.intact);
    ASSERT_TRUE(r.error.has_value());
    // The code is what tells this refusal apart from damage.
    EXPECT_EQ(r.error->GdsCode(), 335544325);
    Transaction tr(db_);
    tr.StartTransaction();
    Query q(db_, tr);
    q.SQL.SetText("SELECT COUNT(*) AS N FROM BIG");
    q.Open();
    // After the refused validation, db_ still reads all 3000 rows.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 3000);
}

}  // namespace
}  // namespace rendo::db
