// One conference of the conference list; its first 280 bytes are also the conference block of the
// conference-list message.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr int MAX_CONFERENCES = 1250;
constexpr int MAX_CONF_MEMBERS = 15;
constexpr int CONF_MEMBER_DETAILS_NUM = 4;
constexpr std::size_t CONF_BLOCK_SIZE = 280;

#pragma pack(push, 1)

struct sConfMemberDetail {
    BYTE index;
    char memberName[20];  // empty: entry free
    char text[30];
};

struct sConfRecord {
    WORD bridgeUniqueIdNet;  // the bridge resource's id
    char confName[20];
    BYTE membersNum;                      // 0 to 15
    WORD membersIdNet[MAX_CONF_MEMBERS];  // the first membersNum are valid
    char linkedConfName[20];              // empty: not linked
    WORD linkedBridgeUniqueIdNet;
    BYTE memberDetailsNum;  // entries in use
    sConfMemberDetail memberDetails[CONF_MEMBER_DETAILS_NUM];
    char description[16];  // at most 15 characters
    DWORD confTime;        // seconds since 1970, host order
    BYTE notUsed[32];
};

#pragma pack(pop)

static_assert(sizeof(sConfMemberDetail) == 51);
static_assert(offsetof(sConfMemberDetail, memberName) == 1);
static_assert(offsetof(sConfMemberDetail, text) == 21);

static_assert(sizeof(sConfRecord) == 332);
static_assert(offsetof(sConfRecord, bridgeUniqueIdNet) == 0);
static_assert(offsetof(sConfRecord, confName) == 2);
static_assert(offsetof(sConfRecord, membersNum) == 22);
static_assert(offsetof(sConfRecord, membersIdNet) == 23);
static_assert(offsetof(sConfRecord, linkedConfName) == 53);
static_assert(offsetof(sConfRecord, linkedBridgeUniqueIdNet) == 73);
static_assert(offsetof(sConfRecord, memberDetailsNum) == 75);
static_assert(offsetof(sConfRecord, memberDetails) == 76);
static_assert(offsetof(sConfRecord, description) == CONF_BLOCK_SIZE);
static_assert(offsetof(sConfRecord, confTime) == 296);
static_assert(offsetof(sConfRecord, notUsed) == 300);
