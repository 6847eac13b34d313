#pragma once
// The frame of work on one company data: its in-use mark and its release.

#include <functional>
#include <string>

#include "acc/records/acc_result.h"
#include "acc/records/data_infomation_rec.h"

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

}  // namespace rendo
