// The group dispatcher of the OMC link.
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/RoutingDataMessages.h"

// Routes one received OMC message to the handler of its group: the first byte selects the group,
// the handler gets the whole message with its header, and its result is passed back. A null
// message or one shorter than the header is logged and dropped with 0, so the handlers can read
// the header bytes without checking again. An unlisted group is also logged and gives 0.
int HandleOMCMessage(const char* message, int length)
{
    if (message == nullptr || length < static_cast<int>(sizeof(MsgHeader))) {
        log_error("HandleOMCMessage: message of %d bytes is shorter than its header, dropped", length);
        return 0;
    }
    // The cast keeps group bytes of 128 and above positive where char is signed: 0xFF becomes 255
    // and ends in the default case.
    int group = static_cast<unsigned char>(message[0]);
    switch (group) {
    case 0:
        return HandleIntercomRadioGrpMsg(message, length);
    case 1:
        return HandleConferenceGrpMsg(message, length);
    case 3:
        return HandleRoutingDataGrpMsg(message, length);
    case 5:
        return HanleOMCBoardControlGrpMsg(message, length);
    case 7:
        return HandleOMCServerPerformanceManagement(message, length);
    case 8:
        return HandleGuSipGrpMsg(message, length);
    case 10:
        return HandleGUSystemCallsOmcGrpMsg(message, length);
    case 11:
        return HandleOMCIndicationsGrpMsg(message, length);
    case 12:
        return HandleUserLogonGrpMsg(message, length);
    case 13:
        return HandleOMCUserConfigGrpMsg(message, length);
    case 14:
        return HandleGuLoadReleaseGrpMsg(message, length);
    case 15:
        return HandleConfigKTRNSysGrpMsg(message, length);
    case 17:
        return HandleGuLoadSystemParamsGrpMsg(message, length);
    case 18:
        return HandlePrimaryBackupOmcGrpMsg(message, length);
    case 19:
        return HandleDrawerPlanGrpMsg(message, length);
    default:
        log_error("Group Msg Type %x len=%d", group, length);
        return 0;
    }
}
