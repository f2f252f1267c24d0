// The unit messenger's dispatch over one datagram: any bytes, up to 5000, in a block of the received length and
// the NUL the messenger puts after it. Each input comes twice from the same unit address: first with no unit
// database (dropped at the address filter), then with the unit in the unit database, so it reaches the group
// handlers. The replies a messenger awaits only after its own request (device data, DB_UPDATE_MSG, audio
// settings) stop at that check: the dispatch makes a messenger of its own that awaits nothing. The statistics and
// release-load windows "exist" (their handles name no window), so their handlers copy and drop what they hand on.
#include "FuzzMessages.h"

#include "comm/UdpMessanger.h"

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
        fuzz::Body body(data, size, 1);
        DispatchUnitDatagram(body.Data(), body.Length(), fuzz::UnitIpNet());
    }
    {
        fuzz::OneUnitDatabase units;
        fuzz::Body body(data, size, 1);
        DispatchUnitDatagram(body.Data(), body.Length(), fuzz::UnitIpNet());
    }
    return 0;
}
