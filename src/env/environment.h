#pragma once
// The environment step of start-up: folders, working folders and the [LOCAL] settings.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "env/env_context.h"

namespace rendo {

// What() is the text to show the user.
class EnvironmentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the environment step looks. FromSystem() asks the machine; tests fill their own.
struct EnvironmentFolders {
    std::string ProgramFolder;
    std::string CommonAppData;  // empty: no data folder
    std::string Documents;
    std::string SystemDirectory;
    static EnvironmentFolders FromSystem();
};

// Screen metrics. There is no system source for them here; these are a usual desktop's.
struct ScreenMetrics {
    std::int32_t MenuHeight = 20;
    std::int32_t CaptionHeight = 23;
    std::int32_t FrameHeight = 4;
};

// Extra height that a thick window frame adds.
constexpr std::int32_t ExtraFrameFor(std::int32_t frameHeight) { return frameHeight > 4 ? 2 * (frameHeight - 4) : 0; }

inline constexpr const char* kInitFailedText = "アプリケーションの初期化に失敗しました。\r%sを終了します。";
inline constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。";
// An application information folder that leads out of its parent folder ("..") or to "/".
inline constexpr const char* kBadAppInfoFolderText =
    "アプリケーション情報(AppInfo.ini)のフォルダ名が正しくありません。\r%s\r\"..\" やルートフォルダは指定できません。";
inline constexpr const char* kNotSetUpText = "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";

// `format` with its "%s" replaced by `text`.
std::string FormatText(const std::string& format, const std::string& text);

// Fills ctx.SysDef from ctx.AppInfo and the folders, makes the working folders and reads [LOCAL]
// of the local settings file (writing the file with defaults when it is missing or [LOCAL] is
// empty). On failure throws EnvironmentError with the text to show.
void InitEnvironment(EnvContext& ctx, const EnvironmentFolders& folders = EnvironmentFolders::FromSystem(),
                     const ScreenMetrics& metrics = ScreenMetrics{});

}  // namespace rendo
