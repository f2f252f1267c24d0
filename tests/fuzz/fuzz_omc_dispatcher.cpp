// The OMC group dispatcher over one received body: any bytes, up to the 5000 a frame carries, in a block of exactly
// the received length. No main window or dialog exists (their handles name no window), so what the handlers hand
// on is copied and dropped as not delivered; prompts are answered. A territory reply, a move-county acknowledge and
// a server-mode change are pending with fixed numbers, and a login was asked for as "admin", so the accepting paths
// are reachable too.
#include "FuzzMessages.h"

#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyEvents.h"

namespace
{

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzz::InitOnce();
    fuzz::SetAbsentWindows();
    LoginData request{};
    std::memcpy(request.userName, "admin", 5);
    SetLoginRequestData(request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    SetUpOnce();
    // An accepted reply clears what was pending: set again for every input.
    SetTerrConfigReplySeqNum(fuzz::kTerritorySequence);
    SetPendingOMCModeChangeIp(fuzz::PendingModeChangeIpNet());
    fuzz::Body body(data, size);
    HandleOMCMessage(body.Data(), body.Length());
    return 0;
}
