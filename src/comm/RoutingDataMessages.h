// The routing-data group (3) of the OMC link: resources, groups, the territory tables, the talk-path
// table and the end of a download. Territory and group tables are written straight into the system
// database on the receiving thread; resources and talk paths go to the main window as copies of the
// bytes as received, and the main window checks and applies them (SET_ROUTING_TABLE empties the resource
// DB, the groups' members and the PSAPs' resources there, once the message has passed its check).
//
// A territory or group table is checked whole before any of it is applied: a message shorter than its
// head, a count over its limit or entries that run past the received length drop the message with a log
// line, and nothing of it is applied (no date is stored either). A resource message without its head or
// with more entries than the main window's copy holds is dropped here the same way.
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"

#include <cstddef>

// Message ids of the routing-data group.
constexpr BYTE SET_ROUTING_TABLE = 0;
constexpr BYTE UPDATE_ROUTING_ENTITY = 1;
constexpr BYTE REMOVE_ROUTING_ENTITY = 2;
constexpr BYTE SET_ALL_GROUPS = 3;
constexpr BYTE UPDATE_GROUPS = 4;
constexpr BYTE REMOVE_GROUPS = 5;
constexpr BYTE SET_PSAP_TABLE_MSG = 6;
constexpr BYTE UPDATE_PSAP_TABLE_MSG = 7;
constexpr BYTE DELETE_FROM_PSAP_TABLE_MSG = 8;
constexpr BYTE SET_COUNTY_TABLE_MSG = 9;
constexpr BYTE UPDATE_COUNTY_TABLE_MSG = 10;
constexpr BYTE DELETE_FROM_COUNTY_TABLE_MSG = 11;
constexpr BYTE SET_REGION_TABLE_MSG = 12;
constexpr BYTE UPDATE_REGION_TABLE_MSG = 13;
constexpr BYTE DELETE_FROM_REGION_TABLE_MSG = 14;
constexpr BYTE SET_ORGANIZATION_TABLE_MSG = 17;
constexpr BYTE UPDATE_ORGANIZATION_TABLE_MSG = 18;
constexpr BYTE DELETE_FROM_ORGANIZATION_TABLE_MSG = 19;
constexpr BYTE SET_CONNECTION_TABLE_MSG = 20;
constexpr BYTE END_UPDATE_DATA = 22;
constexpr BYTE ADMIN_SET_ALL_GROUPS = 23;
constexpr BYTE ADMIN_UPDATE_GROUPS = 24;
constexpr BYTE CONNECTION_TABLE_ADDITIONAL_DATA = 25;

// Limits and sizes.
constexpr int TERRITORY_TABLE_MAX = 120;
constexpr int TERRITORY_DELETE_MAX = 2000;
constexpr int GROUPS_MAX = 20;         // a count of 21 or more is refused
constexpr int ADMIN_GROUPS_MAX = 100;  // a count of 101 or more is refused
constexpr int REMOVE_GROUPS_MAX = 1000;
constexpr int TERRITORY_HEAD_SIZE = 41;
constexpr int TERRITORY_MSG_HEAD_SIZE = 14;
constexpr int GROUPS_MSG_HEAD_SIZE = 32;
constexpr int GROUP_ENTRY_SIZE = 45;

int HandleRoutingDataGrpMsg(const char* message, int length);

// The readers (message = the whole received body).
void FillPSAPsFromMsg(const char* message, int length);
void UpdatePSAPsFromMsg(const char* message, int length);
void DeletePSAPsFromMsg(const char* message, int length);
void FillCountiesFromMsg(const char* message, int length);
void UpdateCountiesFromMsg(const char* message, int length);
void DeleteCountiesFromMsg(const char* message, int length);
void FillRegionsFromMsg(const char* message, int length);
void UpdateRegionsFromMsg(const char* message, int length);
void DeleteRegionsFromMsg(const char* message, int length);
void FillOrganizationsFromMsg(const char* message, int length);
void DeleteOrganizationsFromMsg(const char* message, int length);
void FillGroupsFromMsg(const char* message, int length, const char* kind);
void RemoveGroupsFromMsg(const char* message, int length);
// 0 when handed over, -1 when the message was dropped.
int UpdateResourcesFromOMC(const char* message, int length);
int DeleteResourcesFromOMC(const char* message, int length);
int ForwardConnectionTableMsg(const char* message, int length);
int ForwardConnectionTableAdditionalData(const char* message, int length);

bool CheckGroupsDatabaseChanged(int groupCount, const char* siteText);
