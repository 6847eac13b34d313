#pragma once
// The data information of a data folder: read from the data itself or from the folder's
// information file, written back to both; the operator's right to a data and its password.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acc/records/acc_result.h"
#include "acc/records/data_infomation_rec.h"
#include "acc/records/data_password.h"
#include "acc/records/data_version.h"
#include "platform/run_mode.h"

namespace rendo {

class TDM;

class TDataInfomation {
public:
    explicit TDataInfomation(TDM& dm);

    // Only stand-alone (or a value above the third mode) reads and writes the information file.
    rendo::RunMode RunMode = rendo::RunMode::StandAlone;
    TDataInfomationRec Rec;
    TSeihinVersionList VersionList;

    // How GetDataInfoRec takes the count of corrected and deleted journal lines, the one figure
    // that reads the whole journal: counted; given by a caller that holds the data in use since
    // it was counted (nobody else changes the data meanwhile); or left out where nothing shows
    // or writes the journal counts (both then stay 0).
    enum class JournalCount { Count, Known, Skip };
    JournalCount Journal = JournalCount::Count;
    std::int32_t KnownClosedJournal = 0;  // with JournalCount::Known
    // A free data that ReadIniFile attached to look at stays attached for the connection that
    // follows (TDM::HandOverAttachment) instead of being released: over a slow line every
    // attachment costs several round trips.
    bool HandOver = false;
    // The caller found the data file there a moment ago: DataFileThere does not ask the server again.
    bool DataFileKnown = false;

    // Fills the record from the connected company data (connecting it when it is not).
    AccStatus GetDataInfoRec(TDataInfomationRec& rec);
    // The state and summary of a folder: from the data list and the server (client run modes)
    // or from the information file (stand-alone). False when the folder holds neither the data
    // nor an information file; a failure on the way leaves the state NoData and is told.
    AccStatus ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec);

    // Both sections (empty section) or the one named.
    bool WriteInfomation(const std::string& folder, std::string_view section, const TDataInfomationRec& rec);
    // STATUS with the logged-on operator (or without one for state 1).
    bool WriteState(const std::string& folder, std::uint8_t state);
    bool WriteShareState(const std::string& folder, std::uint8_t state);

    // Writes the data name, update lock and read-only mark into the data's ACCDEF1.
    AccStatus UpdateDataInfomation(const std::string& host, const std::string& folder, const TDataInfomationRec& rec);
    // The operator may use the data; the refusal is handed back for the caller to show.
    AccStatus IsDataSiyouKengen(const std::string& folder);
    // The operator knows the data's password: asked through `ask` (which is handed what arose
    // before the question), or the one given beforehand tried once; an interactive supply without
    // `ask` is refused as a cancelled entry. A refusal is handed back for the caller to show. With
    // handOver, a data that passed stays attached for the connection that follows
    // (TDM::HandOverAttachment).
    AccStatus IsDataPasswordAuth(const std::string& folder, const DataPasswordSupply& supply,
                                 const DataPasswordQuestion& ask, bool handOver = false);

    std::string InfoFilePath(const std::string& folder) const;
    std::string DataFilePath(const std::string& folder) const;

private:
    // The folder holds the data's database file (false with the failure when it cannot be told).
    AccStatus DataFileThere(const std::string& folder);
    bool UsesInfoFile() const { return RunMode == RunMode::StandAlone || RunMode > RunMode::Third; }
    AccStatus ReadFromDataList(const std::string& host, const std::string& folder, TDataInfomationRec& rec);

    TDM& dm_;
};

}  // namespace rendo
