// The OMC answers the administration and system-load windows read: alarm records and history packets, report
// packets, user records and user lists, messenger messages and release-load answers. The first input byte picks
// the reader; the rest is the answer, in a block of exactly its length, so any read past it is reported.
#include "FuzzMessages.h"

#include "admin/AlarmRecord.h"
#include "admin/AlarmsListCtrl.h"
#include "admin/MessengerMessages.h"
#include "admin/ReportDlg.h"
#include "admin/UserConfigMessages.h"
#include "sysload/ReleaseLoadMessages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void DecodeOneAlarm(const BYTE* bytes, std::size_t length)
{
    // A live alarm is handed over as a whole record: what was received, zero-filled to the record's size.
    sAlarmRecord record{};
    std::memcpy(&record, bytes, std::min(length, sizeof(record)));
    sAlarmListRow row{};
    DecodeAlarmRecord(record, 0, nullptr, row);
}

void ReadUsersList(const BYTE* bytes, std::size_t length)
{
    UsersListPacket packet;
    if (!ReadUsersListPacket(bytes, length, packet))
        return;
    // Every entry the reader vouches for must lie inside the answer.
    volatile BYTE sink = 0;
    for (int i = 0; i < packet.count; ++i) {
        const BYTE* entry = reinterpret_cast<const BYTE*>(&packet.entries[i]);
        for (std::size_t b = 0; b < sizeof(sUserListEntry); ++b)
            sink = static_cast<BYTE>(sink ^ entry[b]);
    }
}

void ReadLoadAnswer(const BYTE* bytes, std::size_t length)
{
    const LoadAnswer answer = ParseLoadAnswer(bytes, static_cast<int>(length));
    if (answer.entries.size() > length)
        __builtin_trap();  // more entries than bytes: the count was not checked against the length
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static bool ready = false;
    if (!ready) {
        fuzz::InitOnce();
        ready = true;
    }
    if (size == 0)
        return 0;
    const uint8_t which = data[0];
    fuzz::Body body(data + 1, size - 1);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(body.Data());
    const std::size_t length = static_cast<std::size_t>(body.Length());
    switch (which % 7) {
    case 0:
        DecodeOneAlarm(bytes, length);
        break;
    case 1:
        AlarmsPacketRecordCount(bytes, length);
        break;
    case 2:
        CReportDlg::ReportRecordCount(bytes, length);
        break;
    case 3:
        UserRecordGroupCount(bytes, length);
        break;
    case 4:
        ReadUsersList(bytes, length);
        break;
    case 5: {
        MessengerMessage message;
        ReadMessengerMessage(bytes, length, message);
        break;
    }
    default:
        ReadLoadAnswer(bytes, length);
        break;
    }
    return 0;
}
