/*
 * Counts how many relay round trips each outermost database call of the program spends, per call
 * name and per statement or database file. The linker sends each listed symbol to its __wrap_
 * function, which runs the __real_ one inside Charged. Charged reads the relay's RoundTrips
 * counter before and after the call and adds the difference to a shared map keyed by call and
 * description. A thread-local depth lets nested wrapped calls run uncharged, so their trips land
 * on the outer call. TraceCallsThrough switches counting on or off, and TakeCallTally drains the
 * map.
 */
#include "db_call_trace.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "db/database.h"

namespace rendo::bench {

namespace {

// Every wrapped call reads this atomically. With nullptr, wrapped calls just run the real
// function.
std::atomic<LoopbackRelay*> relay{nullptr};
std::mutex tallyMutex;
// Keyed by (call, what), so repeated runs of one statement under one call add up in a single
// entry. Guarded by tallyMutex.
std::map<std::pair<std::string, std::string>, CallTally> tally;
// Per thread, so a wrapped call on another thread is charged on its own rather than to this
// thread's outer call.
thread_local int depth = 0;

// The statement's first words on one line.
std::string Head(const db::Lines& sql) {
    // Joins the SQL lines with single spaces, turns CR and LF into spaces, collapses runs of
    // spaces and cuts at 90 bytes. For example, the lines "SELECT *" and "FROM  T" give "SELECT *
    // FROM T".
    std::string text;
    for (const auto& line : sql.Items()) {
        if (!text.empty()) text += ' ';
        text += line;
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
    return text.size() > 90 ? text.substr(0, 90) + "…" : text;
}

// Keeps what follows the first colon, if there is one, and then only its file name. Both
// "host:/data/x.fdb" and "/data/x.fdb" give "x.fdb".
std::string FileOf(const db::Database& database) {
    const std::string& name = database.DatabaseName;
    return std::filesystem::path(name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1))
        .filename()
        .string();
}

std::string WhatOfQuery(db::Query* q) { return Head(q->SQL); }
std::string WhatOfTransaction(db::Transaction* t) { return FileOf(t->DefaultDatabase()); }
std::string WhatOfDatabase(db::Database* d) { return FileOf(*d); }

// Charges the outermost call with the round trips counted while it ran.
template <typename Work>
auto Charged(const char* call, const std::string& what, Work&& work) {
    // The relay is loaded once, so the before and after counts come from the same relay even if
    // TraceCallsThrough switches it meanwhile.
    LoopbackRelay* r = relay.load();
    if (r == nullptr || depth > 0) return work();
    ++depth;
    const std::int64_t before = r->Counts().RoundTrips;
    // The charging happens in Leave's destructor, so a call that throws is still counted, and the
    // trips are read after work() has returned.
    struct Leave {
        LoopbackRelay* r;
        const char* call;
        const std::string& what;
        std::int64_t before;
        ~Leave() {
            --depth;
            const std::int64_t spent = r->Counts().RoundTrips - before;
            std::lock_guard lock(tallyMutex);
            CallTally& t = tally[{call, what}];
            t.Call = call;
            t.What = what;
            ++t.Calls;
            t.RoundTrips += spent;
        }
    } leave{r, call, what, before};
    return work();
}

}  // namespace

void TraceCallsThrough(LoopbackRelay* r) { relay = r; }

// Moves every entry out and empties the map. The stable sort keeps the map's (call, what) order
// among entries with equal round trips.
std::vector<CallTally> TakeCallTally() {
    std::lock_guard lock(tallyMutex);
    std::vector<CallTally> all;
    for (auto& [key, t] : tally) all.push_back(std::move(t));
    tally.clear();
    std::stable_sort(all.begin(), all.end(),
                     [](const CallTally& a, const CallTally& b) { return a.RoundTrips > b.RoundTrips; });
    return all;
}

}  // namespace rendo::bench

// The program's calls, redirected here by the linker (--wrap); __real_ is the program's own.
using namespace rendo::bench;
using namespace rendo::db;

// For member functions that take only this and return void. The whatOf argument is evaluated
// before Charged checks the relay, so descriptions are built even while tracing is off.
#define RENDO_WRAP(symbol, Class, call, whatOf)                \
    extern "C" void __real_##symbol(Class*);                   \
    extern "C" void __wrap_##symbol(Class* self) {             \
        Charged(call, whatOf, [&] { __real_##symbol(self); }); \
    }

RENDO_WRAP(_ZN5rendo2db8Database4OpenEv, Database, "Database::Open", WhatOfDatabase(self))
RENDO_WRAP(_ZN5rendo2db8Database5CloseEv, Database, "Database::Close", WhatOfDatabase(self))
RENDO_WRAP(_ZN5rendo2db11Transaction16StartTransactionEv, Transaction, "Transaction::Start", WhatOfTransaction(self))
RENDO_WRAP(_ZN5rendo2db11Transaction6CommitEv, Transaction, "Transaction::Commit", WhatOfTransaction(self))
RENDO_WRAP(_ZN5rendo2db11Transaction8RollbackEv, Transaction, "Transaction::Rollback", WhatOfTransaction(self))
RENDO_WRAP(_ZN5rendo2db11Transaction15CommitRetainingEv, Transaction, "Transaction::CommitRetaining",
           WhatOfTransaction(self))
RENDO_WRAP(_ZN5rendo2db5Query4OpenEv, Query, "Query::Open", WhatOfQuery(self))
RENDO_WRAP(_ZN5rendo2db5Query7ExecSQLEv, Query, "Query::ExecSQL", WhatOfQuery(self))
RENDO_WRAP(_ZN5rendo2db5Query4NextEv, Query, "Query::Next", WhatOfQuery(self))
RENDO_WRAP(_ZN5rendo2db5Query5CloseEv, Query, "Query::Close", WhatOfQuery(self))

extern "C" void __real__ZN5rendo2db8Database16ExecuteImmediateERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    Database*, const std::string&);
// Keyed by the first 90 characters of the SQL as passed, without Head's joining or space cleanup.
extern "C" void __wrap__ZN5rendo2db8Database16ExecuteImmediateERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    Database* self, const std::string& sql) {
    Charged("Database::ExecuteImmediate", sql.substr(0, 90), [&] {
        __real__ZN5rendo2db8Database16ExecuteImmediateERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(self,
                                                                                                              sql);
    });
}

// The first parameter after the SQL changed may prepare the statement.
extern "C" Param& __real__ZN5rendo2db5Query11ParamByNameESt17basic_string_viewIcSt11char_traitsIcEE(Query*,
                                                                                                    std::string_view);
extern "C" Param& __wrap__ZN5rendo2db5Query11ParamByNameESt17basic_string_viewIcSt11char_traitsIcEE(
    Query* self, std::string_view name) {
    // The real function returns a reference, and Charged's auto return would copy it. The lambda
    // therefore returns its address, which is dereferenced here.
    return *Charged("Query::ParamByName", WhatOfQuery(self), [&] {
        return &__real__ZN5rendo2db5Query11ParamByNameESt17basic_string_viewIcSt11char_traitsIcEE(self, name);
    });
}

extern "C" OtherAttachments __real__ZN5rendo2db21CountOtherAttachmentsERNS0_8DatabaseE(Database&);
extern "C" OtherAttachments __wrap__ZN5rendo2db21CountOtherAttachmentsERNS0_8DatabaseE(Database& self) {
    return Charged("CountOtherAttachments", WhatOfDatabase(&self),
                   [&] { return __real__ZN5rendo2db21CountOtherAttachmentsERNS0_8DatabaseE(self); });
}
