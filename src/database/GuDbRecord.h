// A gateway unit's entry in the unit database: the persisted head (also the record of
// MiniRoutingTBL.bin) and the connection part, which lives only in memory.
#pragma once

#include "database/ByteOrder.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <cstddef>

// Local-area-mode flag of the head.
constexpr BYTE GU_WIDE_AREA_MODE = 0;   // "Wide Area Mode"
constexpr BYTE GU_LOCAL_AREA_MODE = 1;  // "Local Area Mode": the unit takes this tool's system profile

// Link state of the connection part.
constexpr DWORD GU_LINK_CONNECTED = 0;       // connected, or never lost
constexpr DWORD GU_LINK_LOSS_REPORTED = 1;   // the reconnect timer runs
constexpr DWORD GU_LINK_CLOSED_BY_TOOL = 2;  // closed when a conflicting unit was replaced; no loss report

// Modes of the connection part.
constexpr DWORD GU_MODE_NONE = 0;  // a fresh record
constexpr DWORD GU_MODE_NORMAL = 1;
constexpr DWORD GU_MODE_FIRST_CONNECT = 5;  // a unit added by IP makes its first connection

#pragma pack(push, 1)

struct sGuDbHead {
    WORD guIdNet;  // 0 = not yet known (added by IP, id not yet reported)
    BYTE zero2[2];
    DWORD guIpNet;       // 10.0.0.1: reached over the direct local connection
    BYTE localAreaMode;  // GU_LOCAL_AREA_MODE or GU_WIDE_AREA_MODE
    BYTE zero9[7];
};

#pragma pack(pop)

static_assert(sizeof(sGuDbHead) == 16);
static_assert(offsetof(sGuDbHead, guIdNet) == 0);
static_assert(offsetof(sGuDbHead, zero2) == 2);
static_assert(offsetof(sGuDbHead, guIpNet) == 4);
static_assert(offsetof(sGuDbHead, localAreaMode) == 8);
static_assert(offsetof(sGuDbHead, zero9) == 9);

// The connection part of a unit's entry. A fresh record is all zero.
struct GUConnectionData {
    DWORD addUpdateResourceFlag = 0;  // request stamp of an add/update request
    DWORD removeCardConfigMsgFlag = 0;
    DWORD spareRequest = 0;
    DWORD audioMonitoringFlag = 0;
    DWORD spareRequests[2] = {};  // with the four above: the six request words reset together
    BYTE connectedToOtherCT = 0;  // 1: another configuration tool holds the unit
    DWORD otherCTIpNet = 0;       // address of that tool
    DWORD reconnectTimerId = 0;   // the 20-second reconnect timer, 0 when none runs
    DWORD connectAllPending = 0;  // set while a connect-all run waits for the unit
    DWORD linkState = GU_LINK_CONNECTED;
    DWORD guMode = GU_MODE_NONE;
    int socket = 0;  // 0 or the invalid-socket value when there is none
    // The receive buffer of one frame is the unit's receive task's own: it lives exactly as long as the link.
    HANDLE receiveThread;  // none when null
};

struct sGuDbRecord {
    sGuDbHead head = {};
    GUConnectionData connection;
};
