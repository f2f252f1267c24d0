// Shared by the routing-data fuzz targets: a small loaded system database with its groups, and the OMC link's
// state that the group-3 readers look at.
#pragma once

#include "FuzzDatabase.h"

#include "comm/OmcMainWindow.h"
#include "database/RoutingTblFiles.h"

namespace fuzz {

// The small system loaded, with groups 1 and 2 and the link connected (no main window: copies are freed).
inline void LoadSmallSystem(FuzzDatabase& fdb)
{
    static const std::string routing = EncodeRoutingTblBin(SmallSystem());
    fdb.Put(ROUTING_BIN_SLOT, &routing);
    fdb.db->LoadRoutingTblFiles(fdb.files);
    fdb.db->AddGroup(HostToNet32(1), "One", 2);
    fdb.db->AddGroup(HostToNet32(2), "Two", 5);
    SetOMCConnectionState(OMC_STATE_CONNECTED);
}

}  // namespace fuzz
