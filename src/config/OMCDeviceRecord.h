// Builds the OMC device record of a unit from its configuration record.
#pragma once

#include "database/AddDeviceRecord.h"
#include "database/DBConfigUpdate.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>

// Finds a PSAP id (as the system database keys it) by its exact name; 0xFFFF when there is none.
using PsapIdByNameLookup = std::function<WORD(const std::string& psapName)>;

// Fills bytes 8 to 406 and the entries of the device record from a configuration record in network
// order: one entry for each radio port that is on, in port order, then one for the workstation when
// it is present. The message header and the request time (bytes 9 to 12) are left to the sender.
void BuildOMCDeviceRecord(sAddDeviceRecord& omcRecord, const DBConfigUpdate& record,
                          const PsapIdByNameLookup& getPsapIdByName);
