/*
 * Copies each record field of another context into this one, leaving Ui as it is because a
 * reference cannot be reseated.
 */
#include "env/env_context.h"

namespace rendo {

void EnvContext::CopyRecordsFrom(const EnvContext& other) {
    Tool = other.Tool;
    SysDef = other.SysDef;
    ProgramKind = other.ProgramKind;
    RunMode = other.RunMode;
    CoopEdition = other.CoopEdition;
    AppInfo = other.AppInfo;
    Prd = other.Prd;
}

}  // namespace rendo
