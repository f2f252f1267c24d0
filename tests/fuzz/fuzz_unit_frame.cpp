// The unit-message dispatcher over one frame body from a unit: any bytes, up to the 5000 a frame carries, in a
// block of exactly the received length. Each input is handled twice: first with no set-up at all (no unit
// database: every stamped reply is dropped), then with a unit database that holds the unit with a request
// outstanding (stamp kUnitStamp, also the pending configuration-request time), so stamped replies get through.
// No main window or dialog exists (their handles name no window): what is handed on is copied and dropped.
#include "FuzzMessages.h"

#include "comm/DeviceTCPClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        fuzz::InitOnce();
        fuzz::SetAbsentWindows();
        return true;
    }();
    (void)ready;
    SetPendingGUConfigRequestTime(fuzz::kUnitStamp);
    {
        fuzz::Body body(data, size);
        handleTargetMsg(body.Data(), body.Length(), fuzz::kUnitIpText);
    }
    {
        fuzz::OneUnitDatabase units;
        fuzz::Body body(data, size);
        handleTargetMsg(body.Data(), body.Length(), fuzz::kUnitIpText);
    }
    return 0;
}
