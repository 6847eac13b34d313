#pragma once
// The operator's settings from the system database, loaded right after logon: the SYSDEF row,
// the system information rows, the typed SYSREG values and the system version.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acc/records/data_version.h"

namespace rendo {

struct TOperatorSettings {
    // One column of the operator's SYSDEF row as the database has it. The screen settings
    // differ between databases, so every column the row has is kept and written back.
    struct Column {
        std::string Name;  // as the database names it (upper case)
        bool Null = true;
        std::string Text;
    };
    std::vector<Column> SysDefColumns;

    std::int32_t Reserve4 = 0;
    // SYSTEMINI row 10: the office.
    std::string OfficeName, OfficeAddress, OfficeTel;
    std::int32_t OfficeValues[3] = {0, 0, 0};
    // SYSTEMINI row 20 RESERVE1: 1 = data selection not restricted per operator.
    std::int32_t NoRestriction = 0;
    // "サーバのデータの場所": the data place the data list is kept in.
    std::int32_t DataPlace = 0;
    // "和暦表示区分": 1 = dates on screen are era dates ("令和 6年 4月 1日").
    bool ShowWareki = false;
    // The highest VERSION row of the system database (0.0.0 when unreadable).
    TDataVersion SystemVersion;

    // Flag n (from 1) of Reserve4: bit n-1. Flag 1 automates the shared-data get and store.
    bool Flag(int n) const { return n >= 1 && n <= 31 && ((Reserve4 >> (n - 1)) & 1) != 0; }

    const Column* Find(std::string_view name) const;  // any letter case
    std::optional<std::int64_t> Integer(std::string_view name) const;
    void SetText(std::string_view name, std::string text);  // only columns the row has
    // The data folder the operator used last ("DataDir"), trailing blanks removed.
    std::string DataDir() const;
};

// The operator's SYSREG value (整数) that switches dates on screen to era dates.
inline constexpr const char* kShowWarekiKey = "和暦表示区分";

// Colours stored for an operator without a row of his own.
inline constexpr std::int32_t kNetColor = 14155735;
inline constexpr std::int32_t kPLineColor = 30976;
inline constexpr std::int32_t kWhite = 16777215;
inline constexpr std::int32_t kDefaultGradColor2 = 12303291;

}  // namespace rendo
