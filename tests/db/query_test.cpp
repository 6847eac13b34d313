/*
 * Exercises Query, Transaction and Database against a scratch database that ScratchDb creates for
 * each test. QueryTest's SetUp builds table T with one column of each kind under test and starts
 * tr_, the transaction q_ runs in; TearDown closes q_, rolls tr_ back and only then lets the base
 * close the connection. The tests cover exact currency round trips, CP932 text and its bytes,
 * blobs, dates, nulls, conversion to the described parameter type, procedures, transaction rules,
 * error codes and what the engine still holds after a failure. HeldBy reads those holdings from
 * the monitoring tables through its own transaction.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "db/database.h"
#include "db_test_util.h"

namespace rendo::db {
namespace {

using testing::GdsCodeOf;
using testing::ScratchDb;

// tr_ is declared before q_ so q_ can take it when constructed; both use db_, a base-class member
// that is constructed before them and destroyed after them.
class QueryTest : public ScratchDb {
protected:
    void SetUp() override {
        ScratchDb::SetUp();
        // ID is the primary key, so inserting an existing ID fails; the other columns give scaled
        // numerics of two precisions, varying and fixed text, a 64-bit integer, a double, a date,
        // a timestamp and both blob subtypes.
        db_.ExecuteImmediate(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CODE CHAR(4), "
            "AMOUNT NUMERIC(18,4), PRICE NUMERIC(9,2), BIG BIGINT, RATE DOUBLE PRECISION, "
            "D DATE, TS TIMESTAMP, BIN BLOB SUB_TYPE 0, MEMO BLOB SUB_TYPE 1)");
        // Read committed with record versions and nowait: a lock conflict raises an error at once
        // instead of waiting.
        tr_.Params.Add("read_committed");
        tr_.Params.Add("rec_version");
        tr_.Params.Add("nowait");
        tr_.StartTransaction();
    }
    void TearDown() override {
        // Order matters: the cursor closes before its transaction ends, and the transaction ends
        // before ScratchDb::TearDown closes the connection.
        q_.Close();
        tr_.Rollback();
        ScratchDb::TearDown();
    }

    // Inserts row id with one column set by `bind`, then reads that row back.
    template <class Bind>
    void InsertAndSelect(int id, const std::string& column, Bind bind) {
        q_.SQL.SetText("INSERT INTO T (ID, " + column + ") VALUES (:ID, :V)");
        q_.ParamByName("ID").SetInteger(id);
        bind(q_.ParamByName("V"));
        q_.ExecSQL();
        q_.SQL.SetText("SELECT * FROM T WHERE ID = :ID");
        // Lower-case "id" still finds the marker :ID; the same lookup rule lets later tests bind
        // "x" for :X.
        q_.ParamByName("id").SetInteger(id);
        q_.Open();
        // ASSERT_FALSE inside a helper only returns from the helper, so the caller still goes on
        // to read fields and a missing row shows as further failures there.
        ASSERT_FALSE(q_.Eof());
    }

    Transaction tr_{db_};
    Query q_{db_, tr_};
};

TEST_F(QueryTest, CurrencyRoundTripsExactly) {
    const struct {
        const char* value;
        const char* column;
        const char* back;
    } cases[] = {
        {"1234.5678", "AMOUNT", "1234.5678"},
        {"-0.0001", "AMOUNT", "-0.0001"},
        {"-99999999999999.9999", "AMOUNT", "-99999999999999.9999"},
        {"1234.56", "PRICE", "1234.5600"},
        {"1234.5678", "PRICE", "1234.5700"},  // fewer decimals: rounded half away from zero
        {"-0.005", "PRICE", "-0.0100"},
        {"12", "BIG", "12.0000"},
    };
    // IDs start at 1 and rise with each case, so row 1 holds AMOUNT 1234.5678, which the block at
    // the end reads again.
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        InsertAndSelect(++id, c.column, [&](Param& p) { p.SetCurrency(*Currency::Parse(c.value)); });
        EXPECT_EQ(q_.FieldByName(c.column).AsCurrency().ToString(), c.back);
    }
    // The largest raw Currency is expected to come back from AMOUNT with its raw value unchanged.
    InsertAndSelect(++id, "AMOUNT", [&](Param& p) { p.SetCurrency(Currency::FromRaw(INT64_MAX)); });
    EXPECT_EQ(q_.FieldByName("AMOUNT").AsCurrency().Raw(), INT64_MAX);

    q_.SQL.SetText("SELECT AMOUNT FROM T WHERE ID = 1");
    q_.Open();
    // AsString prints the column's own scale, four decimals for AMOUNT.
    EXPECT_EQ(q_.FieldByName("amount").AsString(), "1234.5678");
    // AsInt64 rounds rather than cuts: 1234.5678 becomes 1235.
    EXPECT_EQ(q_.FieldByName("AMOUNT").AsInt64(), 1235);
}

TEST_F(QueryTest, CurrencyTooLargeForTheColumnIsRefused) {
    q_.SQL.SetText("INSERT INTO T (ID, PRICE) VALUES (1, :V)");
    q_.ParamByName("V").SetCurrency(Currency::FromYen(100'000'000));  // NUMERIC(9,2) holds 21474836.47
    // Binding the value did not throw; only the execution is refused.
    EXPECT_THROW(q_.ExecSQL(), DbError);
}

TEST_F(QueryTest, Cp932TextRoundTripsByteExact) {
    const std::string text = "～①髙\\ｱ株";
    const std::string bytes = "\x81\x60\x87\x40\xFB\xFC\x5C\xB1\x8A\x94";
    // The text is converted to CP932 on the way in and back on the way out, while AsBlob returns
    // the stored bytes without conversion.
    InsertAndSelect(1, "NAME", [&](Param& p) { p.SetString(text); });
    EXPECT_EQ(q_.FieldByName("NAME").AsString(), text);
    EXPECT_EQ(q_.FieldByName("NAME").AsBlob(), bytes);  // the bytes as stored

    // The engine sees the same bytes: a comparison in SQL finds the row.
    q_.SQL.SetText("SELECT COUNT(*) AS N FROM T WHERE NAME = :S");
    q_.ParamByName("S").SetString(text);
    q_.Open();
    EXPECT_EQ(q_.FieldByName("N").AsInteger(), 1);

    // ID 2, since row 1 already exists.
    InsertAndSelect(2, "CODE", [&](Param& p) { p.SetString("ｱ"); });
    // CHAR keeps the padding the engine sends: up to the column's byte length (4 characters x 2).
    EXPECT_EQ(q_.FieldByName("CODE").AsString(), "ｱ       ");
}

TEST_F(QueryTest, TextOutsideCp932OrTooLongFails) {
    q_.SQL.SetText("INSERT INTO T (ID, NAME) VALUES (1, :V)");
    q_.ParamByName("V").SetString("a\xF0\x9F\x98\x80");  // an emoji has no CP932 form
    try {
        q_.ExecSQL();
        FAIL() << "no error";
    } catch (const DbError& e) {
        // GdsCode 0, unlike the engine's nonzero code below, shows the conversion error is raised
        // on this side; the message names the parameter in double quotes.
        EXPECT_EQ(e.GdsCode(), 0);
        EXPECT_NE(e.Message().find("\"V\""), std::string::npos) << e.Message();
    }
    q_.ParamByName("V").SetString(std::string(41, 'x'));  // the engine checks the length, not this layer
    try {
        q_.ExecSQL();
        FAIL() << "no error";
    } catch (const DbError& e) {
        // 41 single-byte characters exceed NAME's 20, so this time the engine refuses the value
        // and its message mentions truncation.
        EXPECT_EQ(e.GdsCode(), 335544569);
        EXPECT_NE(e.Message().find("truncation"), std::string::npos) << e.Message();
    }
}

TEST_F(QueryTest, StoredBytesThatAreNotCp932FailToReadAsText) {
    // A lone lead byte at the end.
    q_.SQL.SetText("SELECT CAST(X'4181' AS VARCHAR(2) CHARACTER SET OCTETS) AS B FROM RDB$DATABASE");
    // Cast to OCTETS, the bytes arrive unchecked: AsBlob returns them as they are, while AsString
    // must decode them as CP932 and fails.
    q_.Open();
    EXPECT_EQ(q_.FieldByName("B").AsBlob(), "A\x81");
    try {
        (void)q_.FieldByName("B").AsString();
        FAIL() << "no error";
    } catch (const DbError& e) {
        // Code 0 again: the decoding error is raised on this side, and its message names the
        // field.
        EXPECT_EQ(e.GdsCode(), 0);
        EXPECT_NE(e.Message().find("\"B\""), std::string::npos) << e.Message();
    }
}

TEST_F(QueryTest, RepeatedNameIsBoundAtEveryPlace) {
    // The text is built from two Add calls; markers are found across the joined lines.
    q_.SQL.Clear();
    q_.SQL.Add("INSERT INTO T (ID, BIG, NAME)");
    q_.SQL.Add("VALUES (:X, :X * 10, :N)");
    // Lower-case "x" finds X, and the one value fills both markers, so BIG gets 7 * 10 = 70.
    q_.ParamByName("x").SetInteger(7);
    q_.ParamByName("N").SetString("七");
    q_.ExecSQL();
    EXPECT_EQ(q_.RowsAffected(), 1);

    // Only the row with ID 7 exists; it matches through BIG = 70, not through ID = 70, so exactly
    // one row comes back.
    q_.SQL.SetText("SELECT ID, BIG FROM T WHERE ID = :X OR BIG = :X");
    q_.ParamByName("X").SetInteger(70);
    q_.Open();
    ASSERT_FALSE(q_.Eof());
    EXPECT_EQ(q_.FieldByName("ID").AsInteger(), 7);
    EXPECT_EQ(q_.FieldByName("BIG").AsInt64(), 70);
    q_.Next();
    EXPECT_TRUE(q_.Eof());
    // An unknown name: HasParam answers false while ParamByName throws.
    EXPECT_FALSE(q_.HasParam("Y"));
    EXPECT_THROW(q_.ParamByName("Y"), DbError);
}

TEST_F(QueryTest, StatementsKeptPreparedDoNotOutliveAChangedTable) {
    q_.SQL.SetText("SELECT * FROM T");
    q_.Open();
    // Eleven columns before the ALTER: ID, NAME, CODE, AMOUNT, PRICE, BIG, RATE, D, TS, BIN and
    // MEMO.
    const std::size_t before = q_.FieldCount();
    q_.SQL.SetText("SELECT ID FROM T");  // the first text stays prepared on the attachment
    q_.Open();
    // tr_ is committed before the ALTER and started again after it, so the reopened query runs in
    // a transaction that begins after the change.
    tr_.Commit();
    db_.ExecuteImmediate("ALTER TABLE T ADD EXTRA INTEGER");
    tr_.StartTransaction();
    q_.SQL.SetText("SELECT * FROM T");
    q_.Open();
    // Twelve columns: a statement kept prepared from before the ALTER would still describe eleven.
    EXPECT_EQ(q_.FieldCount(), before + 1);
}

TEST_F(QueryTest, NullsInAndOut) {
    q_.SQL.SetText("INSERT INTO T (ID, NAME, AMOUNT, D, MEMO) VALUES (1, :N, :A, :D, :M)");
    for (const char* p : {"N", "A", "D", "M"}) q_.ParamByName(p).SetNull();
    q_.ExecSQL();
    // "(:K IS NULL AND ID = 1)" lets one text find row 1 either by a null K or by ID; with K null,
    // the ID = :K branch matches nothing.
    q_.SQL.SetText("SELECT * FROM T WHERE (:K IS NULL AND ID = 1) OR ID = :K");
    q_.ParamByName("K").SetNull();
    q_.Open();
    ASSERT_FALSE(q_.Eof());
    // RATE is never inserted, so it is null like the four columns bound to null.
    for (const char* f : {"NAME", "AMOUNT", "D", "MEMO", "RATE"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(q_.FieldByName(f).IsNull());
        // A null field reads as an empty string instead of throwing.
        EXPECT_EQ(q_.FieldByName(f).AsString(), "");
    }
    // A null AMOUNT read as Currency gives zero.
    EXPECT_TRUE(q_.FieldByName("AMOUNT").AsCurrency().IsZero());
    EXPECT_FALSE(q_.FieldByName("ID").IsNull());

    q_.ParamByName("K").SetInteger(1);  // the same name typed differently at its two places
    q_.Open();
    EXPECT_FALSE(q_.Eof());
}

TEST_F(QueryTest, BlobsLargerThanOneSegment) {
    std::string binary(200'000, '\0');
    // i * 31 % 251 gives bytes, zero among them, that repeat only every 251 positions, so a
    // dropped or shifted segment changes the result.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 31 % 251);
    std::string text;
    for (int i = 0; i < 30'000; ++i) text += "①髙～";  // 180,000 bytes in CP932
    q_.SQL.SetText("INSERT INTO T (ID, BIN, MEMO) VALUES (1, :B, :M)");
    q_.ParamByName("B").SetBlob(binary);
    q_.ParamByName("M").SetBlobText(text);
    q_.ExecSQL();
    q_.SQL.SetText("UPDATE T SET ID = 2 WHERE MEMO = :M2");  // a string bound to a blob
    q_.ParamByName("M2").SetString(text);
    q_.ExecSQL();
    // One row updated: the engine compared the 180,000-byte string parameter with the stored MEMO
    // and found them equal.
    EXPECT_EQ(q_.RowsAffected(), 1);

    q_.SQL.SetText("SELECT BIN, MEMO FROM T WHERE ID = 2");
    q_.Open();
    ASSERT_FALSE(q_.Eof());
    // Compared with == inside EXPECT_TRUE, so a failure does not print the whole values.
    EXPECT_TRUE(q_.FieldByName("BIN").AsBlob() == binary);
    EXPECT_TRUE(q_.FieldByName("MEMO").AsBlobText() == text);
    EXPECT_TRUE(q_.FieldByName("MEMO").AsString() == text);
}

TEST_F(QueryTest, DatesAndTimestamps) {
    using namespace std::chrono;
    // A leap day; the 123,400 microseconds come back as .1234 in the text read at the end.
    const Timestamp ts{MakeDate(2024, 2, 29), hours(23) + minutes(59) + seconds(58) + microseconds(123'400)};
    q_.SQL.SetText("INSERT INTO T (ID, D, TS) VALUES (:ID, :D, :TS)");
    // The dates lie on both sides of 1858-11-17 and reach the ends of the range, so an error in
    // the day count shows in at least one row.
    const Date dates[] = {MakeDate(2024, 2, 29), MakeDate(1858, 11, 17), MakeDate(1600, 1, 1), MakeDate(9999, 12, 31)};
    int id = 0;
    for (const Date& d : dates) {
        q_.ParamByName("ID").SetInteger(++id);
        q_.ParamByName("D").SetDate(d);
        // Every row takes the same time of day with its own date.
        q_.ParamByName("TS").SetDateTime(Timestamp{d, ts.time});
        q_.ExecSQL();
    }
    q_.SQL.SetText("SELECT ID, D, TS, CAST(TS AS VARCHAR(30)) AS TEXT FROM T ORDER BY ID");
    q_.Open();
    for (const Date& d : dates) {
        ASSERT_FALSE(q_.Eof());
        EXPECT_EQ(q_.FieldByName("D").AsDate(), d);
        EXPECT_EQ(q_.FieldByName("TS").AsDateTime(), (Timestamp{d, ts.time}));
        // A DATE read as a timestamp has midnight as its time of day.
        EXPECT_EQ(q_.FieldByName("D").AsDateTime(), (Timestamp{d, {}}));
        q_.Next();
    }
    EXPECT_TRUE(q_.Eof());
    q_.SQL.SetText("SELECT CAST(TS AS VARCHAR(30)) AS TEXT FROM T WHERE ID = 1");
    q_.Open();
    EXPECT_EQ(q_.FieldByName("TEXT").AsString(), "2024-02-29 23:59:58.1234");  // the engine agrees on the epoch
    // 24 characters: the engine prints four fractional digits and no more.
    EXPECT_EQ(q_.FieldByName("TEXT").AsString().size(), 24u);
}

TEST_F(QueryTest, ValuesConvertToTheDescribedParameterType) {
    q_.SQL.SetText("INSERT INTO T (ID, NAME, AMOUNT, RATE, D) VALUES (:ID, :NAME, :AMOUNT, :RATE, :D)");
    // Each value is set with a type other than its column's; it is converted to the type the
    // prepared statement describes for that marker: the string "5" to INTEGER, -42 to text, the
    // currency 0.125 to DOUBLE and the string "2024-03-31" to DATE.
    q_.ParamByName("ID").SetString("5");
    q_.ParamByName("NAME").SetInteger(-42);
    q_.ParamByName("AMOUNT").SetString("12.3456");
    q_.ParamByName("RATE").SetCurrency(*Currency::Parse("0.125"));
    q_.ParamByName("D").SetString("2024-03-31");
    q_.ExecSQL();
    q_.SQL.SetText("SELECT * FROM T");
    q_.Open();
    EXPECT_EQ(q_.FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(q_.FieldByName("NAME").AsString(), "-42");
    EXPECT_EQ(q_.FieldByName("NAME").AsInteger(), -42);
    EXPECT_EQ(q_.FieldByName("AMOUNT").AsCurrency().ToString(), "12.3456");
    EXPECT_DOUBLE_EQ(q_.FieldByName("RATE").AsDouble(), 0.125);
    EXPECT_EQ(q_.FieldByName("D").AsDate(), MakeDate(2024, 3, 31));
    // A date has no integer reading, so AsInteger throws.
    EXPECT_THROW((void)q_.FieldByName("D").AsInteger(), DbError);
    // FieldByName throws on an unknown name, while FindField returns null, here with the name in
    // lower case.
    EXPECT_THROW((void)q_.FieldByName("NOPE"), DbError);
    EXPECT_EQ(q_.FindField("nope"), nullptr);
}

TEST_F(QueryTest, SelectableProcedureAndExecuteBlockKeepTheirVariables) {
    // Passed to ExecuteImmediate, the body's :A, :B and :S stay the procedure's own variable
    // references and are not turned into parameters.
    db_.ExecuteImmediate(
        "CREATE PROCEDURE ADDUP (A INTEGER, B INTEGER) RETURNS (WBOOL INTEGER, TOTAL INTEGER) AS\n"
        "DECLARE VARIABLE S INTEGER;\n"
        "BEGIN\n"
        "  S = :A + :B;\n"
        "  TOTAL = :S; WBOOL = 1; SUSPEND;\n"
        "  TOTAL = :S * 2; WBOOL = 0; SUSPEND;\n"
        "END");
    q_.SQL.SetText("SELECT WBOOL, TOTAL FROM ADDUP(:A,:B)");
    q_.ParamByName("A").SetInteger(2);
    q_.ParamByName("B").SetInteger(3);
    q_.ExecSQL();  // a statement component runs a select like a query
    ASSERT_FALSE(q_.Eof());
    EXPECT_EQ(q_.FieldByName("WBOOL").AsInteger(), 1);
    // The first SUSPEND gives 2 + 3 = 5 with WBOOL 1; the second gives TOTAL 10 with WBOOL 0, and
    // then the rows end.
    EXPECT_EQ(q_.FieldByName("TOTAL").AsInteger(), 5);
    q_.Next();
    EXPECT_EQ(q_.FieldByName("TOTAL").AsInteger(), 10);
    q_.Next();
    EXPECT_TRUE(q_.Eof());

    q_.SQL.SetText("EXECUTE PROCEDURE ADDUP :A, :B");
    q_.ParamByName("A").SetInteger(4);
    q_.ParamByName("B").SetInteger(4);
    q_.ExecSQL();
    // EXECUTE PROCEDURE returns one set of outputs: TOTAL is 4 + 4 = 8 from the first SUSPEND, not
    // 16 from the second.
    EXPECT_EQ(q_.FieldByName("TOTAL").AsInteger(), 8);
}

TEST_F(QueryTest, CommitClosesCursorsAndTransactionsFollowTheirRules) {
    q_.SQL.SetText("INSERT INTO T (ID) VALUES (1)");
    q_.ExecSQL();
    q_.SQL.SetText("SELECT ID FROM T");
    q_.Open();
    EXPECT_TRUE(q_.Active());
    // CommitRetaining leaves the transaction running; the plain Commit after it ends the
    // transaction and closes q_'s cursor.
    tr_.CommitRetaining();
    EXPECT_TRUE(tr_.InTransaction());
    tr_.Commit();
    EXPECT_FALSE(q_.Active());
    EXPECT_FALSE(tr_.InTransaction());
    EXPECT_THROW(q_.Open(), DbError);  // the transaction is not active
    tr_.StartTransaction();
    q_.Open();  // the prepared statement outlives the transaction
    EXPECT_EQ(q_.FieldByName("ID").AsInteger(), 1);
    tr_.Rollback();
    tr_.Rollback();  // no-op when not active

    Transaction bad(db_);
    // The option is refused when the transaction starts, not when it is added to Params.
    bad.Params.Add("read_uncommitted");
    EXPECT_THROW(bad.StartTransaction(), DbError);
}

TEST_F(QueryTest, SqlErrorsCarryCodesAndCloseReleasesEverything) {
    q_.SQL.SetText("selec id from t");
    try {
        // The syntax error surfaces when Open prepares the text.
        q_.Open();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.GdsCode(), 335544569);
        EXPECT_EQ(e.SqlCode(), -104);
        EXPECT_NE(e.Message().find("Token unknown"), std::string::npos) << e.Message();
    }
    q_.SQL.SetText("SELECT ID FROM T");
    q_.Open();
    db_.Close();  // with an open cursor and an active transaction
    EXPECT_FALSE(q_.Active());
    EXPECT_FALSE(tr_.InTransaction());
    // After reopening, the same Query and Transaction objects work again; Eof comes at once
    // because this test never inserts a row.
    db_.Open();
    tr_.StartTransaction();
    q_.Open();
    EXPECT_TRUE(q_.Eof());
}

// What the attachment holds besides the look itself, as its monitoring tables show it.
struct Held {
    // Transactions of the connection other than the one HeldBy uses to look.
    std::int64_t transactions = 0;
    std::int64_t statements = 0;  // prepared, idle or running, besides those kept for reuse
    std::int64_t running = 0;     // with an open cursor or mid-execution
};

// Runs its own transaction and query: CURRENT_TRANSACTION leaves that transaction and its
// statement out of the counts, and IS DISTINCT FROM still counts statements whose transaction ID
// is null. The statement count drops what KeptStatements reports, and the running count takes a
// nonzero MON$STATE as running.
Held HeldBy(Database& db) {
    Transaction look(db);
    look.StartTransaction();
    Query q(db, look);
    q.SQL.SetText(
        "SELECT (SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
        " AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION) AS TRS, "
        "(SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
        " AND MON$TRANSACTION_ID IS DISTINCT FROM CURRENT_TRANSACTION) AS STS, "
        "(SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
        " AND MON$TRANSACTION_ID IS DISTINCT FROM CURRENT_TRANSACTION AND MON$STATE <> 0) AS RUNNING "
        "FROM RDB$DATABASE");
    q.Open();
    Held h{q.FieldByName("TRS").AsInt64(), q.FieldByName("STS").AsInt64(), q.FieldByName("RUNNING").AsInt64()};
    // Statements kept prepared for their text's next query are no leak.
    h.statements -= static_cast<std::int64_t>(db.KeptStatements());
    // Closing and committing before returning matters: a look left open would be counted as held
    // by the next call.
    q.Close();
    look.Commit();
    return h;
}

// A call that fails half-way lets go of what it took from the engine: the cursor is closed, a
// statement that could not be described is freed, a failed statement's own transaction is rolled
// back; the query, its transaction and the connection stay usable.
TEST_F(QueryTest, AFailureHalfWayLeavesNothingHeld) {
    constexpr std::int64_t kArithmetic = 335544321;  // division by zero
    db_.ExecuteImmediate("INSERT INTO T (ID) VALUES (1)");
    db_.ExecuteImmediate("INSERT INTO T (ID) VALUES (2)");
    // Committing makes the two rows permanent, so every case's count query finds 2 and the INSERT
    // of ID 1 fails on the key.
    tr_.Commit();
    tr_.StartTransaction();
    // With IDs 1 and 2 in order, 1 / (ID - 1) divides by zero on the first row; 1 / (ID - 2) gives
    // -1 for ID 1 and fails on ID 2. A bare ? gives the statement a parameter the text names none
    // of, so this side refuses it with code 0.
    const struct {
        const char* name;
        const char* sql;
        bool failsAtNext;  // the first row comes, a later one fails
        std::int64_t gds;
        std::int64_t statementsLeft;  // the statement stays prepared unless it could not be described
    } kCases[] = {
        {"the first row fails", "SELECT 1 / (ID - 1) FROM T ORDER BY ID", false, kArithmetic, 1},
        {"a later row fails", "SELECT 1 / (ID - 2) FROM T ORDER BY ID", true, kArithmetic, 1},
        {"the execution fails", "INSERT INTO T (ID) VALUES (1)", false, kUniqueViolation, 1},
        {"the statement's parameters are not the text's", "SELECT ID FROM T WHERE ID = ?", false, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            // A new Query for each case, in its own scope, so its destructor has run before the
            // check at the end of the loop, which expects no statement left.
            Query q(db_, tr_);
            q.SQL.SetText(c.sql);
            if (c.failsAtNext) {
                q.Open();
                ASSERT_FALSE(q.Eof());
                EXPECT_EQ(GdsCodeOf([&] { q.Next(); }), c.gds);
            } else {
                // ExecSQL also runs a select, so a failure on the first row comes from this call.
                EXPECT_EQ(GdsCodeOf([&] { q.ExecSQL(); }), c.gds);
            }
            EXPECT_FALSE(q.Active());
            EXPECT_TRUE(q.Eof());
            const Held held = HeldBy(db_);
            EXPECT_EQ(held.transactions, 1);  // tr_
            EXPECT_EQ(held.statements, c.statementsLeft);
            EXPECT_EQ(held.running, 0);

            // The same q works again after its failure, and tr_ still sees both committed rows.
            q.SQL.SetText("SELECT COUNT(*) AS N FROM T");
            q.Open();
            EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
        }
        EXPECT_EQ(HeldBy(db_).statements, 0);
    }

    // Only tr_ is held after this failure, so the transaction the failed ExecuteImmediate ran in
    // was rolled back.
    EXPECT_EQ(GdsCodeOf([&] { db_.ExecuteImmediate("INSERT INTO T (ID) VALUES (2)"); }), kUniqueViolation);
    EXPECT_EQ(HeldBy(db_).transactions, 1);
    tr_.Commit();
    // Committing tr_ leaves the connection holding no transaction besides the look.
    EXPECT_EQ(HeldBy(db_).transactions, 0);
}

}  // namespace
}  // namespace rendo::db
