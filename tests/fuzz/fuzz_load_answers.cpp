// The OMC answers of the unit operations, the audio key and the system-parameters versions (groups 10, 14 and
// 17), and the move-county reports, fed through the OMC group dispatcher into the real windows, open for the whole
// run on an offscreen screen. The first input byte picks the group, the second the state every window is put in
// (never the details state, whose answer opens a modal sheet) and whether the listed units await an OMC
// acknowledgement (status 9) or their own answers (status 10); the rest is the received body from its id on, in a
// block of exactly its length. Group 15 stands for the move-county reports, handed to the move-county window with
// their length (as the main window passes them on) and carrying the awaited sequence number. Prompts are answered.
#include "FuzzDatabase.h"
#include "FuzzMessages.h"

#include "comm/OmcClient.h"
#include "comm/OmcMessages.h"
#include "comm/TerritoryRequests.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/SystemParamsDBDlg.h"
#include "sysload/SystemParamsLoadDlg.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <QApplication>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr BYTE kGroups[] = {10, 14, 17, 15};
constexpr int kStates[] = {0, 2, 3, 9, 10, 14, 16};

struct Windows {
    CRoutingTblIterator db;
    std::vector<CSystemLoadDlg*> open;
    CMoveTerrDlg* moveTerr = nullptr;
};

// Units 1 to 3 (radio, radio, workstation), each a row of every window.
void AddUnits(CRoutingTblIterator& db)
{
    for (WORD unit = 1; unit <= 3; ++unit) {
        const DWORD ipHost = 0x7F003000u + unit;
        sGuDbRecord record;
        record.head.guIdNet = htons(unit);
        record.head.guIpNet = htonl(ipHost);
        record.connection.socket = INVALID_SOCKET;
        db.InsertGuIntoGUDB(record);
        const std::string name = "Unit" + std::to_string(unit);
        db.InsertResourceRecord(fuzz::MakeResource(unit, static_cast<WORD>(100 + unit), name.c_str(), ipHost,
                                                   unit == 3 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO, 0));
    }
}

Windows& OpenWindows()
{
    static Windows* windows = nullptr;
    if (windows != nullptr)
        return *windows;
    static int argc = 1;
    static char name[] = "fuzz_load_answers";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
    fuzz::InitOnce();
    windows = new Windows;
    AddUnits(windows->db);
    const ResourceDBIter none{};
    OpenAudioKeyDlg(&windows->db, FALSE, nullptr, none, FALSE);
    OpenSystemRebootDlg(&windows->db, FALSE, TRUE, nullptr, none, FALSE);
    OpenWSTerminalServiceDlg(&windows->db, FALSE, TRUE, nullptr, none, FALSE);
    OpenSystemParamsLoadDlg(&windows->db, FALSE, TRUE, nullptr, none, FALSE);
    OpenSystemParamsDBDlg(&windows->db, none, FALSE);
    OpenMoveTerrDlg(&windows->db, none, FALSE);
    for (CSystemLoadDlg* dialog : std::initializer_list<CSystemLoadDlg*>{
             GetAudioKeyDlgInstance(), GetSystemRebootDlgInstance(), GetWSTerminalServiceDlgInstance(),
             GetSystemParamsLoadDlgInstance(), GetSystemParamsDBDlgInstance()})
        if (dialog != nullptr)
            windows->open.push_back(dialog);
    windows->moveTerr = GetMoveTerrDlgInstance();
    if (windows->open.size() != 5 || windows->moveTerr == nullptr)
        fuzz::Fail("a system-load window did not open");
    return *windows;
}

void PutInState(CSystemLoadDlg& dialog, int state, int unitStatus)
{
    dialog.KillTimer(SL_PORTION_TIMER);
    dialog.Control().m_nState = state;
    for (WORD unit = 1; unit <= 3; ++unit)
        dialog.Control().SetGUStatus(htons(unit), unitStatus);
}

}  // namespace

// The font library keeps its caches for the life of the process, filled when a window first lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OpenWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Windows& windows = OpenWindows();
    if (size < 3)
        return 0;
    const BYTE group = kGroups[data[0] % std::size(kGroups)];
    const int state = kStates[(data[1] & 0x7F) % std::size(kStates)];
    const int unitStatus = (data[1] & 0x80) != 0 ? GU_STATUS_ACTIVATION_ACKED_BY_OMC : GU_STATUS_ACTIVATION_SENT;
    for (CSystemLoadDlg* dialog : windows.open)
        PutInState(*dialog, state, unitStatus);
    // The body from its id on: the group byte is the one picked.
    std::vector<uint8_t> bytes(data + 1, data + size);
    bytes[0] = group;
    fuzz::Body body(bytes.data(), bytes.size());
    if (group != 15) {
        HandleOMCMessage(body.Data(), body.Length());
        return 0;
    }
    // A move-county report for the awaited move, as the main window passes it on with its length.
    SetMoveCountySeqNum(1);
    const DWORD awaited = GetMoveCountySeqNum();
    if (body.Length() >= 28)
        std::memcpy(body.Data() + 24, &awaited, sizeof awaited);
    PutInState(*windows.moveTerr, state, MOVE_COUNTY_STATE);
    const sReceivedMsg received{body.Data(), body.Length()};
    ::SendMessage(windows.moveTerr->GetSafeHwnd(), WM_MOVE_COUNTY_REPORT, 0, reinterpret_cast<LPARAM>(&received));
    return 0;
}
