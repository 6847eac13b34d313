#pragma once
// The summary of one data folder: its state and the facts the data lists show without
// opening the data. Kept in the data itself and in the folder's information file.

#include <cstdint>
#include <string>

namespace rendo {

// Data states (names in the data lists: "－", "使用中", "データロック中", ... "破損").
namespace DataState {
constexpr std::uint8_t NoData = 0;
constexpr std::uint8_t Free = 1;
constexpr std::uint8_t InUse = 2;
constexpr std::uint8_t Locked = 3;
constexpr std::uint8_t Damaged = 10;
}  // namespace DataState

struct TDataInfomationRec {
    std::uint8_t State = DataState::Free;
    std::int32_t OpCode = 0;
    std::string OpName;
    std::uint8_t ShareState = 1;
    std::int32_t ShareOpCode = 0;
    std::string ShareOpName;
    std::int32_t UpdateLock = 0;
    std::int32_t ReadOnly = 0;
    std::string DataName;
    std::string DataCode;
    std::int32_t DataKind = 0;
    std::int32_t CodeType = 0;
    std::string CompanyName;
    std::string CompanyKana;
    std::int32_t Nendo = 0;
    std::string Kishu;   // "yyyy/mm/dd"
    std::string Kimatu;  // "yyyy/mm/dd"
    std::int32_t Tantou = 0;
    std::int32_t Siten = 0;
    std::int32_t SitenCount = 0;
    std::int32_t Bumon = 0;
    std::int32_t BumonCount = 0;
    std::int32_t SiwakeCount = 0;
    std::int32_t TotalSiwakeCount = 0;
    std::int32_t VerMajor = 0;
    std::int32_t VerMinor1 = 0;
    std::int32_t VerMinor2 = 0;
    std::string EditionName;
    std::uint8_t GassanKind = 0;
    std::int32_t UseMyNumber = 0;
    std::uint8_t CloudShare = 0;

    bool operator==(const TDataInfomationRec&) const = default;
};

}  // namespace rendo
