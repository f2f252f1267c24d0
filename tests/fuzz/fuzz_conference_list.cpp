// The conference list driven by what the OMC sends: conference-list and single-conference messages, link messages,
// member updates and member details, in any order. After every step each conference in use holds at most 15
// members and counts exactly the member-detail entries it uses.
#include "FuzzSupport.h"

#include "database/ConferenceList.h"

#include <string>

namespace {

// Plays the input as a script of up to 64 operations on one CConferenceList that starts fresh for
// each input. Each step takes a byte for the operation and a byte for the conference index, then
// the operands its case reads, so what one step consumes decides where the next begins.
// CheckInvariants runs after every step, which ties a broken count to the operation just made.
// kOpCount must stay last, as it is the modulus that turns a byte into an operation.
enum Op : uint8_t {
    kInsertList,
    kInsertOne,
    kLinkFromMsg,
    kAddMember,
    kRemoveMember,
    kSetDetail,
    kClearDetail,
    kRemove,
    kUpdateMember,
    kUpdateDescription,
    kLinkTwo,
    kPrint,
    kOpCount
};

// Lets the detail operations, which take a name, reach a conference picked by index. strnlen stops
// at the end of confName, so a name filling the whole array without a NUL is not read past; an
// index without a record gives an empty name.
std::string ConfNameAt(CConferenceList& list, int index)
{
    sConfRecord* record = list.GetConfRecord(index);
    return record != nullptr ? std::string(record->confName, strnlen(record->confName, sizeof record->confName))
                             : std::string();
}

void CheckInvariants(CConferenceList& list)
{
    if (list.GetConfCount() < 0 || list.GetConfCount() > MAX_CONFERENCES)
        fuzz::Fail("conference count out of range");
    for (int i = 0; i < list.GetConfCount(); ++i) {
        const sConfRecord& record = *list.GetConfRecord(i);
        if (record.membersNum > MAX_CONF_MEMBERS)
            fuzz::Fail("a conference holding more than 15 members");
        // An entry counts as used when its member name is not empty; its other fields play no
        // part.
        int used = 0;
        for (const sConfMemberDetail& detail : record.memberDetails)
            used += detail.memberName[0] != '\0' ? 1 : 0;
        if (record.memberDetailsNum != used)
            fuzz::Fail("a conference's member-detail count differs from the entries in use");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    fuzz::Reader in(data, size);
    CConferenceList list;
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        const uint8_t op = in.Byte() % kOpCount;
        // The signed cast gives -128 to 127 (byte 0xFF becomes -1), so negative and too large
        // indices reach the list as well.
        const int index = static_cast<int8_t>(in.Byte());
        switch (op) {
        case kInsertList:
        case kInsertOne:
        case kLinkFromMsg: {
            std::string message = in.Bytes(in.Word() % 4096);
            const BYTE* bytes = reinterpret_cast<const BYTE*>(message.data());
            if (op == kInsertList)
                list.InsertConferenceList(bytes, message.size());
            else if (op == kInsertOne)
                list.InsertConferenceListFromMsg(bytes, message.size());
            else
                list.LinkConferencesFromMsg(index, static_cast<int8_t>(in.Byte()), bytes, message.size());
            break;
        }
        case kAddMember:
            list.AddUserToConfRecord(index, in.Word());
            break;
        case kRemoveMember:
            list.RemoveUserFromConfRecord(index, static_cast<int8_t>(in.Byte()));
            break;
        // Separate statements fix the order in which the operands are read. Passing c_str() cuts
        // each text at its first NUL byte.
        case kSetDetail: {
            const int entry = static_cast<int8_t>(in.Byte());
            std::string member = in.Bytes(in.Byte() % 32);
            std::string text = in.Bytes(in.Byte() % 40);
            list.SetConfMemberDetail(ConfNameAt(list, index).c_str(), entry, member.c_str(), text.c_str());
            break;
        }
        case kClearDetail:
            list.ClearConfMemberDetail(ConfNameAt(list, index).c_str(), static_cast<int8_t>(in.Byte()));
            break;
        case kRemove:
            list.RemoveConfRecordByIx(index);
            break;
        case kUpdateMember: {
            // Read into a local first: C++ leaves the evaluation order of arguments open, so two
            // reads inside one call could swap the values between builds.
            const WORD bridge = in.Word();
            list.UpdateConfMemberInConfRecord(bridge, in.Word());
            break;
        }
        case kUpdateDescription: {
            const WORD bridge = in.Word();
            std::string text = in.Bytes(in.Byte() % 32);
            list.UpdateConfMemberInConfRecord(bridge, text.c_str(), in.Word());
            break;
        }
        case kLinkTwo:
            list.LinkTwoConferences(index, static_cast<int8_t>(in.Byte()));
            break;
        case kPrint: {
            std::string text;
            std::string timeText;
            list.GetConfDescription(index, text, timeText);
            list.PrintConferences();
            break;
        }
        }
        CheckInvariants(list);
    }
    return 0;
}
