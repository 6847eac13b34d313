#pragma once
// The process-wide records of the environment layer. main() creates one context (the
// application context of the acc layer derives from this) and passes it by reference.

#include <cstdint>
#include <string>

#include "env/app_info.h"
#include "env/product_settings.h"
#include "env/system_def.h"
#include "platform/user_interface.h"

namespace rendo {

struct EnvContext {
    explicit EnvContext(UserInterface& ui) : Ui(ui) {}
    virtual ~EnvContext() = default;
    EnvContext(const EnvContext&) = delete;
    EnvContext& operator=(const EnvContext&) = delete;

    UserInterface& Ui;
    TSystemDef SysDef;
    std::uint8_t ProgramKind = 0;
    std::uint8_t RunMode = 0;  // 0 stand-alone, 1 client, 2 third mode
    std::uint8_t CoopEdition = 0;
    TAppInfoRec AppInfo;
    TProductSettings Prd;
};

}  // namespace rendo
