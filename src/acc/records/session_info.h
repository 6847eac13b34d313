#pragma once
// What the logon adds to the environment: the operator it let in and the operator's flags, and the
// running product's facts the data information needs.

#include <cstdint>
#include <string>
#include <vector>

#include "acc/records/data_version.h"

namespace rendo {

// The operator a logon let in. The logon makes it; the session record keeps it until the logon
// record goes.
struct TLoggedOnOperator {
    std::int32_t Code = 0;       // group * 10000 + login code, as data and lists record it
    std::int32_t LoginCode = 0;  // the code within the group
    std::string Name;
    std::int32_t JobLevel = 0;
};

struct TSessionInfo {
    bool LoggedOn = false;
    TLoggedOnOperator Operator;
    bool Jimusho = false;      // office operator
    bool Okiniiri = false;     // favourite flag of the operator row
    bool MyNumberAdm = false;  // personal-number administrator
    bool Shonin = false;       // approver
    std::string ServerTempRoot;  // client mode: the server's temporary folder; empty otherwise

    // Major version of the running accounting product (edition names up to it).
    std::int32_t ProductMajor = 13;
    // Further "major.minor" editions of installed products.
    std::vector<TSeihinVersionList::Entry> InstalledEditions;
};

}  // namespace rendo
