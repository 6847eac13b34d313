#pragma once
// The Firebird layer: the small set of components the data module is made of
// (connection, transaction, query, statement, services), over libfbclient's OO API.
// Text is UTF-8 on this side and CP932 on the wire (lc_ctype SJIS_0208).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "platform/date_time.h"

namespace rendo::db {

// Every database failure. gdsCode is the first GDS code of the status vector (335544344 ...);
// 0 for a failure found on this side (unknown parameter or field, inactive transaction, text
// that is not CP932, a value out of the column's range).
class DbError : public std::runtime_error {
public:
    DbError(std::int64_t gdsCode, int sqlCode, std::string message);
    std::int64_t GdsCode() const { return gdsCode_; }
    int SqlCode() const { return sqlCode_; }
    const std::string& Message() const { return message_; }  // Firebird's text, lines joined by "\n"

private:
    std::int64_t gdsCode_;
    int sqlCode_;
    std::string message_;
};

constexpr std::int64_t kIoError = 335544344;          // file cannot be opened
constexpr std::int64_t kUpdateConflict = 335544336;   // two transactions on one row
constexpr std::int64_t kLockConflict = 335544345;     // no-wait lock conflict
constexpr std::int64_t kNetworkError = 335544721;     // connection lost / unreachable
constexpr std::int64_t kConsistencyCheck = 335544333; // internal consistency check
constexpr std::int64_t kUniqueViolation = 335544665;  // primary or unique key taken

// An insert that another attachment beat to the same key: it has written (or is writing) the
// row, so a "write the default when missing" step has nothing left to do.
inline bool LostInsertRace(const DbError& e) {
    return e.GdsCode() == kUniqueViolation || e.GdsCode() == kLockConflict || e.GdsCode() == kUpdateConflict;
}
// Another attachment was changing the same rows at the same moment: trying again later may work.
inline bool IsConcurrentUpdate(const DbError& e) {
    return e.GdsCode() == kUpdateConflict || e.GdsCode() == kLockConflict;
}
constexpr std::int64_t kNetworkRead = 335544726;      // error reading data from the connection
constexpr std::int64_t kNetworkWrite = 335544727;     // error writing data to the connection
constexpr std::int64_t kConnectionShutdown = 335544856; // connection shut down

// The client library catches SIGINT and SIGTERM itself and shuts every connection down before the
// program can act. After this call it refuses such a shutdown, so the program's own handler decides
// how to stop (and can still release its data). Safe to call more than once.
void KeepConnectionsOnSignals();
// True once this process's client library began shutting down by itself (at exit, or a signal
// shutdown it was not asked to refuse): a "connection shutdown" error is then our own doing.
bool ClientShuttingDown();

// A list of lines, as the components keep their SQL text and parameter lists.
class Lines {
public:
    void Clear() { lines_.clear(); }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void SetText(std::string_view text);  // split at line breaks
    std::string Text() const;             // joined with "\n"
    const std::vector<std::string>& Items() const { return lines_; }
    bool Empty() const { return lines_.empty(); }

private:
    std::vector<std::string> lines_;
};

class Transaction;

// A database connection (IBDatabase). Params holds "user_name=...", "password=...",
// "lc_ctype=SJIS_0208" ("sql_role_name=..." too; any other name is refused). A DatabaseName
// without "host:" ("host/port:", "inet://") is opened by the embedded engine only.
// Close() frees the statements of its queries and rolls back its transactions first.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::string DatabaseName;
    Lines Params;
    int SQLDialect = 3;
    // A DatabaseName without a host goes to the database server on this computer (its loopback)
    // instead of the embedded engine: a client must never open a file the server may hold.
    bool LocalServer = false;
    Transaction* DefaultTransaction = nullptr;

    void Open();
    void Close();  // no-op when not connected; never throws
    bool Connected() const;
    // Counts this object's attachments: what was read through one of them is known to belong to
    // it while the count stays the same.
    std::uint64_t Attachments() const;
    // Statements left prepared on the attachment for a query that prepares the same text again.
    std::size_t KeptStatements() const;
    // Ends, on the server too, the transactions of this attachment left open for further reads
    // (Transaction::KeepReadsOpen). Never throws.
    void EndRestingReads();

    // Creates the database file of DatabaseName with the given default character set and
    // leaves it connected.
    void CreateDatabase(const std::string& defaultCharset = "SJIS_0208", int pageSize = 8192);
    void DropDatabase();
    // Runs one statement outside any query object (DDL, a procedure body), in its own
    // concurrency/nowait transaction; ":var" is passed as written.
    void ExecuteImmediate(const std::string& sql);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A transaction (IBTransaction) with the parameter words "read_committed", "rec_version",
// "no_rec_version", "nowait", "wait", "concurrency", "consistency", "read", "write".
// Starts inactive. Commit and Rollback close the cursors of the queries using it.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();  // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Lines Params;
    Database& DefaultDatabase() const { return db_; }
    // Reads that follow one another share one transaction on the server: a Commit of a
    // read-committed transaction in which nothing was written (no statement but selects; one
    // that calls a procedure with arguments counts as a write) leaves it running there, and the
    // next StartTransaction takes it up again without a round trip; it sees what a new one would.
    // One that rested longer than a few seconds is committed and started anew. Detaching ends it.
    bool KeepReadsOpen = false;

    bool InTransaction() const;
    void StartTransaction();
    void Commit();
    void Rollback();  // no-op when not active
    void CommitRetaining();
    // A statement that may write ran in it: its Commit goes to the server.
    void MarkWritten() { wrote_ = true; }

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    Database& db_;
    std::unique_ptr<Impl> impl_;
    bool wrote_ = false;
};

// One value of a row or one parameter.
class Field {
public:
    const std::string& Name() const { return name_; }
    bool IsNull() const { return null_; }

    std::string AsString() const;  // UTF-8; CHAR keeps its padding; NULL gives ""
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    Currency AsCurrency() const;   // exact for NUMERIC/DECIMAL with scale <= 4 and integers;
                                   // more decimals round half away from zero
    double AsDouble() const;
    Date AsDate() const;
    Timestamp AsDateTime() const;
    std::string AsBlob() const;    // raw bytes of a blob (text blobs: CP932 bytes)
    std::string AsBlobText() const;  // a text blob as UTF-8

    // Values are held already converted; the query fills them at each fetch.
    struct Value;
    explicit Field(std::string name);
    ~Field();
    Field(Field&&) noexcept;
    Field& operator=(Field&&) noexcept;
    Value& value() { return *value_; }
    const Value& value() const { return *value_; }

private:
    std::string name_;
    bool null_ = true;
    std::unique_ptr<Value> value_;
    friend struct FieldAccess;
};

// A named parameter. A name that occurs several times in the SQL is bound at every place.
// At execution the value is converted to the type the server described for each place
// (text to CP932, currency to the integer of the column's scale, rounded half away from zero
// when the column has fewer decimals); a value of another kind is sent as its own type and
// the server converts it.
class Param {
public:
    explicit Param(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    void SetNull();
    void SetString(std::string_view utf8);
    void SetInteger(std::int32_t v);
    void SetInt64(std::int64_t v);
    void SetCurrency(Currency v);
    void SetDouble(double v);
    void SetDate(const Date& v);
    void SetDateTime(const Timestamp& v);
    void SetBlob(std::string bytes);       // raw bytes
    void SetBlobText(std::string_view utf8);

    enum class Kind { Null, String, Integer, Int64, Currency, Double, Date, DateTime, Blob };
    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }     // String: UTF-8; Blob: bytes
    std::int64_t integer() const { return int_; }         // Integer, Int64, Currency (raw)
    double real() const { return real_; }
    const Timestamp& stamp() const { return stamp_; }     // Date uses stamp().date

private:
    std::string name_;
    Kind kind_ = Kind::Null;
    std::string text_;
    std::int64_t int_ = 0;
    double real_ = 0;
    Timestamp stamp_{};
};

// A query or statement (IBQuery / IBSQL): SQL text with ":NAME" parameters, rows fetched forward.
class Query {
public:
    Query(Database& db, Transaction& tr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Lines SQL;
    // The next execution changes no table although it calls a procedure (the server's file
    // procedures): its transaction may stay open for further reads. Cleared by that execution.
    bool WritesNothing = false;
    // The next execution is a select that gives at most one row (a count, a sum, a lookup by
    // key). Over the network, on an attachment where its text is not prepared yet but this
    // process has prepared it before, it runs at once without a prepare: one round trip instead
    // of two. More than one row fails. Cleared by that execution.
    bool Singleton = false;

    // Prepares on first use after the SQL changed; the parameters are those of the SQL.
    Param& ParamByName(std::string_view name);
    bool HasParam(std::string_view name);

    void Open();     // a select: positions on the first row (Eof when none)
    void ExecSQL();  // any other statement; a select is opened as by Open, EXECUTE PROCEDURE
                     // with outputs gives one row
    bool Eof() const;
    void Next();
    void Close();    // no-op when closed
    bool Active() const;

    const Field& FieldByName(std::string_view name) const;  // throws DbError when absent
    const Field* FindField(std::string_view name) const;    // nullptr when absent
    std::size_t FieldCount() const;
    const Field& Fields(std::size_t i) const;
    std::int64_t RowsAffected() const;

    Database& GetDatabase() const { return db_; }
    Transaction& GetTransaction() const { return tr_; }

    struct Impl;

private:
    Database& db_;
    Transaction& tr_;
    std::unique_ptr<Impl> impl_;
};

// The statement component behaves like a query here; the name keeps the data module readable.
using Statement = Query;

// Where a service runs: locally (embedded) or on a host over TCP.
struct ServiceTarget {
    std::string host;  // empty: local
    std::string user;
    std::string password;
};

// intact is false whenever the service start failed: a damaged file gives 335740952
// ("Summary of validation errors"); a file in use gives 335544325 or 335544344.
struct ValidationResult {
    bool intact = true;                // false when the service reported errors
    std::vector<std::string> lines;    // the service's output, line by line
    std::optional<DbError> error;      // the verdict the service start raised, if any
};

// Read-only full validation, checksums ignored. Needs exclusive access to the file.
ValidationResult ValidateDatabase(const ServiceTarget& target, const std::string& databasePath);

// Backup of a database into a file, and restore of such a file over a database (replacing it).
// Both wait until the service has finished; a failure raises DbError.
void BackupDatabase(const ServiceTarget& target, const std::string& databasePath, const std::string& backupFile);
void RestoreDatabase(const ServiceTarget& target, const std::string& backupFile, const std::string& databasePath);

// Paths of the databases attached at the server (embedded: only this process's). Only a server
// administrator may ask.
std::vector<std::string> AttachedDatabases(const ServiceTarget& target);

// The attachments of `db`'s database other than `db` itself, the engine's own aside, asked of the
// database (its monitoring tables). Its owner, SYSDBA and a user holding RDB$ADMIN in it see every
// user's attachments; anyone else only those of its own user (everyUser false).
struct OtherAttachments {
    std::int64_t count = 0;
    bool everyUser = false;
};
OtherAttachments CountOtherAttachments(Database& db);

}  // namespace rendo::db
