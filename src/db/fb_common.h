#pragma once
// Shared plumbing of the Firebird layer's sources: status wrappers and error conversion.
// Private to src/db.

#include <firebird/Interface.h>
#include <ibase.h>

#include <string>
#include <utility>

#include "db/database.h"
#include "db/embedded_engine.h"

namespace rendo::db::fb {

inline Firebird::IMaster* Master() {
    PrepareEmbeddedEngine();
    return Firebird::fb_get_master_interface();
}
inline Firebird::IUtil* Util() { return Master()->getUtilInterface(); }

// One status object per call sequence; failures throw Firebird::FbException.
class Status {
public:
    Status() : wrapper_(Master()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator->() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

DbError ToDbError(const Firebird::FbException& e);

// A failure found on this side of the wire (no GDS code).
[[noreturn]] void ClientError(std::string message);

// Runs f, turning Firebird's exceptions into DbError.
template <class F>
decltype(auto) Guard(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const Firebird::FbException& e) {
        throw ToDbError(e);
    }
}

// A parameter block built with IXpbBuilder, disposed on scope exit.
class Xpb {
public:
    Xpb(Status& st, unsigned kind) : st_(st), b_(Util()->getXpbBuilder(st.get(), kind, nullptr, 0)) {}
    ~Xpb() { b_->dispose(); }
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    Firebird::IXpbBuilder* operator->() { return b_; }
    unsigned Length() { return b_->getBufferLength(st_.get()); }
    const unsigned char* Buffer() { return b_->getBuffer(st_.get()); }

private:
    Status& st_;
    Firebird::IXpbBuilder* b_;
};

// True when the name goes to a server ("host:path", "host/port:path", "inet://...").
bool IsRemoteName(const std::string& name);

// The settings of every connection to a server: the traffic is encrypted whatever the computer's
// firebird.conf says, and a server that will not encrypt is refused.
inline constexpr const char* kServerConnectionConfig = "WireCrypt=Required";

}  // namespace rendo::db::fb
