// The OMC message groups besides the login and the routing data: the handlers the dispatcher calls on the
// client task's thread, the senders of their requests, the two FTP site records and the pending
// territory-configuration sequence number.
//
// Every handler first checks the message against its layout: a message shorter than its layout, or whose
// counts pass their limits, is logged and dropped whole.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <utility>

// ---- FTP sites ----
#pragma pack(push, 1)
struct FtpSiteInfo {
    DWORD ipNet;
    char userName[16];
    char password[16];
};
#pragma pack(pop)
static_assert(sizeof(FtpSiteInfo) == 36);
static_assert(offsetof(FtpSiteInfo, userName) == 4);
static_assert(offsetof(FtpSiteInfo, password) == 20);

constexpr int FTP_SITE_OMC = 0;
constexpr int FTP_SITE_GU = 1;

void SetFtpSiteCredentials(DWORD ipNet, const char* user, const char* password, int selector);
void SetFtpSiteIp(DWORD ipNet, int selector);
FtpSiteInfo GetOMCFtpSite();
FtpSiteInfo GetGUFtpSite();
void SetFtpSiteFromMsg(const char* message, int length, int selector);

// ---- Pending territory-configuration request ----
void SetTerrConfigReplySeqNum(DWORD sequenceNumber);
DWORD GetTerrConfigReplySeqNum();

// ---- Sizes ----
constexpr int SYSTEM_PARAMS_RECORD_MAX = 2246;  // sSystemParamsRecord
constexpr int SYSTEM_PARAMS_MSG_SIZE = 2256;    // header, two bytes, the record
constexpr int OMC_PERFORMANCE_MSG_SIZE = 180;
constexpr int CONFERENCE_LIST_MAX_BODY = 2801;
constexpr int SYSTEM_ALARM_MSG_SIZE = 222;
constexpr int PSTN_REPORT_MSG_SIZE = 4829;
constexpr int DELETE_DEVICE_MSG_SIZE = 14;
constexpr int DEVICE_RECORD_MSG_SIZE = 1703;
constexpr int TERRITORY_REPLY_MSG_SIZE = 54;
constexpr int MOVE_COUNTY_MSG_SIZE = 48;
constexpr int MOVE_COUNTY_ACK_MIN_SIZE = 28;
constexpr int OMC_MODE_MSG_SIZE = 20;
constexpr int TALK_PATH_REPLY_MIN_SIZE = 185;
constexpr int GROUP_TABLE_MSG_SIZE = 58;

// ---- Senders (0 or -1) ----
int SendGetSystemParametersMsg(BYTE requester);
int SendSetSystemParametersMsg(const BYTE* record, int length);
int SendGetOMCServerPerformanceMsg();
int SendConnectionTableRequest();
int SendLoadGUEncryptionKeyMsg(BYTE* message, int length);
int SendGetActiveKTRNEncryptionKeyMsg(BYTE* message, int length);
int SendInstallOMCReleaseMsg(BYTE* message, int length);
int SendGetOMCReleaseListMsg();
int SendDownloadGUReleaseMsg(BYTE* message, int length, BOOL last);
int SendActivateGUReleaseMsg(BYTE* message, int length, BOOL last);
int SendCancelLoadGUReleaseMsg(BYTE* message, int length);
int SendRemoveOMCReleaseMsg(BYTE* message, int length);
int SendSetActiveOMCReleaseMsg(BYTE* message, int length);
int SendUpdateGUAuxFilesMsg(BYTE* message, int length);
int SendSetActiveOMCSystemParamsMsg(BYTE* message, int length);
// message may be null: an 8-byte header alone is sent.
int SendGUSystemRebootMsg(BYTE id, BYTE* message, int length);
int SendGUSystemRoutingMsg(BYTE id, BYTE* message, int length);
int SendGUSystemReportMsg(BYTE id, BYTE* message, int length);
int SendGULoadSystemParamsMsg(BYTE id, BYTE* message, int length);

// ---- Other operations ----
DWORD WaitForOMCSystemParams();
int HandleOMCUpdateNotification(const char* message, int size);
int GetResourceNameForId(WORD resIdNet, char* buffer, std::size_t size);
// Looks up the resources whose ids stand at offsets 8 and 10 of the message; 0, or -1 when one is missing (or
// the message is too short to hold both ids).
int FindTwoResources(const char* message, int length, std::pair<ResourceDBIter, bool>* first,
                     std::pair<ResourceDBIter, bool>* second);

// ---- Handlers (message = the whole received body, header included) ----
int HandleIntercomRadioGrpMsg(const char* message, int length);
int HandleConferenceGrpMsg(const char* message, int length);
int HanleOMCBoardControlGrpMsg(const char* message, int length);
int HandleOMCServerPerformanceManagement(const char* message, int length);
int HandleGuSipGrpMsg(const char* message, int length);
int HandleGUSystemCallsOmcGrpMsg(const char* message, int length);
int HandleOMCIndicationsGrpMsg(const char* message, int length);
int HandleOMCUserConfigGrpMsg(const char* message, int length);
int HandleGuLoadReleaseGrpMsg(const char* message, int length);
int HandleConfigKTRNSysGrpMsg(const char* message, int length);
int HandleGuLoadSystemParamsGrpMsg(const char* message, int length);
int HandlePrimaryBackupOmcGrpMsg(const char* message, int length);
int HandleDrawerPlanGrpMsg(const char* message, int length);

// Resets the FTP sites and the pending sequence number (start state).
void ResetOmcGroupsState();
