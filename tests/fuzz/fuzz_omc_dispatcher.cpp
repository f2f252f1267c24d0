// The OMC group dispatcher over one received body: any bytes, up to the 5000 a frame carries, in a block of exactly
// the received length. No main window or dialog exists (their handles name no window), so what the handlers hand
// on is copied and dropped as not delivered; prompts are answered. A territory reply, a move-county acknowledge and
// a server-mode change are pending with fixed numbers, and a login was asked for as "admin", so the accepting paths
// are reachable too. Only a refused login (group 12) may end the connection: every other message gives 0, and no
// message gives a positive result.
#include "FuzzMessages.h"

#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyEvents.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    SetUpOnce();
    // An accepted reply clears what was pending: set again for every input.
    SetTerrConfigReplySeqNum(fuzz::kTerritorySequence);
    SetPendingOMCModeChangeIp(fuzz::PendingModeChangeIpNet());
    fuzz::Body body(data, size);
    int result = HandleOMCMessage(body.Data(), body.Length());
    bool login = body.Length() > 0 && static_cast<BYTE>(body.Data()[0]) == USER_LOGON_GRP;
    if (result > 0 || (result != 0 && !login))
        fuzz::Fail("a message other than a refused login would end the OMC connection");
    return 0;
}
