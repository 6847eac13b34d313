#pragma once
// The ASCII case helpers live in the platform layer; this name stays for the callers that still use it.

#include "platform/text_case.h"
