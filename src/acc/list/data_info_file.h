#pragma once
// The information file of a data folder ("ovacc.ini" beside "ovacc.fdb"): the folder's state in
// DATASTS and the data's summary in DATAINFO, so the data lists can show both without
// opening the data.

#include <cstdint>
#include <string>
#include <string_view>

#include "acc/records/data_infomation_rec.h"

namespace rendo {

inline constexpr std::string_view kDataStsSection = "DATASTS";
inline constexpr std::string_view kDataInfoSection = "DATAINFO";

// The data file name with its extension changed to ".ini", in the folder.
std::string DataInfoFilePath(std::string_view folder, std::string_view dataFileName);

// Reads both sections over a fresh record. Missing keys and values that are not numbers (or do
// not fit their field) read as the defaults; an empty data name takes the company name.
// Never throws: an unreadable file reads as a fresh record.
TDataInfomationRec ReadDataInfoFile(const std::string& path);

// Why a write of the information file failed: the file that exists could not be read first, or
// could not be written; `Text` names the file and the reason.
struct InfoFileFailure {
    bool Read = false;
    std::string Text;
};

// Erases and rewrites the named section ("DATASTS" or "DATAINFO"; empty: both). False when
// the file cannot be written; the file on disk is then unchanged.
bool WriteDataInfoFile(const std::string& path, std::string_view section, const TDataInfomationRec& rec,
                       InfoFileFailure* failure = nullptr);

// Writes STATUS (shared: SHARE_STATUS) with its operator keys: state 1 deletes them, any
// other state writes the given operator. Each key is its own write.
bool WriteDataStateFile(const std::string& path, std::uint8_t state, std::int32_t opCode, std::string_view opName,
                        bool shared, InfoFileFailure* failure = nullptr);

}  // namespace rendo
