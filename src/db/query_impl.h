#pragma once
// The query's inside, shared with the connection and transaction so that they can close
// cursors and free statements before their own handles go. Private to src/db.

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/fb_common.h"

namespace rendo::db {

Firebird::ITransaction* TransactionHandle(Transaction& tr);
Firebird::IAttachment* AttachmentHandle(Database& db);

struct Query::Impl {
    Impl(Database& d, Transaction& t) : db(d), tr(t) {}

    Database& db;
    Transaction& tr;

    // What the names were parsed from; a different SQL text starts over.
    std::string sourceText;
    bool parsed = false;
    std::string positional;              // CP932, "?" per parameter occurrence
    std::vector<Param> params;           // one per distinct name
    std::vector<std::size_t> positions;  // params index per "?"

    fb::OwnedStatement stmt;
    fb::OwnedMetadata inMeta;
    fb::OwnedMetadata outMeta;
    fb::OwnedCursor rs;
    unsigned statementType = 0;
    bool callsProcedure = false;  // the SQL selects from a procedure

    struct Column {
        unsigned type = 0;
        unsigned length = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        int scale = 0;
        int subType = 0;
        unsigned charSet = 0;
    };
    std::vector<Column> columns;
    std::vector<unsigned char> row;
    std::vector<Field> fields;
    std::vector<std::string> fieldKeys;  // upper-cased names, for lookups by name
    bool eof = true;
    std::int64_t rowsAffected = 0;
    bool affectedAsked = true;  // rowsAffected holds the last run's count

    void Sync(const std::string& text);
    void Prepare();
    bool heldRow = false;  // a singleton's row, fetched without a cursor

    void Run(bool writesNothing = false, bool singleton = false);
    bool RunAtOnce();
    void Fetch();
    bool FetchRow(fb::Status& st, Firebird::IResultSet* cursor);
    void CloseCursor() noexcept;
    void FreeStatement() noexcept;
};

void RegisterQuery(Database& db, Query::Impl* q);
void UnregisterQuery(Database& db, Query::Impl* q);

// Statements stay prepared on their attachment when their query lets them go: a query that
// prepares the same text again takes one up instead of a round trip to the server. Detaching
// frees them, as does a statement that may change the tables (ExecuteImmediate).
Firebird::IStatement* TakePreparedStatement(Database& db, const std::string& text);
bool HasPreparedStatement(Database& db, const std::string& text);
void KeepPreparedStatement(Database& db, const std::string& text, Firebird::IStatement* stmt);

}  // namespace rendo::db
