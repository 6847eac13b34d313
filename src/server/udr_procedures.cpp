// The server-side procedures FILEOPERATION, DIRECTORYTEST and LONGTOSHORTFILENAME, loaded by the
// database server's UDR engine. Clients send paths as CP932 bytes (the databases' SJIS_0208);
// the messages take them as octets, untouched by the engine, and they are converted to the file
// system's UTF-8 here. The data roots and the callers are read from their config files at every
// call, so editing them needs no restart.
//
// The procedures act with the server's rights, so only the package's user (or a role of the
// callers file, in one of the tool's own databases) may use them, whatever an administrator later
// grants: anyone else is refused before a path is looked at.

#include <firebird/Interface.h>
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>
#include <firebird/Message.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "server/file_operations.h"
#include "server/file_roots.h"

namespace {

// Character set numbers of the engine's message descriptions.
constexpr unsigned kOctets = 1;

// Path bytes longer than the procedures' VARCHAR(500) in SJIS_0208 cannot arrive.
constexpr unsigned kPathBytes = 1000;
constexpr unsigned kModeBytes = 20;

// CP932 to UTF-8; false for bytes that are not CP932.
bool Cp932ToUtf8(const char* data, unsigned length, std::string& out) {
    out.clear();
    if (length == 0) return true;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(data, length);
    out.resize(std::size_t{length} * 3);
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok;
}

// A NULL or unconvertible argument is an empty one: the operations refuse those.
template <class VarChar>
std::string Argument(const VarChar& value, ISC_SHORT null) {
    std::string text;
    if (null || !Cp932ToUtf8(value.str, value.length, text)) return {};
    return text;
}

template <class VarChar>
std::string Bytes(const VarChar& value, ISC_SHORT null) {
    return null ? std::string() : std::string(value.str, value.length);
}

// What the caller's attachment says of itself: its role, and its database's file and owner.
struct CallerFacts {
    std::string role, database, owner;
};

// Empty facts when they cannot be asked: a role then counts for nothing.
CallerFacts AskCaller(::Firebird::IExternalContext* context) {
    using namespace ::Firebird;
    ThrowStatusWrapper status(context->getMaster()->getStatus());
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;
    CallerFacts facts;
    try {
        FB_MESSAGE(FactsMessage, ThrowStatusWrapper,
                   (FB_INTL_VARCHAR(63 * 4, kOctets), role)
                   (FB_INTL_VARCHAR(255 * 4, kOctets), database)
                   (FB_INTL_VARCHAR(63 * 4, kOctets), owner));
        FactsMessage msg(&status, context->getMaster());
        att = context->getAttachment(&status);
        tra = context->getTransaction(&status);
        att->execute(&status, tra, 0, "SELECT CURRENT_ROLE, MON$DATABASE_NAME, TRIM(MON$OWNER) FROM MON$DATABASE",
                     SQL_DIALECT_V6, nullptr, nullptr, msg.getMetadata(), msg.getData());
        if (!msg->roleNull) facts.role.assign(msg->role.str, msg->role.length);
        if (!msg->databaseNull) facts.database.assign(msg->database.str, msg->database.length);
        if (!msg->ownerNull) facts.owner.assign(msg->owner.str, msg->owner.length);
    } catch (const ::Firebird::FbException&) {
        facts = {};
    } catch (const std::exception&) {
        facts = {};
    }
    if (tra) tra->release();
    if (att) att->release();
    status.dispose();
    return facts;
}

bool CallerAllowed(::Firebird::IExternalContext* context) {
    const auto callers = rendo::server::ReadFileCallers(rendo::server::kFileCallersConfig);
    if (callers.empty()) return false;
    const char* user = context->getUserName();
    rendo::server::FileCaller caller;
    caller.User = user ? user : "";
    if (rendo::server::CallerAllowed(callers, caller, {})) return true;
    const CallerFacts facts = AskCaller(context);
    caller.Role = facts.role;
    caller.Database = facts.database;
    caller.Owner = facts.owner;
    return rendo::server::CallerAllowed(callers, caller,
                                        rendo::server::ReadFileRoots(rendo::server::kFileRootsConfig));
}

}  // namespace

FB_UDR_BEGIN_PROCEDURE(fileoperation)
    FB_UDR_MESSAGE(InMessage,
        (FB_INTL_VARCHAR(kModeBytes, kOctets), mode)
        (FB_INTL_VARCHAR(kPathBytes, kOctets), path1)
        (FB_INTL_VARCHAR(kPathBytes, kOctets), path2)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_INTEGER, wbool)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        out->wboolNull = FB_FALSE;
        try {
            if (!CallerAllowed(context)) {
                out->wbool = rendo::server::kFileRefused;
                return;
            }
            out->wbool = rendo::server::FileOperation(
                Bytes(in->mode, in->modeNull), Argument(in->path1, in->path1Null), Argument(in->path2, in->path2Null),
                rendo::server::ReadFileRoots(rendo::server::kFileRootsConfig));
        } catch (...) {
            // Never let a failure take the server down: it is a result like any other.
            out->wbool = rendo::server::kFileFailed;
        }
    }

    FB_UDR_FETCH_PROCEDURE
    {
        if (delivered) return false;
        delivered = true;
        return true;
    }

    bool delivered = false;
FB_UDR_END_PROCEDURE

FB_UDR_BEGIN_PROCEDURE(directorytest)
    FB_UDR_MESSAGE(InMessage,
        (FB_INTL_VARCHAR(kModeBytes, kOctets), mode)
        (FB_INTL_VARCHAR(kPathBytes, kOctets), path)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_INTEGER, wbool)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        out->wboolNull = FB_FALSE;
        try {
            if (!CallerAllowed(context)) {
                out->wbool = rendo::server::kFileRefused;
                return;
            }
            out->wbool = rendo::server::DirectoryTest(Bytes(in->mode, in->modeNull), Argument(in->path, in->pathNull),
                                                      rendo::server::ReadFileRoots(rendo::server::kFileRootsConfig));
        } catch (...) {
            out->wbool = rendo::server::kFileFailed;
        }
    }

    FB_UDR_FETCH_PROCEDURE
    {
        if (delivered) return false;
        delivered = true;
        return true;
    }

    bool delivered = false;
FB_UDR_END_PROCEDURE

FB_UDR_BEGIN_PROCEDURE(longtoshortfilename)
    FB_UDR_MESSAGE(InMessage,
        (FB_INTL_VARCHAR(kPathBytes, kOctets), longname)
    );
    FB_UDR_MESSAGE(OutMessage,
        (FB_INTL_VARCHAR(kPathBytes, kOctets), shortname)
    );

    FB_UDR_EXECUTE_PROCEDURE
    {
        out->shortnameNull = in->longnameNull;
        out->shortname.length = 0;
        if (in->longnameNull) return;
        try {
            if (!CallerAllowed(context)) {
                out->shortnameNull = FB_TRUE;
                return;
            }
            // "/" and "." are never the second byte of a CP932 character, so the bytes are cut as they are.
            const std::string name = rendo::server::ShortFileName(Bytes(in->longname, in->longnameNull));
            out->shortname.length = static_cast<ISC_USHORT>(name.size());
            std::memcpy(out->shortname.str, name.data(), name.size());
        } catch (...) {
            out->shortnameNull = FB_TRUE;
        }
    }

    FB_UDR_FETCH_PROCEDURE
    {
        if (delivered) return false;
        delivered = true;
        return true;
    }

    bool delivered = false;
FB_UDR_END_PROCEDURE

FB_UDR_IMPLEMENT_ENTRY_POINT
