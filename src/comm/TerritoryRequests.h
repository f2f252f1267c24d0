// Territory requests to the OMC (message group 15): the territory request that adds, modifies or removes a PSAP,
// county or region, the add-region request with its regional site, and the move-county request; the one pending
// request (its sequence number, the operation text and the entity's name) and the wait for its reply.
//
// One request at a time: a request is refused with a box while another one waits for its reply. The pending
// sequence number is never 0 (0 means nothing pending); the OMC client thread clears it when the matching reply
// arrives, the reply wait when it times out. The wait reports a time-out on the GUI thread.
#pragma once

#include "database/TerritoryRecords.h"
#include "platform/WinTypes.h"

#include <ctime>
#include <string>

constexpr BYTE TERRITORY_CONFIG_GRP = 15;
constexpr int TERRITORY_REQUEST_SIZE = 54;
constexpr int ADD_REGION_REQUEST_SIZE = 259;
constexpr int MOVE_COUNTY_REQUEST_SIZE = 76;
constexpr DWORD TERR_CONFIG_REPLY_WAIT_MS = 5000;

// Operation codes (message ids of group 15).
constexpr BYTE TERR_ADD_PSAP = 3;
constexpr BYTE TERR_REMOVE_PSAP = 4;
constexpr BYTE TERR_MODIFY_PSAP = 5;
constexpr BYTE TERR_ADD_COUNTY = 6;
constexpr BYTE TERR_REMOVE_COUNTY = 7;
constexpr BYTE TERR_MODIFY_COUNTY = 8;
constexpr BYTE TERR_ADD_REGION = 9;
constexpr BYTE TERR_REMOVE_REGION = 10;
constexpr BYTE TERR_MODIFY_REGION = 11;
constexpr BYTE TERR_MOVE_COUNTY = 22;

// What the add-region dialog collected.
struct AddRegionValues {
    std::string name;
    std::string sipProxyText = "0.0.0.0";  // dotted decimal
    DWORD firewallIpHost = 0;
    BOOL keyExchange = FALSE;
    DWORD networkAddressHost = 0;  // only with key exchange
    BYTE prefixLength = 0;         // only with key exchange
};

// ---- Messages (exact bytes) ----
// The sequence number of a request sent at time now: the low 16 bits of the time, 1 when those are 0.
WORD TerritorySequenceFor(std::time_t now);
// The 54-byte territory request: header (group 15, id code, the sequence number's bytes least significant first),
// 4 reserved bytes, the 41-byte record head from 12, the extra byte over byte 52 when it is not 0.
void BuildTerritoryRequest(BYTE code, const sTerritoryHead& head, BYTE extra, WORD sequence,
                           BYTE (&message)[TERRITORY_REQUEST_SIZE]);
// The 259-byte add-region request; the pre-shared key is the regional site's initial key.
void BuildAddRegionRequest(const AddRegionValues& values, WORD stateIdHost, WORD sequence,
                           const std::string& preSharedKey, BYTE (&message)[ADD_REGION_REQUEST_SIZE]);
// The 76-byte move-county request: the move number at 24 (as the machine holds it), the county head (parent = the
// new region) at 32, the old region id at 73.
void BuildMoveCountyRequest(const sTerritoryHead& county, WORD oldRegionIdNet, DWORD moveNumber,
                            BYTE (&message)[MOVE_COUNTY_REQUEST_SIZE]);

// ---- Senders (GUI thread). Each returns TRUE when it refused the request and sent nothing ----
BOOL SendAddModifyTerrConfigMsgToOmc(BYTE code, sTerritoryHead head, const char* operation, BYTE extra);
BOOL SendMoveTerrConfMsgToOmc(BYTE code, sTerritoryHead county, const char* operation, WORD oldRegionIdNet);
// Refused also when the pre-shared key setting is empty or not 10 lower-case letters (a box says so).
BOOL SendAddRegionRequestToOmc(const AddRegionValues& values);

// ---- The pending request ----
void SetTerrRequest(const std::string& operation, const std::string& name);
std::string GetTerrRequestOperation();
std::string GetTerrRequestName();
// The move-county number the move's reports and results must carry: a non-zero flag makes a new one from the
// current time (never 0), zero clears it; Get gives it, 0 when nothing is awaited.
void SetMoveCountySeqNum(int flag = 1);
DWORD GetMoveCountySeqNum();
// Starts the wait for the reply to the request pending with the sequence number; TRUE when its thread runs.
BOOL StartTerrConfigReplyWait(DWORD sequence);
// The wait's time-out: clears the pending number when it is still the request's, and has the GUI thread show
// "Can't <operation> <name>" (the operation's first letter in lower case).
void TerrConfigReplyTimedOut(DWORD sequence);
// The box's text for the pending request.
std::string TerrConfigTimeOutText();

// ---- The pre-shared key setting of new regional sites ----
// Application-profile value RegionalSite/PreSharedKey: 10 lower-case letters, no built-in value.
constexpr const char* PRE_SHARED_KEY_SECTION = "RegionalSite";
constexpr const char* PRE_SHARED_KEY_ENTRY = "PreSharedKey";
std::string ReadRegionPreSharedKey();
bool IsValidPreSharedKey(const std::string& key);
