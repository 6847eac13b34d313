#pragma once
// The process-wide environment record and the values kept beside it.

#include <cstdint>
#include <string>

namespace rendo {

struct TSystemDef {
    std::int32_t GroupId = 10000;
    std::string IniFile;
    std::string LoginUser;
    std::string SystemDir;
    std::string UserDataDir;
    std::string DataDir;
    std::string ExeDir;
    std::string BaseDir;
    std::string PrintDir, HelpDir, SqlDir;
    std::string IniDir, LogDir, TempDir;
    std::string WorkDir;
    std::string ViewDir;
    std::string SysDir;
    std::string ServerName;
    std::uint8_t GoGlobal = 0;
    std::uint8_t GroupMode = 0;
    std::uint8_t ServerFlag = 0;
    std::string DbUser = "ORVANE";
    std::string DbPassword;  // filled from the settings; never logged
    std::string ComputerName;
    std::string AppCaption;
    std::string AppCaption2;
    std::string DataVersionText;
    std::int32_t WindowsMajor = 0;
    std::int32_t MenuHeight = 0;
    std::int32_t Reserved = 0;
    std::int32_t FrameHeight = 0;
    std::int32_t CaptionHeight = 0;
    std::int32_t ExtraFrame = 0;
    std::int32_t SharedAuto = 0;
    std::int32_t LastVerifyFailed = 0;
    std::int32_t VerifyData = 0;  // 1: verify the data when it is opened
};

}  // namespace rendo
