#pragma once
// The process-wide records of the environment layer. main() creates one context (the
// application context of the acc layer derives from this) and passes it by reference.

#include <cstdint>
#include <string>
#include <utility>

#include "env/app_info.h"
#include "env/product_settings.h"
#include "env/system_def.h"
#include "env/tool_settings.h"
#include "platform/run_mode.h"
#include "platform/user_interface.h"

namespace rendo {

struct EnvContext {
    // The tool settings default to those of this process; a test passes its own.
    explicit EnvContext(UserInterface& ui, TToolSettings tool = ReadToolSettings()) : Ui(ui), Tool(std::move(tool)) {}
    virtual ~EnvContext() = default;
    EnvContext(const EnvContext&) = delete;
    EnvContext& operator=(const EnvContext&) = delete;

    // Every record of `other`; the user interface stays this context's own.
    void CopyRecordsFrom(const EnvContext& other);

    UserInterface& Ui;
    TToolSettings Tool;
    TSystemDef SysDef;
    std::uint8_t ProgramKind = 0;
    rendo::RunMode RunMode = rendo::RunMode::StandAlone;
    std::uint8_t CoopEdition = 0;
    TAppInfoRec AppInfo;
    TProductSettings Prd;
};

}  // namespace rendo
