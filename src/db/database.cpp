#include "db/database.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>

#include "db/fb_common.h"
#include "db/query_impl.h"
#include "platform/cp932.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace rendo::db {

using namespace Firebird;

namespace {

std::atomic<bool> g_clientShuttingDown{false};

// Asked for confirmation before the client library shuts down, and told when it does.
int OnClientShutdown(const int reason, const int mask, void*) {
    if ((mask & fb_shut_confirmation) != 0) return reason == fb_shutrsn_signal ? 1 : 0;
    g_clientShuttingDown = true;
    return 0;
}

}  // namespace

void KeepConnectionsOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        PrepareEmbeddedEngine();
        ISC_STATUS_ARRAY status{};
        if (fb_shutdown_callback(status, OnClientShutdown, fb_shut_confirmation | fb_shut_preproviders, nullptr) != 0)
            throw DbError(status[1], 0, "cannot register the client library's shutdown callback");
    });
}

bool ClientShuttingDown() { return g_clientShuttingDown; }

DbError::DbError(std::int64_t gdsCode, int sqlCode, std::string message)
    : std::runtime_error(message), gdsCode_(gdsCode), sqlCode_(sqlCode), message_(std::move(message)) {}

namespace fb {

DbError ToDbError(const FbException& e) {
    const ISC_STATUS* v = e.getStatus()->getErrors();
    const std::int64_t gds = v[0] == isc_arg_gds ? v[1] : 0;
    const int sqlCode = static_cast<int>(isc_sqlcode(v));
    std::string text;
    char line[1024];
    for (const ISC_STATUS* p = v; fb_interpret(line, sizeof line, &p) > 0;) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    // Messages may quote a name in the connection's character set.
    if (!IsValidUtf8(text)) text = Cp932ToUtf8(text, InvalidText::Replace);
    return DbError(gds, sqlCode, std::move(text));
}

void ClientError(std::string message) { throw DbError(0, 0, std::move(message)); }

bool IsRemoteName(const std::string& name) {
    if (name.rfind("inet://", 0) == 0 || name.rfind("xnet://", 0) == 0 || name.rfind("wnet://", 0) == 0) return true;
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // "/path/with:colon" is local: a host part never holds a slash before its colon
    // except "host/port:".
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos || slash > colon) return true;
    const std::string_view port(name.data() + slash + 1, colon - slash - 1);
    return slash > 0 && !port.empty() &&
           std::all_of(port.begin(), port.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace fb

// ---------------------------------------------------------------- Lines

void Lines::SetText(std::string_view text) {
    lines_.clear();
    if (text.empty()) return;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            if (start < text.size()) lines_.emplace_back(text.substr(start));
            break;
        }
        lines_.emplace_back(text.substr(start, end - start));
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

std::string Lines::Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

// ---------------------------------------------------------------- Database

struct Database::Impl {
    fb::OwnedAttachment att;
    std::uint64_t attachments = 0;
    // Prepared statements no query holds, by their text; the most recently kept last.
    std::vector<std::pair<std::string, IStatement*>> prepared;
    std::vector<Query::Impl*> queries;
    std::vector<Transaction*> transactions;
};

namespace {

// Fills a DPB from the "name=value" parameter lines.
void AddConnectionParams(fb::Status& st, fb::Xpb& dpb, const Lines& params) {
    for (const std::string& line : params.Items()) {
        if (TrimBlanks(line).empty()) continue;
        const std::size_t eq = line.find('=');
        const std::string name = UpperAscii(TrimBlanks(std::string_view(line).substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (name == "USER_NAME") {
            dpb->insertString(st.get(), isc_dpb_user_name, value.c_str());
        } else if (name == "PASSWORD") {
            dpb->insertString(st.get(), isc_dpb_password, value.c_str());
        } else if (name == "LC_CTYPE") {
            dpb->insertString(st.get(), isc_dpb_lc_ctype, std::string(TrimBlanks(value)).c_str());
        } else if (name == "SQL_ROLE_NAME") {
            dpb->insertString(st.get(), isc_dpb_sql_role_name, value.c_str());
        } else {
            // Never echo the value: it may be a secret.
            fb::ClientError("unknown connection parameter \"" + name + "\"");
        }
    }
}

// Attaches or creates through the dispatcher, which is released whether the call succeeds or throws.
template <class Call>
fb::OwnedAttachment ThroughDispatcher(Call&& call) {
    const fb::OwnedProvider prov(fb::Master()->getDispatcher());
    return fb::OwnedAttachment(call(prov.get()));
}

// What attaching and creating both pass: the parameter lines, the dialect and, for a local path,
// the embedded engine.
void AddAttachmentParams(fb::Status& st, fb::Xpb& dpb, const Database& db) {
    AddConnectionParams(st, dpb, db.Params);
    dpb->insertInt(st.get(), isc_dpb_sql_dialect, db.SQLDialect);
    // One provider only: otherwise a local path the engine cannot open is retried through a
    // server on localhost, and a client's path would be opened by its own engine.
    //
    // The embedded engine builds a page cache for each database it opens and drops it on the last
    // detach. Its default of 2,048 pages (16 MiB) costs more to set up and tear down than a data's
    // few scans gain from it; the file system's cache holds the pages anyway.
    std::string config = fb::kServerConnectionConfig;
    if (!fb::IsRemoteName(db.DatabaseName))
        config = db.LocalServer ? "Providers=Loopback\n" + config : "Providers=Engine12\nDefaultDbCachePages=256";
    dpb->insertString(st.get(), isc_dpb_config, config.c_str());
}

}  // namespace

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::~Database() { Close(); }

bool Database::Connected() const { return static_cast<bool>(impl_->att); }

std::uint64_t Database::Attachments() const { return impl_->attachments; }

std::size_t Database::KeptStatements() const { return impl_->prepared.size(); }

namespace {
void EndResting(Transaction::Impl& t);
}  // namespace

void Database::EndRestingReads() {
    for (Transaction* t : impl_->transactions) EndResting(t->impl());
}

void Database::Open() {
    if (Connected()) return;
    if (DatabaseName.empty()) fb::ClientError("database name is empty");
    fb::Guard([&] {
        fb::Status st;
        fb::Xpb dpb(st, IXpbBuilder::DPB);
        AddAttachmentParams(st, dpb, *this);
        impl_->att = ThroughDispatcher([&](IProvider* prov) {
            return prov->attachDatabase(st.get(), DatabaseName.c_str(), dpb.Length(), dpb.Buffer());
        });
    });
    ++impl_->attachments;
}

void Database::CreateDatabase(const std::string& defaultCharset, int pageSize) {
    if (Connected()) fb::ClientError("database is already connected");
    if (DatabaseName.empty()) fb::ClientError("database name is empty");
    fb::Guard([&] {
        fb::Status st;
        fb::Xpb dpb(st, IXpbBuilder::DPB);
        AddAttachmentParams(st, dpb, *this);
        dpb->insertInt(st.get(), isc_dpb_set_db_sql_dialect, SQLDialect);
        dpb->insertInt(st.get(), isc_dpb_page_size, pageSize);
        if (!defaultCharset.empty()) dpb->insertString(st.get(), isc_dpb_set_db_charset, defaultCharset.c_str());
        impl_->att = ThroughDispatcher([&](IProvider* prov) {
            return prov->createDatabase(st.get(), DatabaseName.c_str(), dpb.Length(), dpb.Buffer());
        });
    });
    ++impl_->attachments;
}

namespace {

void FreePrepared(Database::Impl& d) {
    for (auto& [text, stmt] : d.prepared) fb::OwnedStatement(stmt).Reset();
    d.prepared.clear();
}

// Everything that hangs on the attachment goes before it does.
void DetachDependents(Database::Impl& d) {
    for (Query::Impl* q : d.queries) q->FreeStatement();
    FreePrepared(d);
    for (Transaction* t : d.transactions) {
        EndResting(t->impl());
        try {
            t->Rollback();
        } catch (const DbError&) {
            // The transaction's handle is released either way.
        }
    }
}

}  // namespace

void Database::Close() {
    if (!Connected()) return;
    DetachDependents(*impl_);
    impl_->att.Reset();
}

void Database::DropDatabase() {
    if (!Connected()) Open();
    DetachDependents(*impl_);
    fb::Guard([&] {
        fb::Status st;
        impl_->att->dropDatabase(st.get());
        impl_->att.Ended();
    });
}

void Database::ExecuteImmediate(const std::string& sql) {
    if (!Connected()) fb::ClientError("database is not connected");
    FreePrepared(*impl_);  // a changed table would not fit them
    const std::string text = Utf8ToCp932(sql);
    fb::Guard([&] {
        fb::Status st;
        // nowait: a statement blocked by another attachment fails at once instead of hanging.
        fb::Xpb tpb(st, IXpbBuilder::TPB);
        for (unsigned char tag : {isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait}) tpb->insertTag(st.get(), tag);
        // A failed statement or commit rolls back on the way out.
        fb::OwnedTransaction tra(impl_->att->startTransaction(st.get(), tpb.Length(), tpb.Buffer()));
        impl_->att->execute(st.get(), tra.get(), 0, text.c_str(), static_cast<unsigned>(SQLDialect), nullptr, nullptr,
                            nullptr, nullptr);
        tra->commit(st.get());
        tra.Ended();
    });
}

// ---------------------------------------------------------------- Transaction

struct Transaction::Impl {
    fb::OwnedTransaction tra;
    // Committed by its user but left running on the server (KeepReadsOpen), since `rested`.
    bool resting = false;
    std::chrono::steady_clock::time_point rested;
};

namespace {

// How long a transaction left open for the next reads may wait for them.
constexpr auto kReadsKeptOpen = std::chrono::seconds(5);

bool IsReadCommitted(const Lines& params) {
    for (const std::string& word : params.Items())
        if (UpperAscii(TrimBlanks(word)) == "READ_COMMITTED") return true;
    return false;
}

// Ends a transaction left open for further reads, on the server too.
void EndResting(Transaction::Impl& t) {
    if (!t.resting) return;
    t.resting = false;
    // Released whether or not the engine takes the commit.
    fb::Owned<ITransaction> tra(t.tra.HandOver());
    try {
        fb::Status st;
        tra->commit(st.get());
        tra.Ended();
    } catch (const FbException&) {
    }
}

unsigned char TpbTag(const std::string& word) {
    static constexpr struct {
        const char* name;
        unsigned char tag;
    } kWords[] = {
        {"READ_COMMITTED", isc_tpb_read_committed}, {"REC_VERSION", isc_tpb_rec_version},
        {"NO_REC_VERSION", isc_tpb_no_rec_version}, {"NOWAIT", isc_tpb_nowait},
        {"WAIT", isc_tpb_wait},                     {"CONCURRENCY", isc_tpb_concurrency},
        {"CONSISTENCY", isc_tpb_consistency},       {"READ", isc_tpb_read},
        {"WRITE", isc_tpb_write},
    };
    const std::string up = UpperAscii(TrimBlanks(word));
    for (const auto& w : kWords)
        if (up == w.name) return w.tag;
    fb::ClientError("unknown transaction parameter \"" + std::string(TrimBlanks(word)) + "\"");
}

}  // namespace

Transaction::Transaction(Database& db) : db_(db), impl_(std::make_unique<Impl>()) {
    db_.impl().transactions.push_back(this);
}

Transaction::~Transaction() {
    EndResting(*impl_);
    try {
        Rollback();
    } catch (const DbError&) {
        // Nothing left to do with a failed rollback in a destructor; the handle is released.
    }
    auto& list = db_.impl().transactions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool Transaction::InTransaction() const { return static_cast<bool>(impl_->tra) && !impl_->resting; }

void Transaction::StartTransaction() {
    if (InTransaction()) fb::ClientError("transaction is already active");
    if (!db_.Connected()) fb::ClientError("database is not connected");
    if (impl_->resting) {
        if (std::chrono::steady_clock::now() - impl_->rested < kReadsKeptOpen) {
            impl_->resting = false;
            wrote_ = false;
            return;
        }
        EndResting(*impl_);
    }
    wrote_ = false;
    fb::Guard([&] {
        fb::Status st;
        fb::Xpb tpb(st, IXpbBuilder::TPB);
        for (const std::string& word : Params.Items()) {
            if (TrimBlanks(word).empty()) continue;
            tpb->insertTag(st.get(), TpbTag(word));
        }
        impl_->tra = fb::OwnedTransaction(db_.impl().att->startTransaction(st.get(), tpb.Length(), tpb.Buffer()));
    });
}

namespace {

// Cursors die with their transaction.
void CloseCursorsOf(Database& db, Transaction& tr) {
    for (Query::Impl* q : db.impl().queries)
        if (&q->tr == &tr) q->CloseCursor();
}

}  // namespace

void Transaction::Commit() {
    if (!InTransaction()) fb::ClientError("transaction is not active");
    CloseCursorsOf(db_, *this);
    if (KeepReadsOpen && !wrote_ && IsReadCommitted(Params)) {
        impl_->resting = true;
        impl_->rested = std::chrono::steady_clock::now();
        return;
    }
    fb::Guard([&] {
        fb::Status st;
        impl_->tra->commit(st.get());
        impl_->tra.Ended();
    });
}

void Transaction::CommitRetaining() {
    if (!InTransaction()) fb::ClientError("transaction is not active");
    fb::Guard([&] {
        fb::Status st;
        impl_->tra->commitRetaining(st.get());
    });
}

void Transaction::Rollback() {
    if (!InTransaction()) return;
    CloseCursorsOf(db_, *this);
    fb::Guard([&] {
        // Gone whether or not the engine takes the rollback: a failed one is only released, not tried again.
        fb::Owned<ITransaction> tra(impl_->tra.HandOver());
        fb::Status st;
        tra->rollback(st.get());
        tra.Ended();
    });
}

ITransaction* TransactionHandle(Transaction& tr) { return tr.impl().tra.get(); }
IAttachment* AttachmentHandle(Database& db) { return db.impl().att.get(); }
void RegisterQuery(Database& db, Query::Impl* q) { db.impl().queries.push_back(q); }
void UnregisterQuery(Database& db, Query::Impl* q) {
    auto& list = db.impl().queries;
    list.erase(std::remove(list.begin(), list.end(), q), list.end());
}

IStatement* TakePreparedStatement(Database& db, const std::string& text) {
    auto& kept = db.impl().prepared;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->first != text) continue;
        IStatement* stmt = it->second;
        kept.erase(std::next(it).base());
        return stmt;
    }
    return nullptr;
}

bool HasPreparedStatement(Database& db, const std::string& text) {
    const auto& kept = db.impl().prepared;
    return std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == text; });
}

void KeepPreparedStatement(Database& db, const std::string& text, IStatement* stmt) {
    // Enough for the statements of a whole road; the oldest go first.
    constexpr std::size_t kKept = 128;
    auto& kept = db.impl().prepared;
    if (kept.size() >= kKept) {
        fb::OwnedStatement(kept.front().second).Reset();
        kept.erase(kept.begin());
    }
    kept.emplace_back(text, stmt);
}

}  // namespace rendo::db
