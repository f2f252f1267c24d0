// CConferenceList: the conferences the OMC reports, in a fixed array of records. Records 0 to
// count-1 are in use, in no particular order. Used on the GUI thread only.
#pragma once

#include "database/ConferenceRecord.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

// Most conferences in one conference-list message.
constexpr int MAX_CONFERENCES_IN_LIST_MSG = 10;

// Result codes (OMC error codes).
constexpr int CONF_TOO_MANY_MEMBERS = -6;
constexpr int CONF_LIST_FULL = -12;  // "The maximum number of conferences reached."
constexpr int CONF_MEMBER_EXISTS = -14;

// Offsets inside the single-conference message and the link message.
constexpr std::size_t CONF_MSG_BLOCK_OFFSET = 9;
constexpr std::size_t CONF_MSG_DESCRIPTION_OFFSET = 289;
constexpr std::size_t CONF_MSG_TIME_OFFSET = 305;
constexpr std::size_t CONF_LINK_MSG_FIRST_NAME_OFFSET = 73;
constexpr std::size_t CONF_LINK_MSG_FIRST_ID_OFFSET = 2;
constexpr std::size_t CONF_LINK_MSG_SECOND_NAME_OFFSET = 93;
constexpr std::size_t CONF_LINK_MSG_SECOND_ID_OFFSET = 113;

class CConferenceList {
public:
    CConferenceList();
    virtual ~CConferenceList();
    CConferenceList(const CConferenceList&) = delete;
    CConferenceList& operator=(const CConferenceList&) = delete;

    sConfRecord* GetConfRecord(int index);
    int GetConfCount() const { return m_confCount; }
    WORD GetConfBridgeUniqueId(int index);
    int FindConfRecordByName(const char* name);
    int FindConfNameByBridgeUniqueId(WORD bridgeIdNet, std::string& name);
    int FindEmptyRecord();

    // A conference: its first 280 bytes as the conference block carries them.
    int TakePlaceForNewConference(const sConfRecord& conference, int& index);
    void InsertNewConfRecord(const sConfRecord& conference, int index);
    int InsertConferenceList(const BYTE* body, std::size_t length);
    int InsertConferenceListFromMsg(const BYTE* message, std::size_t length);

    void RemoveConfRecordByIx(int index);
    int RemoveConfRecordByName(const char* name);
    void RemoveConfRecordByBridgeUniqueId(WORD bridgeIdNet);

    int AddUserToConfRecord(int index, WORD memberIdNet);
    int RemoveUserFromConfRecord(int index, int position);
    int FindUserInConfRecord(int index, WORD memberIdNet);
    WORD GetConfMember(int index, int position);
    int UpdateConfMemberInConfRecord(WORD bridgeIdNet, WORD memberIdNet);
    void UpdateConfMemberInConfRecord(WORD bridgeIdNet, const char* text, DWORD confTime);
    void GetConfDescription(int index, std::string& text, std::string& timeText);
    void SetConfMemberDetail(const char* confName, int entryIndex, const char* memberName, const char* text);
    void ClearConfMemberDetail(const char* confName, int entryIndex);

    bool IsConferenceLinked(int index);
    int GetLinkedBridgeId(int index);
    bool AreConferencesLinked(int index1, int index2);
    void LinkTwoConferences(int index1, int index2);
    void LinkConferencesFromMsg(int index1, int index2, const BYTE* message, std::size_t length);
    void ClearConfLink(int index);
    static void MakeUniqueConfName(std::string& name);

    void PrintConferences();
    void ClearConferences();

    // Small helpers.
    void IncConfCount() { ++m_confCount; }
    void DecConfCount() { --m_confCount; }
    int* GetConfCountRef() { return &m_confCount; }
    int GetConfMemberCount(int index);
    void IncConfMemberCount(int index);
    void DecConfMemberCount(int index);
    static void ClearConfLinkOfRecord(sConfRecord& record);
    static void PrintConfRecord(const sConfRecord& record);

private:
    bool IsIndexInUse(int index) const { return index >= 0 && index < m_confCount; }
    static std::string ConfName(const sConfRecord& record);

    int m_confCount = 0;
    std::vector<sConfRecord> m_records;
};

// The one conference list, created by the main dialog.
CConferenceList* GetConferenceList();
