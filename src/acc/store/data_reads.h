#pragma once
// Reads of the connected company data that the opening, the information and the session share:
// the operator's right to the data and its version, in one read transaction where they follow one
// another; and the operator's logon record of the system database.

#include <string>

#include "acc/records/acc_result.h"
#include "acc/records/session_info.h"
#include "db/database.h"

namespace rendo {

class TDM;

// Read steps of the connected data that follow one another (the company information, the
// operator's right, the data version) share one read-committed transaction of the company data
// while an object of this class lives: it starts IBTransactionDAT when none runs and commits
// what it started at its end. The steps see what they would see in transactions of their own.
class SharedDataReads {
public:
    explicit SharedDataReads(TDM& dm);
    ~SharedDataReads();
    SharedDataReads(const SharedDataReads&) = delete;
    SharedDataReads& operator=(const SharedDataReads&) = delete;

private:
    db::Transaction& tr_;
    bool started_;
};

// The operator may process the connected data (false as well when that cannot be read).
AccStatus fnGetExistsOpeDefSisetu(TDM& dm);
// "%d.%d.%d" of ACCVERSION row 1; "0.0.0" when there is none or it cannot be read.
AccResult<std::string> fnGetDataBaseVer(TDM& dm);
// Deletes the operator's LOGONUSERLIST rows.
AccStatus DeleteLogonInfo(TDM& dm, const TLoggedOnOperator& op);

}  // namespace rendo
