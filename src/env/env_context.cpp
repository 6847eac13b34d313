#include "env/env_context.h"
