#pragma once
// The frame of work on one company data: its in-use mark, the operator's right to it, its
// version, its release, and the operator's logon record at the end.

#include <functional>
#include <string>

#include "acc/acc_result.h"
#include "acc/data_infomation_rec.h"
#include "acc/session_info.h"
#include "db/database.h"

namespace rendo {

class TDM;

// Writes one data-list row back from the released data's information; hands its failures back.
using UpdateDataListStep =
    std::function<AccMessages(TDM& dm, const std::string& folder, const TDataInfomationRec& rec)>;

// The first line of the message of a release that left the data marked in use; the folder and
// the reason follow, and a face may add how it recovers the data.
inline constexpr const char* kReleaseFailedText =
    "データの使用状態を解除できませんでした。このデータは使用中のままです。";

// Plugs the mark and the release steps below into the data module's hooks.
void InstallDataOpeningHooks(TDM& dm, UpdateDataListStep updateDataList = {});

// After a connection with the mark flag: state 2 with the operator, written to the folder's
// information file in stand-alone. Failed, with its message, when the file could not be written.
AccStatus MarkDataInUse(TDM& dm, const std::string& folder);
// AccDatRelease's steps while the data is still connected: state 1 (stand-alone file) and the
// data-list row. Failed, with its message, when the state could not be written (the data stays
// marked) or the row could not be updated.
AccStatus ReleaseDataSteps(TDM& dm, const std::string& folder, bool unmark, bool updateList,
                           const UpdateDataListStep& updateDataList);
// This operator's in-use state of a data that can no longer be connected, cleared in its
// information file (stand-alone). Failed, with its message, when the file could not be written.
AccStatus ClearInUseState(TDM& dm, const std::string& folder);
// The folder's data may still carry this operator's in-use mark (stand-alone; a client run marks
// nothing): its information file says so, or cannot be read.
bool MarkedInUseByThisRun(TDM& dm, const std::string& folder);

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
