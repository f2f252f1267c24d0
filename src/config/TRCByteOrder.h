// Byte order of the converted words of the unit's tone records and tone words. The swap is its own inverse: the
// same call turns network order into host order and back.
#pragma once

#include "config/RadioDBConfigData.h"

void SwapTRCFieldsByteOrder(RadioDBConfigData& block);
