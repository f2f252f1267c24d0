// CTCPConferenceMsgs: the conference list with the handlers of the OMC's conference answers (group 1): a created
// conference enters the list, a destroyed one leaves it and frees its bridge, members are added and removed.
// Refusals arrive as negative result bytes and are shown with the OMC's error texts.
#pragma once

#include "database/ConferenceList.h"

#include <cstddef>
#include <string>

class CTCPConferenceMsgs : public CConferenceList {
public:
    ~CTCPConferenceMsgs() override;

    // The CREATE_CONFERENCE answer without its 8-byte header; 0 or -1.
    int HandleCreateConfMsg(const BYTE* body, std::size_t length);
    // The whole DESTROY_CONFERENCE message; 0 or -1.
    int HandleDestroyConfMsg(const BYTE* message, std::size_t length);
    void HandleAddUserToConfMsg(const BYTE* message, std::size_t length, int id);
    void HandleRemoveUserFromConfMsg(const BYTE* message, std::size_t length, int id);
    void RemoveConnectionsOfConfList(int index);
    void DestroyConferenceOfBridge(WORD bridgeIdNet);

private:
    static sConfRecord BuildConfRecordFromCreateMsg(const BYTE* message);
    // The members the OMC refused, shown in one box.
    static void ReportRefusedMembers(const BYTE* message);
};
