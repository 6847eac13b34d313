#pragma once
// The application context: every process-wide record, created by main() and passed by
// reference. Each record's owner adds it here.

#include "env/env_context.h"

namespace rendo {

struct AppContext : EnvContext {
    using EnvContext::EnvContext;
};

}  // namespace rendo
