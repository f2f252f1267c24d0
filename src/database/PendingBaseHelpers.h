// TEMPORARY: the stand-ins that were here are now the base library's; this header only forwards to it.
// Drop this file and its .cpp and include the base library's headers directly.
#pragma once

#include "baselib/config_helpers.h"
#include "baselib/file_slot.h"
