#include "acc/app_context.h"
