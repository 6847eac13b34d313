#pragma once
// One data-list row in memory, the parents with their children, the data-state names and the
// rule that tells where a row's data lies on this computer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace rendo {

struct TDataListRec {
    std::int32_t REC = 0;
    std::int32_t ROWNO = 0;
    std::int32_t GroupId = 0;
    std::string DataCode;
    std::string EntText;  // data name; empty for a blank row
    std::string Shougou;  // company name
    std::int32_t Nendo = 0;
    std::string KikanText;  // "start ～ end"
    Date Kishu{};           // zero (Date{}) when the column is empty
    Date Kimatu{};
    std::int32_t NetDrive = 0;
    std::string PasName;    // registered folder, delimiters normalised to "/"
    std::string LocalPath;  // where the data lies on this computer
    std::int32_t DataType = 0;
    std::int32_t CodeType = 0;
    std::int32_t DataLock = 0;
    std::int32_t KyoyuLock = 0;
    std::int32_t Tantou = 0;
    std::int32_t VerMajor = 0;
    std::int32_t VerMinor1 = 0;
    std::int32_t VerMinor2 = 0;
    std::string VerText;
    std::int32_t UpdateLock = 0;
    std::uint8_t Gassan = 0;  // 0 ordinary, 1 merged, 2 merged head/branch, 10 distributed-input child
    std::string DispName;
    std::uint8_t DataStatus = 0;  // 1 damaged
    std::string Yobi1, Yobi2, Yobi3;
    std::uint8_t Cloud = 0;
    std::int32_t ReadOnly = 0;

    bool IsChild() const { return Gassan == kChildGassan; }
    static constexpr std::uint8_t kChildGassan = 10;
};

using TDataListArray = std::vector<TDataListRec>;

struct TDataSentakuRec : TDataListRec {
    std::int32_t ChildCount = 0;
    TDataListArray Children;
};

using TDataSentakuRecArray = std::vector<TDataSentakuRec>;
using TDataSentakuRecDispArray = std::vector<std::int32_t>;

// The server lists mark empty slots with these names; they count as an empty data name.
inline constexpr const char* kFreeAreaName = "空き領域";
inline constexpr const char* kNewAreaName = "新しい領域";
bool IsBlankSlotName(const std::string& name);

// Name of a data state (0-10); "状態不明" for any other value.
std::string DataStateName(int state);

// Sets LocalPath by the local folder rule: the registered folder without a trailing "/"; for
// shared data (NetDrive 1) the working copy "SysDir/%.4d" (REC), or "SysDir/%.4d/<last
// component>" for a child. A row whose local folder is its registered folder counts as local.
void ApplyLocalFolderRule(TDataListRec& row, const std::string& sysDir);

}  // namespace rendo
