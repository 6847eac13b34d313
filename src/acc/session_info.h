#pragma once
// What the logon adds to the operator identity of the environment record, and the running
// product's facts the data information needs.

#include <cstdint>
#include <string>
#include <vector>

#include "acc/data_version.h"

namespace rendo {

struct TSessionInfo {
    bool LoggedOn = false;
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
