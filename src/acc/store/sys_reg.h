#pragma once
// Typed named values of the system database (SYSREG), per operator or group-wide.

#include <cstdint>
#include <string>
#include <string_view>

namespace rendo {

class TDM;

namespace SysRegType {
inline constexpr std::string_view Text = "文字";
inline constexpr std::string_view Logical = "論理";
inline constexpr std::string_view Date = "日付";
inline constexpr std::string_view Integer = "整数";
inline constexpr std::string_view Amount = "金額";
}  // namespace SysRegType

// The key of values shared by the whole group.
inline std::int32_t GroupWideOpCode(std::int32_t groupId) { return groupId * 10000 + 9999; }

// The stored text of a value; a missing value is inserted with the default and the default
// returned. An empty text reads " "; a type outside the five reads "Data Type Error".
// Runs on QueryDef inside IBTransactionDEF; database errors reach the caller.
std::string GetSysReg(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view type,
                      std::string_view def);
// "整数" values: text that is not a whole number gives 0.
std::int32_t GetSysRegInteger(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view def);
// "論理" values: "TRUE" is true.
bool GetSysRegBool(TDM& dm, std::int32_t opCode, std::string_view name, bool def);

// Inserts or updates the value.
void PutSysReg(TDM& dm, std::int32_t opCode, std::string_view name, std::string_view type, std::string_view text);

}  // namespace rendo
