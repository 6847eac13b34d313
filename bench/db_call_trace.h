#pragma once
// Where client mode's round trips go: the database calls of the program (attach, detach,
// transactions, statements) are wrapped at link time (see bench/CMakeLists.txt), and each
// outermost call is charged with the round trips the relay counted while it ran. Calls that a
// wrapped call makes itself are charged to it; packets the client defers are charged to the call
// that sends them.

#include <cstdint>
#include <string>
#include <vector>

#include "loopback_relay.h"

namespace rendo::bench {

struct CallTally {
    std::string Call;  // "Query::Open", "Transaction::Commit", ...
    std::string What;  // the statement's first words, the database's file name
    std::int64_t Calls = 0;
    std::int64_t RoundTrips = 0;
};

// From now on the calls are charged with `relay`'s round trips (nullptr: no longer).
void TraceCallsThrough(LoopbackRelay* relay);
// What was charged since the last call, the most round trips first.
std::vector<CallTally> TakeCallTally();

}  // namespace rendo::bench
