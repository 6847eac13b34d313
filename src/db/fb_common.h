#pragma once
// Shared plumbing of the Firebird layer's sources: status wrappers, error conversion and the
// handles that own the engine's interfaces. Private to src/db.

#include <firebird/Interface.h>
#include <ibase.h>

#include <string>
#include <type_traits>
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

// Owns one reference to an engine interface and lets go of it when its scope ends: by `End` (detach,
// rollback, free, close) where the engine has such a call, and by release() when it has none or
// that call fails. So an error path lets go by scope alone. Move-only.
template <class T, auto End = nullptr>
class Owned {
public:
    Owned() = default;
    explicit Owned(T* p) noexcept : p_(p) {}
    ~Owned() { Reset(); }
    Owned(Owned&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* operator->() const noexcept { return p_; }
    T* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The interface has gone by a call of the caller's (a commit, close, detach or drop that
    // succeeded releases it).
    void Ended() noexcept { p_ = nullptr; }
    // Hands the interface to another owner.
    T* HandOver() noexcept { return std::exchange(p_, nullptr); }
    // Lets go of the interface now.
    void Reset() noexcept {
        T* p = std::exchange(p_, nullptr);
        if (!p) return;
        if constexpr (kHasEnd) {
            try {
                Status st;
                End(st, p);
                return;
            } catch (const Firebird::FbException&) {
                // released below
            }
        }
        p->release();
    }

private:
    static constexpr bool kHasEnd = !std::is_null_pointer_v<decltype(End)>;
    T* p_ = nullptr;
};

inline void Detach(Status& st, Firebird::IAttachment* att) { att->detach(st.get()); }
inline void RollBack(Status& st, Firebird::ITransaction* tra) { tra->rollback(st.get()); }
inline void Free(Status& st, Firebird::IStatement* stmt) { stmt->free(st.get()); }
inline void Close(Status& st, Firebird::IResultSet* rs) { rs->close(st.get()); }
inline void DetachService(Status& st, Firebird::IService* svc) { svc->detach(st.get()); }

using OwnedProvider = Owned<Firebird::IProvider>;
using OwnedAttachment = Owned<Firebird::IAttachment, Detach>;
using OwnedTransaction = Owned<Firebird::ITransaction, RollBack>;
using OwnedStatement = Owned<Firebird::IStatement, Free>;
using OwnedCursor = Owned<Firebird::IResultSet, Close>;
using OwnedMetadata = Owned<Firebird::IMessageMetadata>;
using OwnedMetadataBuilder = Owned<Firebird::IMetadataBuilder>;
// A blob that a failure leaves open is only released: the end of its transaction drops it.
using OwnedBlob = Owned<Firebird::IBlob>;
using OwnedService = Owned<Firebird::IService, DetachService>;

// True when the name goes to a server ("host:path", "host/port:path", "inet://...").
bool IsRemoteName(const std::string& name);

// The settings of every connection to a server: the traffic is encrypted whatever the computer's
// firebird.conf says, and a server that will not encrypt is refused.
inline constexpr const char* kServerConnectionConfig = "WireCrypt=Required";

}  // namespace rendo::db::fb
