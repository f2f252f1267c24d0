/*
 * Keeps a fixed-size table of conferences in memory, filled from peer messages and from direct
 * calls. Records in use sit packed at the front, so searches by name or bridge id stop at
 * m_confCount, the next free slot is m_confCount itself, and a removal moves the last record into
 * the gap. An index is therefore good only until the next removal. Messages go through
 * InsertConferenceList, which reserves a slot with TakePlaceForNewConference and then fills it
 * with InsertNewConfRecord, in that order. Bridge and member ids stay in network order throughout
 * and are converted just for the log.
 */
#include "database/ConferenceList.h"
#include "baselib/config_helpers.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace {

// The atomic covers the pointer alone, not the records behind it.
std::atomic<CConferenceList*> g_conferenceList{nullptr};

// Turns seconds since the epoch into ctime text in local time, without its line end. An empty
// string means the time could not be converted.
std::string TimeText(DWORD seconds)
{
    const std::time_t value = seconds;
    // ctime_r needs at least 26 bytes: 24 characters of date, the newline and the terminator.
    char text[32] = {};
    if (ctime_r(&value, text) == nullptr) {
        return {};
    }
    std::string result = text;
    if (!result.empty() && result.back() == '\n') {
        result.pop_back();
    }
    return result;
}

// A conference as a peer sent it: every text terminated within its field, counts within limits.
void TerminateConferenceTexts(sConfRecord& record)
{
    // The last byte is overwritten whatever it holds, so a text that fills its whole field loses
    // its final character.
    record.confName[sizeof record.confName - 1] = '\0';
    record.linkedConfName[sizeof record.linkedConfName - 1] = '\0';
    record.description[sizeof record.description - 1] = '\0';
    for (sConfMemberDetail& detail : record.memberDetails) {
        detail.memberName[sizeof detail.memberName - 1] = '\0';
        detail.text[sizeof detail.text - 1] = '\0';
    }
}

// The number of member-detail entries in use is counted from the entries themselves: a peer's count (0 to 255 for
// four entries) is never taken as it came, and an entry filled with an empty name stays free.
void RecountMemberDetails(sConfRecord& record)
{
    BYTE used = 0;
    for (const sConfMemberDetail& detail : record.memberDetails) {
        if (detail.memberName[0] != '\0') {
            ++used;
        }
    }
    // This is a count, not a highest position: with names in entries 0 and 2 the result is 2, so
    // readers still have to look through all the entries.
    record.memberDetailsNum = used;
}

}  // namespace

// Returns null when no list is registered, so callers must check.
CConferenceList* GetConferenceList()
{
    return g_conferenceList.load();
}

// The first list built registers itself. One built while another is registered leaves the pointer
// alone, because the exchange succeeds only from null.
CConferenceList::CConferenceList() : m_records(MAX_CONFERENCES)
{
    CConferenceList* none = nullptr;
    g_conferenceList.compare_exchange_strong(none, this);
}

// The pointer is cleared only if it still refers to this object, so destroying an unregistered
// list does not unregister the one in use.
CConferenceList::~CConferenceList()
{
    CConferenceList* self = this;
    g_conferenceList.compare_exchange_strong(self, nullptr);
}

std::string CConferenceList::ConfName(const sConfRecord& record)
{
    return TextFromField(record.confName, sizeof record.confName);
}

sConfRecord* CConferenceList::GetConfRecord(int index)
{
    return CheckIndexRange(index, MAX_CONFERENCES) ? &m_records[index] : nullptr;
}

// The id is returned in network order. 0xFFFF stands for a bad index, which is checked against the
// table size and not against the records in use.
WORD CConferenceList::GetConfBridgeUniqueId(int index)
{
    if (!CheckIndexRange(index, MAX_CONFERENCES)) {
        log_error("GetConfBridgeUniqueId invalid conference index %d.", index);
        return 0xFFFF;
    }
    return m_records[index].bridgeUniqueIdNet;
}

// Compares whole names, case included, over the records in use and returns the first match or -1.
// The name must not be null, as it is compared with a std::string.
int CConferenceList::FindConfRecordByName(const char* name)
{
    for (int i = 0; i < m_confCount; ++i) {
        if (ConfName(m_records[i]) == name) {
            return i;
        }
    }
    return -1;
}

// Expects the id in network order, as stored. On a miss the caller's name is left untouched.
int CConferenceList::FindConfNameByBridgeUniqueId(WORD bridgeIdNet, std::string& name)
{
    for (int i = 0; i < m_confCount; ++i) {
        if (m_records[i].bridgeUniqueIdNet == bridgeIdNet) {
            name = ConfName(m_records[i]);
            return i;
        }
    }
    // Converted so that the log shows the real number: id 258 is stored as bytes 01 02, which read
    // unconverted on a little-endian machine would print as 513.
    log_message(4, "FindConfNameByBridgeUniqueId no conference record with user bridge %d.", NetToHost16(bridgeIdNet));
    return -1;
}

// Only reports the slot and does not reserve it. Until IncConfCount runs, a second call gives the
// same index.
int CConferenceList::FindEmptyRecord()
{
    if (m_confCount < MAX_CONFERENCES) {
        return m_confCount;
    }
    log_error("FindEmptyRecord no empty conference record.");
    return -1;
}

// Reserves a slot and returns 0 with its index, or an error code with index unchanged. The
// conference passed in must not be a record of this list: the removal and the clearing below could
// wipe it before it is copied.
int CConferenceList::TakePlaceForNewConference(const sConfRecord& conference, int& index)
{
    const std::string name = ConfName(conference);
    // 1. At most 15 members.
    if (conference.membersNum > MAX_CONF_MEMBERS) {
        log_error("TakePlaceForNewConference cannot insert new conference %s. Conference resources number is %d, "
                  "must be less or equal to %d!",
                  name.c_str(), conference.membersNum, MAX_CONF_MEMBERS);
        return CONF_TOO_MANY_MEMBERS;
    }
    // 2. A full list.
    if (m_confCount >= MAX_CONFERENCES) {
        return CONF_LIST_FULL;
    }
    // 3. A conference of that name is replaced.
    const int sameName = FindConfRecordByName(name.c_str());
    // Must come before the free slot is looked up, since the removal lowers m_confCount. With 5
    // records in use and one replaced, the count drops to 4 and the new conference goes to index
    // 4.
    if (sameName >= 0) {
        RemoveConfRecordByIx(sameName);
    }
    // 4. The next free record takes the conference, without link and members.
    index = FindEmptyRecord();
    sConfRecord& record = m_records[index];
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, &conference, CONF_BLOCK_SIZE);
    // Needed after every raw copy of a block, because the copy brings back whatever the sender
    // left in the last byte of each text.
    TerminateConferenceTexts(record);
    RecountMemberDetails(record);
    record.linkedConfName[0] = '\0';
    record.membersNum = 0;
    IncConfCount();
    // 5.
    log_message(3, "TakePlaceForNewConference for new conference ix %d %s", index, name.c_str());
    return 0;
}

// Fills a slot that TakePlaceForNewConference has already counted. It does not raise m_confCount
// itself, so a record written to an uncounted slot would not be found by the searches.
void CConferenceList::InsertNewConfRecord(const sConfRecord& conference, int index)
{
    if (index == -1) {
        log_error("InsertNewConfRecord cannot insert new conference %s.", ConfName(conference).c_str());
        return;
    }
    if (!CheckIndexRange(index, MAX_CONFERENCES)) {
        return;
    }
    sConfRecord& record = m_records[index];
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, &conference, CONF_BLOCK_SIZE);
    TerminateConferenceTexts(record);
    RecountMemberDetails(record);
    if (record.membersNum > MAX_CONF_MEMBERS) {
        record.membersNum = MAX_CONF_MEMBERS;
    }
    // The bound is fixed before the loop because AddUserToConfRecord can raise record.membersNum
    // while the loop runs.
    const int membersNum = record.membersNum;
    for (int i = 0; i < membersNum; ++i) {
        AddUserToConfRecord(index, conference.membersIdNet[i]);
    }
}

// The body is one count byte followed by that many blocks of CONF_BLOCK_SIZE bytes. Returns the
// index of the last conference stored, or -1 if the body is malformed or nothing was stored, which
// includes a count of 0.
int CConferenceList::InsertConferenceList(const BYTE* body, std::size_t length)
{
    if (length < 1) {
        log_error("InsertConferenceList, message of %zu bytes holds no conference count", length);
        return -1;
    }
    const int confNum = body[0];
    if (confNum > MAX_CONFERENCES_IN_LIST_MSG) {
        log_error("InsertConferenceList, conferences number is %d, greater than maximum %d", confNum,
                  MAX_CONFERENCES_IN_LIST_MSG);
        return -1;
    }
    // Three conferences need 1 + 3 * CONF_BLOCK_SIZE bytes. The whole length is checked before the
    // first insert, so a short message changes nothing; extra bytes at the end are ignored.
    const std::size_t needed = 1 + static_cast<std::size_t>(confNum) * CONF_BLOCK_SIZE;
    if (length < needed) {
        log_error("InsertConferenceList, message of %zu bytes is shorter than its %d conferences (%zu bytes)", length,
                  confNum, needed);
        return -1;
    }
    int lastIndex = -1;
    for (int i = 0; i < confNum; ++i) {
        // Starts zeroed because only CONF_BLOCK_SIZE bytes are copied in; whatever the record
        // holds beyond the block stays zero.
        sConfRecord conference = {};
        std::memcpy(&conference, body + 1 + static_cast<std::size_t>(i) * CONF_BLOCK_SIZE, CONF_BLOCK_SIZE);
        TerminateConferenceTexts(conference);
        int index = -1;
        const int result = TakePlaceForNewConference(conference, index);
        if (result != 0) {
            log_error("InsertConferenceList, cant insert conference %s, error %d", ConfName(conference).c_str(),
                      result);
            // A refused conference is skipped and the rest of the message is still processed.
            continue;
        }
        InsertNewConfRecord(conference, index);
        lastIndex = index;
    }
    return lastIndex;
}

// Wraps the single conference of this message as a list of one, so it passes through the same
// checks as a full list. The time and description have their own places in the message and are set
// afterwards.
int CConferenceList::InsertConferenceListFromMsg(const BYTE* message, std::size_t length)
{
    if (length < CONF_MSG_TIME_OFFSET + sizeof(DWORD)) {
        log_error("InsertConferenceListFromMsg, message of %zu bytes is shorter than %zu", length,
                  CONF_MSG_TIME_OFFSET + sizeof(DWORD));
        return -1;
    }
    // The first byte is the conference count, 1; the block follows it.
    BYTE body[1 + CONF_BLOCK_SIZE] = {1};
    std::memcpy(body + 1, message + CONF_MSG_BLOCK_OFFSET, CONF_BLOCK_SIZE);
    const int index = InsertConferenceList(body, sizeof body);
    if (index >= 0) {
        DWORD timeNet = 0;
        std::memcpy(&timeNet, message + CONF_MSG_TIME_OFFSET, sizeof timeNet);
        // Kept in host order, since TimeText reads it as plain seconds.
        m_records[index].confTime = NetToHost32(timeNet);
        // Reads no further than the size of the description field, so the text in the message need
        // not be terminated.
        const std::string description = TextFromField(
            reinterpret_cast<const char*>(message + CONF_MSG_DESCRIPTION_OFFSET), sizeof m_records[index].description);
        CopyText(m_records[index].description, sizeof m_records[index].description, description.c_str());
    }
    return index;
}

// Removes only the record asked for: an index that is not in use changes nothing.
void CConferenceList::RemoveConfRecordByIx(int index)
{
    if (!CheckIndexRange(index, MAX_CONFERENCES) || !IsIndexInUse(index)) {
        log_error("RemoveConfRecordByIx illegal ix %d", index);
        return;
    }
    const int confNum = m_confCount;
    const std::string name = ConfName(m_records[index]);
    m_records[index].membersNum = 0;
    if (confNum > 1) {
        // The last record fills the gap to keep the used ones packed. Removing index 1 of 5 moves
        // record 4 to index 1, clears slot 4 and leaves a count of 4. An index held for the moved
        // record is now stale.
        m_records[index] = m_records[confNum - 1];
    }
    std::memset(&m_records[confNum - 1], 0, sizeof(sConfRecord));
    DecConfCount();
    log_message(2, "Removed RemoveConfRecordByIx ix %d [%s], confNum = %d", index, name.c_str(), confNum);
}

int CConferenceList::RemoveConfRecordByName(const char* name)
{
    const int index = FindConfRecordByName(name);
    if (index < 0) {
        return -1;
    }
    RemoveConfRecordByIx(index);
    return 0;
}

void CConferenceList::RemoveConfRecordByBridgeUniqueId(WORD bridgeIdNet)
{
    for (int i = 0; i < m_confCount; ++i) {
        if (m_records[i].bridgeUniqueIdNet == bridgeIdNet) {
            // The search has to stop here: the removal has put another record at i and shortened
            // the list.
            RemoveConfRecordByIx(i);
            return;
        }
    }
}

// Returns the new member count, CONF_MEMBER_EXISTS for a duplicate, or -1. Room is checked first,
// so a full conference gives -1 even for someone who is already a member.
int CConferenceList::AddUserToConfRecord(int index, WORD memberIdNet)
{
    if (!CheckIndexRange(index, MAX_CONFERENCES)) {
        return -1;
    }
    sConfRecord& record = m_records[index];
    if (record.membersNum >= MAX_CONF_MEMBERS) {
        log_error("AddUserToConfRecord activeMembersNum = %d", record.membersNum);
        return -1;
    }
    if (FindUserInConfRecord(index, memberIdNet) >= 0) {
        return CONF_MEMBER_EXISTS;
    }
    record.membersIdNet[record.membersNum] = memberIdNet;
    IncConfMemberCount(index);
    return record.membersNum;
}

// Removes only the member asked for: a position that holds no member changes nothing.
int CConferenceList::RemoveUserFromConfRecord(int index, int position)
{
    if (position < 0 || position >= MAX_CONF_MEMBERS || !CheckIndexRange(index, MAX_CONFERENCES)) {
        return -1;
    }
    sConfRecord& record = m_records[index];
    const int membersNum = record.membersNum;
    if (membersNum == 0) {
        return 0;
    }
    if (position >= membersNum) {
        return -1;
    }
    const int last = membersNum - 1;
    if (position != last) {
        // The last member takes the freed place, so order is not kept. With members 10, 20, 30,
        // 40, removing position 1 leaves 10, 40, 30 and returns 3.
        record.membersIdNet[position] = record.membersIdNet[last];
    }
    record.membersIdNet[last] = 0;
    DecConfMemberCount(index);
    return record.membersNum;
}

int CConferenceList::FindUserInConfRecord(int index, WORD memberIdNet)
{
    if (!CheckIndexRange(index, MAX_CONFERENCES)) {
        return -1;
    }
    const sConfRecord& record = m_records[index];
    // The stored count is capped so that a bad value cannot lead the loop past the id array.
    const int membersNum = record.membersNum < MAX_CONF_MEMBERS ? record.membersNum : MAX_CONF_MEMBERS;
    for (int i = 0; i < membersNum; ++i) {
        if (record.membersIdNet[i] == memberIdNet) {
            return i;
        }
    }
    return -1;
}

// The id is in network order. 0 means a bad index or position, and is also what a place emptied by
// RemoveUserFromConfRecord holds.
WORD CConferenceList::GetConfMember(int index, int position)
{
    if (!CheckIndexRange(index, MAX_CONFERENCES) || !CheckIndexRange(position, MAX_CONF_MEMBERS)) {
        return 0;
    }
    return m_records[index].membersIdNet[position];
}

int CConferenceList::UpdateConfMemberInConfRecord(WORD bridgeIdNet, WORD memberIdNet)
{
    std::string confName;
    const int index = FindConfNameByBridgeUniqueId(bridgeIdNet, confName);
    if (index < 0) {
        std::string memberName;
        // The name serves only the log line below; without a routing table it stays empty.
        if (CRoutingTblIterator* db = GetRoutingTbl()) {
            db->GetResourceNameById(memberIdNet, memberName);
        }
        log_error("UpdateConfMemberInConfRecord, cant update member %s %d in conference with bridge %d, conference not "
                  "found",
                  memberName.c_str(), NetToHost16(memberIdNet), NetToHost16(bridgeIdNet));
        return -1;
    }
    if (FindUserInConfRecord(index, memberIdNet) < 0) {
        AddUserToConfRecord(index, memberIdNet);
    }
    return 0;
}

// Despite sharing its name with the overload above, this one touches no members: it sets the time
// and description. confTime is expected in host order, as GetConfDescription formats it without
// conversion.
void CConferenceList::UpdateConfMemberInConfRecord(WORD bridgeIdNet, const char* text, DWORD confTime)
{
    std::string confName;
    const int index = FindConfNameByBridgeUniqueId(bridgeIdNet, confName);
    if (index < 0) {
        log_error("UpdateConfMemberInConfRecord, cant update conference with bridge %d, conference not found",
                  NetToHost16(bridgeIdNet));
        return;
    }
    m_records[index].confTime = confTime;
    CopyText(m_records[index].description, sizeof m_records[index].description, text);
}

void CConferenceList::GetConfDescription(int index, std::string& text, std::string& timeText)
{
    // Both texts are cleared first, so a bad index gives empty strings and not the caller's old
    // values.
    text.clear();
    timeText.clear();
    if (!CheckIndexRange(index, MAX_CONFERENCES)) {
        return;
    }
    const sConfRecord& record = m_records[index];
    text = TextFromField(record.description, sizeof record.description);
    timeText = TimeText(record.confTime);
}

// Overwrites the entry whether or not it was in use. An empty memberName frees it, since the
// recount goes by the first byte of the name.
void CConferenceList::SetConfMemberDetail(const char* confName, int entryIndex, const char* memberName,
                                          const char* text)
{
    const int index = FindConfRecordByName(confName);
    if (index < 0 || entryIndex < 0 || entryIndex >= CONF_MEMBER_DETAILS_NUM) {
        return;
    }
    sConfRecord& record = m_records[index];
    sConfMemberDetail& detail = record.memberDetails[entryIndex];
    detail.index = static_cast<BYTE>(entryIndex);
    CopyText(detail.memberName, sizeof detail.memberName, memberName);
    CopyText(detail.text, sizeof detail.text, text);
    RecountMemberDetails(record);
}

void CConferenceList::ClearConfMemberDetail(const char* confName, int entryIndex)
{
    const int index = FindConfRecordByName(confName);
    if (index < 0 || entryIndex < 0 || entryIndex >= CONF_MEMBER_DETAILS_NUM) {
        return;
    }
    sConfRecord& record = m_records[index];
    // Blanking the name is enough to free the entry; its text stays until the entry is written
    // again.
    record.memberDetails[entryIndex].memberName[0] = '\0';
    RecountMemberDetails(record);
}

// The linked name alone decides whether a link exists. linkedBridgeUniqueIdNet may hold an old
// value and means nothing while the name is empty.
bool CConferenceList::IsConferenceLinked(int index)
{
    return CheckIndexRange(index, MAX_CONFERENCES) && m_records[index].linkedConfName[0] != '\0';
}

// The id is in network order. Returning int keeps -1 apart from every 16-bit id, 0xFFFF included.
int CConferenceList::GetLinkedBridgeId(int index)
{
    if (!IsConferenceLinked(index)) {
        return -1;
    }
    return m_records[index].linkedBridgeUniqueIdNet;
}

// Looks at one direction only: whether the second conference's link names the first one's bridge.
// If just one side has been cleared, swapping the arguments can change the answer.
bool CConferenceList::AreConferencesLinked(int index1, int index2)
{
    if (!CheckIndexRange(index1, MAX_CONFERENCES) || !IsConferenceLinked(index2)) {
        return false;
    }
    return m_records[index2].linkedBridgeUniqueIdNet == m_records[index1].bridgeUniqueIdNet;
}

void CConferenceList::LinkTwoConferences(int index1, int index2)
{
    if (!CheckIndexRange(index1, MAX_CONFERENCES) || !CheckIndexRange(index2, MAX_CONFERENCES)) {
        return;
    }
    sConfRecord& first = m_records[index1];
    sConfRecord& second = m_records[index2];
    // Copies by the size of the destination, so confName must be at least as large as
    // linkedConfName, and the two must be the same size for the terminator to be carried over.
    std::memcpy(first.linkedConfName, second.confName, sizeof first.linkedConfName);
    first.linkedBridgeUniqueIdNet = second.bridgeUniqueIdNet;
    std::memcpy(second.linkedConfName, first.confName, sizeof second.linkedConfName);
    second.linkedBridgeUniqueIdNet = first.bridgeUniqueIdNet;
}

void CConferenceList::LinkConferencesFromMsg(int index1, int index2, const BYTE* message, std::size_t length)
{
    // Only the end of the second id is checked, so the other three fields read below must lie
    // before it in the message.
    if (length < CONF_LINK_MSG_SECOND_ID_OFFSET + sizeof(WORD)) {
        log_error("LinkConferencesFromMsg, message of %zu bytes is too short", length);
        return;
    }
    if (!CheckIndexRange(index1, MAX_CONFERENCES) || !CheckIndexRange(index2, MAX_CONFERENCES)) {
        return;
    }
    sConfRecord& first = m_records[index1];
    sConfRecord& second = m_records[index2];
    const auto text = [message](std::size_t offset) {
        return TextFromField(reinterpret_cast<const char*>(message + offset), sizeof(sConfRecord::linkedConfName));
    };
    CopyText(first.linkedConfName, sizeof first.linkedConfName, text(CONF_LINK_MSG_SECOND_NAME_OFFSET).c_str());
    // Read without conversion because ids are stored in network order, ready to compare with
    // bridgeUniqueIdNet.
    first.linkedBridgeUniqueIdNet = LoadRaw16(message + CONF_LINK_MSG_SECOND_ID_OFFSET);
    CopyText(second.linkedConfName, sizeof second.linkedConfName, text(CONF_LINK_MSG_FIRST_NAME_OFFSET).c_str());
    second.linkedBridgeUniqueIdNet = LoadRaw16(message + CONF_LINK_MSG_FIRST_ID_OFFSET);
}

void CConferenceList::ClearConfLink(int index)
{
    if (CheckIndexRange(index, MAX_CONFERENCES)) {
        ClearConfLinkOfRecord(m_records[index]);
    }
}

// Appends the local time of day, as in "_14:05:09", and shortens the name to make room for it.
void CConferenceList::MakeUniqueConfName(std::string& name)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    const std::string suffix = Format("_%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    // One byte is kept for the terminator and 9 for the suffix: a 32-byte field would leave 22
    // characters of the original name. Cutting the name first keeps the suffix whole when the
    // result is stored.
    const std::size_t maxName = sizeof(sConfRecord::confName) - 1 - suffix.size();
    if (name.size() > maxName) {
        name.resize(maxName);
    }
    name += suffix;
}

void CConferenceList::PrintConferences()
{
    if (m_confCount == 0) {
        log_message(4, "There is no conferences.");
    } else {
        log_message(4, "Conferences:");
    }
    for (int i = 0; i < m_confCount; ++i) {
        PrintConfRecord(m_records[i]);
    }
}

void CConferenceList::ClearConferences()
{
    m_confCount = 0;
    // Clearing by memset, like the block copies, requires sConfRecord to stay a plain structure; a
    // member such as std::string would be corrupted.
    std::memset(m_records.data(), 0, m_records.size() * sizeof(sConfRecord));
}

int CConferenceList::GetConfMemberCount(int index)
{
    return CheckIndexRange(index, MAX_CONFERENCES) ? m_records[index].membersNum : 0;
}

// Does not check the limit; AddUserToConfRecord makes sure there is room before calling it.
void CConferenceList::IncConfMemberCount(int index)
{
    if (CheckIndexRange(index, MAX_CONFERENCES)) {
        ++m_records[index].membersNum;
    }
}

// Must not be called at a count of zero; RemoveUserFromConfRecord returns early in that case.
void CConferenceList::DecConfMemberCount(int index)
{
    if (CheckIndexRange(index, MAX_CONFERENCES)) {
        --m_records[index].membersNum;
    }
}

void CConferenceList::ClearConfLinkOfRecord(sConfRecord& record)
{
    // The linked bridge id is left as it is, because IsConferenceLinked goes by the name. The
    // other conference's side of the link is not touched and needs its own call.
    record.linkedConfName[0] = '\0';
}

void CConferenceList::PrintConfRecord(const sConfRecord& record)
{
    log_message(2, "conf_name: <%s>", ConfName(record).c_str());
    log_message(2, "bridge: ID: %d", NetToHost16(record.bridgeUniqueIdNet));
    log_message(2, "members num: %d", record.membersNum);
    const int membersNum = record.membersNum < MAX_CONF_MEMBERS ? record.membersNum : MAX_CONF_MEMBERS;
    for (int i = 0; i < membersNum; ++i) {
        log_message(2, "ID: %d", NetToHost16(record.membersIdNet[i]));
    }
}
