// Writes the seed inputs of every fuzz target with the project's own writers: make_corpus <corpus folder>.
// Each target gets a few small, valid inputs in <corpus folder>/<target>/.
#include "FuzzDatabase.h"
#include "FuzzMessages.h"

#include "baselib/tcp_framing.h"
#include "comm/DownloadDateSignature.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/RadioActivityStat.h"
#include "comm/UnitMessages.h"
#include "comm/UserTypes.h"
#include "config/ConfigFile.h"
#include "config/GuRadioBtnsDescr.h"
#include "config/RadioDBConfigData.h"
#include "database/AddDeviceRecord.h"
#include "database/ConferenceList.h"
#include "database/DBConfigUpdate.h"
#include "database/GroupFile.h"
#include "database/MapPreferenceFile.h"
#include "database/MiniFiles.h"
#include "database/PermissionsFile.h"
#include "database/RoutingTblFiles.h"
#include "database/SipCallRecord.h"
#include "database/SystemParamsRecord.h"
#include "database/TerritoryFiles.h"
#include "platform/Format.h"
#include "platform/Workbook.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The corpus folder, set once by main before the first seed is written. Seed writes below it, and
// MainWindowHandlerSeeds also reads earlier seeds back from it.
fs::path g_root;

// Writes one input as a file of its own and creates the target's folder when needed. An existing
// file of the same name is replaced, so a second run does not append, and two seeds of one target
// need different names. Files left under other names stay where they are.
void Seed(const char* target, const char* name, const std::string& bytes)
{
    fs::create_directories(g_root / target);
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads in binary mode up to the end of the file. A file that cannot be opened gives an empty
// string, because the stream iterator then equals the end iterator at once.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the object as it lies in memory, padding and host byte order included. It therefore suits
// only plain records without pointers, and a field meant for the network must already be in
// network order.
template <typename T> std::string BytesOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// What send_tcp_message puts on the wire for each body.
std::string Frames(const std::vector<std::string>& bodies)
{
    int fd[2];
    // The frames go through a local socket pair so that the real sender makes them. All bodies are
    // sent before the first read, so together they must fit in the socket's buffers.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        return {};
    for (const std::string& body : bodies)
        send_tcp_message(fd[1], body.data(), static_cast<WORD>(body.size()));
    ::close(fd[1]);
    // The sending end is closed by now. The loop can thus collect what is buffered and stop when
    // recv returns 0; with that end still open, the last recv would wait for more.
    std::string wire;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd[0], buffer, sizeof buffer, 0)) > 0)
        wire.append(buffer, static_cast<std::size_t>(n));
    ::close(fd[0]);
    return wire;
}

void FrameSeeds()
{
    MsgHeader header;
    BuildMsgHeader(&header, 0x10, 0x01);
    std::string body = BytesOf(header) + "unit";
    Seed("frame_reader", "one_frame", Frames({body}));
    // The second seed puts an ordinary body, an empty one and one of 300 bytes in a single stream.
    // The reader has to find each frame's start from the lengths before it, and 300 does not fit
    // in one length byte.
    Seed("frame_reader", "three_frames", Frames({body, std::string(), std::string(300, 'x')}));
}

void IniSeeds()
{
    IniParser parser;
    std::string text;
    // Walks the variables by number and asks the parser for each one's name, type and default, so
    // a variable added below INI_VAR_COUNT gets its line without a change here.
    for (int i = 0; i < INI_VAR_COUNT; ++i) {
        IniVariable var = parser.GetVariable(static_cast<IniVar>(i));
        std::string value;
        // The value is written the way the file spells it, not the way the parser holds it. An
        // integer whose unit is "sec" is divided by 1000, so a default of 5000 is written as 5.
        if (var.typeTag == INI_TYPE_INT)
            value = std::to_string(var.unit == "sec" ? var.defaultValue.intValue / 1000 : var.defaultValue.intValue);
        else if (var.typeTag == INI_TYPE_DOUBLE)
            value = Format("%f", var.defaultValue.doubleValue);
        else if (var.typeTag == INI_TYPE_BOOL)
            value = var.defaultValue.boolValue ? "TRUE" : "FALSE";
        else
            value = var.defaultValue.text[0] != '\0' ? var.defaultValue.text : "text";
        // A text variable with an empty default has been given the word "text" above, so its line
        // still carries a value after the equals sign.
        text += var.name + "=" + value + "\r\n";
    }
    Seed("ini_file", "defaults", text);

    // Set before both the file is written and the record is made. The two come from the same
    // parser state, so the two parts of the seed describe the same settings.
    parser.SetInstallationValue(IniVar::GU_FTP_PASSWORD, "unitpass");
    std::string path = fuzz::WorkPath(CHANGEABLE_INI_FILE_NAME);
    parser.WriteChangeableIniFile(path);
    ChangeableSettings record = parser.MakeChangeableSettings();
    Seed("changeable_ini", "saved", fuzz::JoinParts({ReadFile(path), BytesOf(record)}));
}

void ConfigSeeds()
{
    auto record = std::make_unique<DBConfigUpdate>();
    auto radio = std::make_unique<RadioDBConfigData>();
    auto buttons = std::make_unique<sGuRadioBtnsDescr>();
    // Clears padding and any member defaults as well, so the three records hold nothing that could
    // differ from run to run.
    std::memset(record.get(), 0, sizeof *record);
    std::memset(radio.get(), 0, sizeof *radio);
    std::memset(buttons.get(), 0, sizeof *buttons);
    std::string path = fuzz::WorkPath("seed.cfg");
    SaveConfigFile(path, *record, *radio, *buttons);
    std::string complete = ReadFile(path);
    Seed("config_file", "complete", complete);
    // The second seed is the beginning of the first, cut at the size of a file that holds the
    // record alone. If the save failed, the text read back is empty and so are both seeds.
    Seed("config_file", "record_only", complete.substr(0, CONFIG_FILE_SIZE_RECORD_ONLY));
}

// Takes the records by value, so the caller's system keeps its names. Only the first letter of
// each name changes; the ids stay, so the file names resources that fuzz_temp_routing_bin has
// already loaded from SmallSystem.
std::vector<sRoutingTblBinRecord> Renamed(std::vector<sRoutingTblBinRecord> records)
{
    for (sRoutingTblBinRecord& record : records)
        record.resourceName[0] = 'N';
    return records;
}

void DatabaseFileSeeds()
{
    std::vector<sRoutingTblBinRecord> system = fuzz::SmallSystem();
    Seed("routing_bin", "small_system", EncodeRoutingTblBin(system));
    Seed("temp_routing_bin", "renamed", EncodeRoutingTblBin(Renamed(system)));

    std::string groups;
    // One head serves both groups, so id, name and privilege are all set again before the second
    // line is formatted. The members are taken from the system above by index (0, 1 and 3, then
    // 2), which needs at least four records there.
    sGroupHead head{};
    head.groupIdNet = HostToNet32(5);
    CopyText(head.groupName, sizeof head.groupName, "Dispatch");
    head.privilege = 2;
    groups += FormatGroupLine(head, {system[0].resourceIdNet, system[1].resourceIdNet, system[3].resourceIdNet});
    head.groupIdNet = HostToNet32(9);
    CopyText(head.groupName, sizeof head.groupName, "Fire and rescue");
    head.privilege = 1;
    groups += FormatGroupLine(head, {system[2].resourceIdNet});
    Seed("group_file", "two_groups", groups);

    // The ids link the records: the PSAP 4 has county 3 as its parent, and county 3 has region 2.
    // Changing one id means changing the parent field that refers to it.
    sTerritoryHead agency{1, "Police", 0, 0, 0, 0};
    sTerritoryHead region{HostToNet16(2), "North", 0, 0, 0, 0};
    sTerritoryHead county{HostToNet16(3), "Hill", HostToNet16(2), 0, 0, 0};
    sTerritoryHead psap{HostToNet16(4), "Centre, east", HostToNet16(3), 49.8, 18.2, 4};
    // The order agency, region, county, state, PSAP must match the slots array in
    // fuzz_territory_files. Otherwise the text of one file would be put in the slot of another.
    Seed("territory_files", "one_of_each",
         fuzz::JoinParts({FormatAgencyLine(agency), FormatRegionLine(region), FormatCountyLine(county),
                          FormatStateLine(9, "Ostrava", 50.5, 17.0, 49.0, 19.5), FormatPsapLine(psap)}));

    sGuDbHead unit{};
    unit.guIdNet = HostToNet16(1);
    unit.guIpNet = HostToNet32(0x0A000001);
    sSystemParamsRecord params;
    // The record is declared without an initializer, so whatever the defaults do not set would
    // otherwise be leftover stack bytes and change the seed between runs.
    std::memset(&params, 0, sizeof params);
    SetDefaultSystemParams(params);
    sAudioKeyBlock key{};
    std::memcpy(key.audioKey, "0123456789", 10);
    // fuzz_unit_profile assigns the parts by position: routing table, system parameters, audio
    // key.
    Seed("unit_profile", "one_unit",
         fuzz::JoinParts({EncodeMiniRoutingTbl({unit}), EncodeMiniSystemParams(params), EncodeMiniAudioKey(key)}));

    BYTE permissions[PERMISSIONS_FILE_SIZE];
    // Bytes 0, 3, 6 and so on become 1 and the others 0. None equals the 7 that
    // fuzz_permissions_file fills its table with beforehand.
    for (std::size_t i = 0; i < sizeof permissions; ++i)
        permissions[i] = static_cast<BYTE>(i % 3 == 0);
    Seed("permissions_file", "table", EncodePermissionsFile(permissions));

    // The conversion works in place, so it is done on a copy and params stays in host order. The
    // site count is set first, while the record is still in host order, and 2 is within the limit
    // that fuzz_system_params checks.
    sSystemParamsRecord network = params;
    network.regionalSitesNum = 2;
    ConvertSystemParamsByteOrder(network, SYSTEM_PARAMS_HOST_TO_NETWORK);
    Seed("system_params", "defaults_network_order", BytesOf(network));

    sResourceTerritory filter{HostToNet16(4), HostToNet16(3), HostToNet16(2), 1};
    const double area[4] = {50.0, 17.5, 49.5, 18.5};
    Seed("map_preference", "filter_and_area", FormatMapPreference(true, filter, true, area));

    DownloadDateSignature signature{};
    signature.resourceDateNet = HostToNet32(1700000000);
    signature.groupDateNet = HostToNet32(1700000100);
    signature.psapDateNet = HostToNet32(1700000200);
    // The second part is a slice of the same signature: up to 16 bytes from offset 8. A signature
    // shorter than 8 bytes would make substr throw.
    std::string bytes = BytesOf(signature);
    Seed("date_files", "signature", fuzz::JoinParts({bytes, bytes.substr(8, 16)}));

    Seed("init_cfg", "lines",
         "routingFile = RoutingTBL.txt\ngroupFile = Group.txt\npsapData = PSAPData.txt\ncountyData = "
         "CountyData.txt\nregionData = RegionData.txt\norganizationData = OrganizationData.txt\nuserIdFile = "
         "KTRN_ID.txt\n");
}

// Operation streams of the two sequence targets (see their op tables).
void ConferenceSeeds()
{
    sConfRecord conference{};
    conference.bridgeUniqueIdNet = HostToNet16(40);
    CopyText(conference.confName, sizeof conference.confName, "Morning");
    conference.membersNum = 2;
    conference.membersIdNet[0] = HostToNet16(11);
    conference.membersIdNet[1] = HostToNet16(12);
    // A byte with the value 1, then one conference block. Only the first CONF_BLOCK_SIZE bytes of
    // the record belong to the block, so anything the structure has beyond that is cut off.
    std::string list = std::string(1, '\1') + BytesOf(conference).substr(0, CONF_BLOCK_SIZE);
    std::string ops;
    ops += '\0';  // insert list
    ops += '\0';
    // The length of the list goes low byte first: a list of 300 bytes (0x012C) would give 2C, then
    // 01. It is taken from the finished list, so it stays right if the block size changes.
    ops += static_cast<char>(list.size() & 0xFF);
    ops += static_cast<char>(list.size() >> 8);
    ops += list;
    ops += '\5';  // member detail
    ops += '\0';
    ops += '\1';
    // Each of the two texts follows a byte with its length, 4 for "Anna" and 4 for "busy". A
    // changed text needs a changed length, or the operations after it are read from the wrong
    // place.
    ops += '\4';
    ops += "Anna";
    ops += '\4';
    ops += "busy";
    ops += '\3';  // add member
    ops += '\0';
    // The length is passed explicitly because the second byte is zero and would end a plain C
    // string. The two bytes are 13, low byte first.
    ops += std::string("\x0d\x00", 2);
    // The escape is octal, so this byte is 11, not 13.
    ops += '\13';  // print
    ops += '\0';
    Seed("conference_list", "insert_detail_member", ops);
}

void DatabaseOpsSeeds()
{
    std::string ops;
    // The resources come first in the stream, ahead of the group and the privileges. Each one is
    // the operation byte, the raw record and a byte with its index, 0 to 3.
    for (int i = 0; i < 4; ++i) {
        ops += '\0';  // add resource
        ops += BytesOf(fuzz::SmallSystem()[static_cast<std::size_t>(i)]);
        ops += static_cast<char>(i);
    }
    ops += '\2';  // group 1, privilege 3
    ops += '\0';
    ops += '\3';
    ops += "One";
    ops += '\3';
    ops += '\6';  // county 3 in region 1, PSAP 2 in county 3
    ops += BytesOf(sTerritoryHead{});
    // Built with an explicit length to keep the zero byte. The neighbouring strings such as "\1\2"
    // hold no zero and can be appended as they are.
    ops += std::string("\2\0", 2);
    ops += '\5';
    ops += BytesOf(sTerritoryHead{});
    ops += "\1\2";
    // An octal escape again: this operation is number 11, and the '\15' further down is number 13.
    ops += '\13';  // move PSAP 2 from county 3 to 3
    ops += "\1\2\2";
    sSipCallRecord line{};
    CopyText(line.sipPhoneName, sizeof line.sipPhoneName, "phone");
    ops += '\15';
    ops += BytesOf(line);
    ops += '\1';
    ops += '\4';  // privileges
    Seed("database_ops", "resources_groups_territories", ops);
}

// ---- Routing data ----

std::string Be16(unsigned value)
{
    // The high byte comes first whatever the host's byte order: 0x0102 gives 01 02. Bits above the
    // lowest 16 are dropped.
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Be32(unsigned long value)
{
    // Sends the upper half before the lower one, so 0x7F000105 becomes 7F 00 01 05.
    return Be16((value >> 16) & 0xFFFF) + Be16(value & 0xFFFF);
}

std::string RoutingHeader(int id)
{
    // The braces make a string of these eight bytes: the group 3, the id, a 3 and five zeros. The
    // id is cut to one byte. Offsets in the messages below count from the start of this header.
    return std::string{3, static_cast<char>(id), 3, 0, 0, 0, 0, 0};
}

std::string ResourceGroupsEntry(const sRoutingTblBinRecord& routing)
{
    // After the routing record come the number of groups, 2, and the group ids 1 and 2, in network
    // order.
    std::string entry = BytesOf(routing) + Be32(2) + Be32(1) + Be32(2);
    // Fills the unused group places with zeros up to the full entry size, so that the next entry
    // in a message starts where a reader of whole entries looks for it.
    entry.resize(sizeof(sResourceGroupsEntry), '\0');
    return entry;
}

// Layout: the header takes 8 bytes, the next number 4 and the zeros 16, so the entry count lies at
// offset 28 and the first entry at 32. RoutingDataSeeds overwrites the count by that offset, so a
// change in this prefix must be made there too.
std::string RoutingResourceMessage(int id)
{
    std::string message = RoutingHeader(id) + Be32(1) + std::string(16, '\0') + Be32(2);
    message += ResourceGroupsEntry(fuzz::SmallSystem()[0]) + ResourceGroupsEntry(fuzz::SmallSystem()[1]);
    return message;
}

std::string ConnectionTable()
{
    // Each resource id is turned to host order and back to big-endian bytes, so it ends up in
    // network order. The filled part is 8 bytes: an id, three flag bytes, the second id and a
    // final 1.
    std::string entry = Be16(NetToHost16(fuzz::SmallSystem()[0].resourceIdNet)) + std::string{1, 0, 1} +
                        Be16(NetToHost16(fuzz::SmallSystem()[1].resourceIdNet)) + std::string(1, '\1');
    // Pads the 8 bytes to the entry's fixed 185. With the 8-byte header and the 2-byte count the
    // whole message is 195 bytes long.
    entry.resize(185, '\0');
    return RoutingHeader(20) + Be16(1) + entry;
}

void RoutingDataSeeds()
{
    sTerritoryHead psap{};
    psap.idNet = HostToNet16(2);
    CopyText(psap.name, sizeof psap.name, "Psap");
    psap.parentIdNet = HostToNet16(3);
    const std::string territory = RoutingHeader(7) + Be32(1) + Be16(1) + BytesOf(psap);
    Seed("routing_messages", "psap_update", territory);
    // The list has two ids. The first, 2, is the PSAP of the update seed above; the second, 9,
    // does not occur in that seed.
    Seed("routing_messages", "psap_delete", RoutingHeader(8) + Be32(1) + Be16(2) + Be16(2) + Be16(9));
    // The name field is 40 bytes: the five letters of "Seven" and 35 zeros. The final byte 3 must
    // come right after it, so a longer name needs fewer zeros.
    Seed("routing_messages", "groups",
         RoutingHeader(4) + Be32(1) + std::string(16, '\0') + Be32(1) + Be32(7) +
             std::string("Seven").append(35, '\0') + "\3");
    Seed("routing_messages", "remove_groups", RoutingHeader(5) + Be32(1) + Be16(1) + Be32(1));
    Seed("routing_messages", "set_routing_table", RoutingResourceMessage(0));
    Seed("routing_messages", "connection_table", ConnectionTable());
    Seed("routing_messages", "end", RoutingHeader(22));

    // The same 28 bytes of prefix as in RoutingResourceMessage, so the count again lies at offset
    // 28.
    std::string removal = RoutingHeader(2) + Be32(1) + std::string(16, '\0');
    const DWORD one = 1;
    // The count is added as it lies in memory, in host order, unlike the Be32 counts of the
    // routing messages, while the resource id stays in network order.
    removal += BytesOf(one) + Be16(NetToHost16(fuzz::SmallSystem()[2].resourceIdNet));
    std::string resources = RoutingResourceMessage(1);
    const DWORD two = 2;
    // Replaces the network-order count at offset 28 with one in host order, since
    // fuzz_resource_updates gives the message straight to the database and not to the group
    // handler. Four bytes replace four, so the entries stay at offset 32.
    resources.replace(28, 4, BytesOf(two));
    Seed("resource_updates", "update_delete_table", fuzz::JoinParts({resources, removal, ConnectionTable()}));

    sAddDeviceRecord record{};
    record.guIdNet = HostToNet16(9);
    record.guIpNet = HostToNet32(0x7F000109);
    record.entriesNum = 2;
    // The ids become 90 and 91, each in group 1. The number of passes has to agree with entriesNum
    // above and with the argument of AddDeviceRecordSendLength below.
    for (int i = 0; i < 2; ++i) {
        record.entries[i].resourceIdNet = HostToNet16(static_cast<WORD>(90 + i));
        CopyText(record.entries[i].name, sizeof record.entries[i].name, i == 0 ? "Ninety" : "NinetyOne");
        record.entries[i].groups.groupCountNet = HostToNet32(1);
        record.entries[i].groups.groupIdsNet[0] = HostToNet32(1);
    }
    // Only the part that is sent for two entries is kept. The target passes the size of this part
    // as the received length, so the cut is what a real answer of two entries would look like.
    std::string device = BytesOf(record).substr(0, AddDeviceRecordSendLength(2));
    DBConfigUpdate config{};
    config.unitId = HostToNet16(5);
    CopyText(config.psapName, sizeof config.psapName, "Psap");
    config.radioPorts[0].portOn = 1;
    config.radioPorts[0].resourceId = HostToNet16(50);
    CopyText(config.radioPorts[0].name, sizeof config.radioPorts[0].name, "Fifty");
    config.workstation.wsOn = 1;
    config.workstation.resourceId = HostToNet16(59);
    CopyText(config.workstation.name, sizeof config.workstation.name, "FiftyNine");
    // The twelve zero bytes take the place of the header and stamp that ConfigRecordReply puts
    // before the same record; the record must start after them.
    Seed("unit_resources", "device_and_configuration",
         fuzz::JoinParts({device, std::string(12, '\0') + BytesOf(config)}));
}

// ---- Bodies of received messages ----

// A body of `size` bytes (at least the header): the header of (group, id), the rest zero.
std::string Body(BYTE group, BYTE id, std::size_t size)
{
    // Raising a smaller size to that of the header keeps the memcpy below inside the string.
    std::string body(size < sizeof(MsgHeader) ? sizeof(MsgHeader) : size, '\0');
    MsgHeader header;
    BuildMsgHeader(&header, group, id);
    std::memcpy(body.data(), &header, sizeof header);
    return body;
}

// Overwrites sizeof(T) bytes and neither grows the body nor checks its end, so the caller must
// have made it large enough. The type decides how much is written, which is why some callers cast,
// and the value goes in with the byte order it already has.
template <typename T> void Put(std::string& body, std::size_t offset, const T& value)
{
    std::memcpy(body.data() + offset, &value, sizeof value);
}

// The terminating zero is not copied. The text ends properly only because Body filled the rest
// with zeros, and the caller must leave room for it.
void PutText(std::string& body, std::size_t offset, const char* text)
{
    std::memcpy(body.data() + offset, text, std::strlen(text));
}

// Group 5 with id 20 gives "g05_id20"; with a third argument "refused", group 12 and id 0 give
// "g12_id00_refused". Two seeds of one target with the same group and id need that suffix, or the
// later one replaces the earlier.
std::string SeedName(BYTE group, BYTE id, const char* what = nullptr)
{
    std::string name = Format("g%02u_id%02u", group, id);
    if (what != nullptr)
        name += std::string("_") + what;
    return name;
}

void SeedBody(const char* target, BYTE group, BYTE id, const std::string& body, const char* what = nullptr)
{
    Seed(target, SeedName(group, id, what).c_str(), body);
}

std::string SystemParamsMessage(BYTE id)
{
    sSystemParamsRecord params;
    std::memset(&params, 0, sizeof params);
    SetDefaultSystemParams(params);
    // Converted before the copy into the body, because a message carries the record in network
    // order. The record starts at offset 10, right after the requester code at 9.
    ConvertSystemParamsByteOrder(params, SYSTEM_PARAMS_HOST_TO_NETWORK);
    std::string body = Body(5, id, SYSTEM_PARAMS_MSG_SIZE);
    body[9] = 3;  // the requester code after a login
    Put(body, 10, params);
    return body;
}

std::string LoginReply(const char* user, const char* version, signed char result)
{
    LoginData reply{};
    CopyText(reply.userName, sizeof reply.userName, user);
    CopyText(reply.version, sizeof reply.version, version);
    CopyText(reply.buildDate, sizeof reply.buildDate, "Jul 16 2006");
    reply.userType = USER_TYPE_LOCAL_ADMINISTRATOR;
    reply.result = result;
    std::string body = Body(12, 0, LOGIN_MSG_SIZE);
    // The login data follows the header directly. Everything the three CopyText calls and two
    // assignments leave alone is zero from the initializer.
    Put(body, sizeof(MsgHeader), reply);
    return body;
}

std::string UserRecord(BYTE id, int groups)
{
    sUserRecordHead head{};
    CopyText(head.userName, sizeof head.userName, "jnovak");
    CopyText(head.details.fullName, sizeof head.details.fullName, "Jan Novak");
    head.details.userType = USER_TYPE_REGIONAL_ADMINISTRATOR;
    // The count has to equal the number of entries written by the loop, and the body is sized from
    // the same argument, so the message is consistent in itself.
    head.groupCountNet = htonl(static_cast<DWORD>(groups));
    std::string body = Body(13, id, sizeof head + static_cast<std::size_t>(groups) * sizeof(sUserGroupEntry));
    // The head structure begins with room for the message header, which is zero here. The copy
    // skips that part; copying it too would wipe out the group and id that Body has just written.
    std::memcpy(body.data() + sizeof(MsgHeader), reinterpret_cast<const char*>(&head) + sizeof(MsgHeader),
                sizeof head - sizeof(MsgHeader));
    for (int i = 0; i < groups; ++i) {
        sUserGroupEntry entry{};
        entry.groupIdNet = htonl(static_cast<DWORD>(i + 1));
        CopyText(entry.groupName, sizeof entry.groupName, "Dispatch");
        entry.privilege = 1;
        Put(body, sizeof head + static_cast<std::size_t>(i) * sizeof entry, entry);
    }
    return body;
}

std::string UsersList(int count)
{
    std::string body = Body(13, 4, USERS_LIST_HEAD_SIZE + static_cast<std::size_t>(count) * sizeof(sUserListEntry));
    // The number of users is written twice, at 8 and at 10, in network order. Both are equal here,
    // and both match the number of entries that follow.
    Put(body, 8, htons(static_cast<WORD>(count)));
    Put(body, 10, htons(static_cast<WORD>(count)));
    for (int i = 0; i < count; ++i) {
        // The first entry is "admin" and any further one "jnovak", so a count above 2 would repeat
        // a name.
        sUserListEntry entry{};
        CopyText(entry.userName, sizeof entry.userName, i == 0 ? "admin" : "jnovak");
        CopyText(entry.fullName, sizeof entry.fullName, "Operator");
        Put(body, USERS_LIST_HEAD_SIZE + static_cast<std::size_t>(i) * sizeof entry, entry);
    }
    return body;
}

std::string ConferenceList()
{
    sConfRecord conference{};
    conference.bridgeUniqueIdNet = HostToNet16(40);
    CopyText(conference.confName, sizeof conference.confName, "Morning");
    conference.membersNum = 2;
    conference.membersIdNet[0] = HostToNet16(11);
    conference.membersIdNet[1] = HostToNet16(12);
    // The same form as the list in ConferenceSeeds, a byte 1 and one block. The callers put it
    // directly behind an 8-byte body, so it starts at offset 8.
    return std::string(1, '\1') + BytesOf(conference).substr(0, CONF_BLOCK_SIZE);
}

void OmcDispatcherSeeds()
{
    const char* t = "omc_dispatcher";
    // Group 0: talk-path replies (result at 184) and reports between two resources.
    for (BYTE id : {0, 1}) {
        std::string reply = Body(0, id, TALK_PATH_REPLY_MIN_SIZE);
        SeedBody(t, 0, id, reply, "ok");
        // The same reply again with a negative result, stored as the byte 0xFB. The suffix "error"
        // keeps it from replacing the "ok" seed of the same id.
        reply[184] = static_cast<char>(-5);
        SeedBody(t, 0, id, reply, "error");
    }
    for (BYTE id : {10, 11}) {
        std::string report = Body(0, id, 12);
        Put(report, 8, HostToNet16(11));
        Put(report, 10, HostToNet16(12));
        SeedBody(t, 0, id, report);
    }
    SeedBody(t, 1, 0, Body(1, 0, 8) + ConferenceList());
    // A whole frame: the longest body a peer can send.
    SeedBody(t, 1, 1, Body(1, 1, TCP_MAX_RCV_BODY_LENGTH), "whole_frame");
    SeedBody(t, 3, 21, Body(3, 21, 52));
    SeedBody(t, 5, 20, SystemParamsMessage(20));
    SeedBody(t, 5, 21, SystemParamsMessage(21));
    SeedBody(t, 7, 7, Body(7, 7, OMC_PERFORMANCE_MSG_SIZE));
    // The three status reports differ only in the byte at offset 8. The texts go to fixed offsets
    // 9, 37 and 101 of the 165 bytes, and the zeros between them end each text.
    for (BYTE kind : {1, 2, 3}) {
        std::string status = Body(8, 7, 165);
        status[8] = static_cast<char>(kind);
        PutText(status, 9, "127.0.0.40");
        status[35] = 2;
        PutText(status, 37, "ws-north");
        PutText(status, 101, "radio-7");
        SeedBody(t, 8, 7, status, Format("kind%u", kind).c_str());
    }
    for (BYTE id : {13, 14})
        SeedBody(t, 8, id, Body(8, id, PSTN_REPORT_MSG_SIZE));
    for (BYTE id = 4; id <= 8; ++id)
        SeedBody(t, 10, id, Body(10, id, id == 4 ? 76 : 12));
    for (BYTE id : {4, 5})
        SeedBody(t, 11, id, Body(11, id, 8) + ConferenceList());
    SeedBody(t, 11, 14, Body(11, 14, SYSTEM_ALARM_MSG_SIZE));
    for (BYTE id : {15, 20, 21})
        SeedBody(t, 11, id, Body(11, id, 64));
    // Three answers to the login as "admin" that fuzz_omc_dispatcher has asked for. The second
    // differs from the first only in its result and the third only in its version, so each leads
    // to one particular decision.
    SeedBody(t, 12, 0, LoginReply("admin", "4.3", 0), "accepted");
    SeedBody(t, 12, 0, LoginReply("admin", "4.3", -33), "refused");
    SeedBody(t, 12, 0, LoginReply("admin", "1.2", 0), "old_version");
    for (BYTE id : {0, 1, 5})
        SeedBody(t, 13, id, UserRecord(id, 2));
    SeedBody(t, 13, 2, Body(13, 2, USER_REMOVE_MESSAGE_SIZE));
    SeedBody(t, 13, 3, UserRecord(3, 1));
    SeedBody(t, 13, 4, UsersList(2));
    for (BYTE id : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 21, 22, 23})
        SeedBody(t, 14, id, Body(14, id, 29));
    SeedBody(t, 15, 0, Body(15, 0, DELETE_DEVICE_MSG_SIZE));
    for (BYTE id : {1, 2}) {
        // An empty record sent at its full size. Its first bytes are room for the message header,
        // so the header built below is copied over them rather than put in front.
        sAddDeviceRecord record{};
        std::string body = BytesOf(record);
        MsgHeader header;
        BuildMsgHeader(&header, 15, id);
        std::memcpy(body.data(), &header, sizeof header);
        SeedBody(t, 15, id, body);
    }
    for (BYTE id : {3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17}) {
        std::string reply = Body(15, id, TERRITORY_REPLY_MSG_SIZE);
        // Carries the sequence number that fuzz_omc_dispatcher sets as pending before each input.
        // With another number the reply would not match what is pending.
        Put(reply, 6, fuzz::kTerritorySequence);
        SeedBody(t, 15, id, reply);
    }
    for (BYTE id : {18, 19, 21})
        SeedBody(t, 15, id, Body(15, id, 64));
    SeedBody(t, 15, 22, Body(15, 22, MOVE_COUNTY_MSG_SIZE));
    std::string moveAck = Body(15, 23, MOVE_COUNTY_MSG_SIZE);
    // Here the same number lies at offset 24 and is cast to a DWORD, so that exactly four bytes
    // are written whatever the type of the constant.
    Put(moveAck, 24, static_cast<DWORD>(fuzz::kTerritorySequence));
    SeedBody(t, 15, 23, moveAck);
    for (BYTE id : {0, 2, 3, 4, 5, 6})
        SeedBody(t, 17, id, Body(17, id, 40));
    for (BYTE id = 0; id <= 4; ++id) {
        std::string mode = Body(18, id, OMC_MODE_MSG_SIZE);
        // The address is the one fuzz_omc_dispatcher records as having a mode change pending, so
        // the answer refers to that change.
        Put(mode, 8, fuzz::PendingModeChangeIpNet());
        mode[12] = 1;
        mode[13] = 1;
        mode[14] = 1;
        // Only id 1 carries a negative result; the other four modes report 0.
        mode[19] = static_cast<char>(id == 1 ? -3 : 0);
        SeedBody(t, 18, id, mode);
    }
    for (BYTE id : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11})
        SeedBody(t, 19, id, Body(19, id, 40));
}

// A unit reply stamped with the request the fuzz targets keep outstanding.
std::string Stamped(BYTE group, BYTE id, std::size_t size)
{
    // The size must leave room for the stamp behind offset 8, since Put does not check it. The
    // shortest bodies asked for here have 12 bytes.
    std::string body = Body(group, id, size);
    Put(body, 8, fuzz::kUnitStamp);
    return body;
}

std::string ConfigRecordReply(BYTE group, BYTE id)
{
    auto record = std::make_unique<DBConfigUpdate>();
    std::memset(record.get(), 0, sizeof *record);
    record->unitId = htons(5);  // as a unit sends it: network byte order
    // The same address that fuzz_unit_datagram gives as the sender, so the record and its sender
    // agree.
    record->ipAddress = fuzz::UnitIpNet();
    record->subnetMask = htonl(0xFFFFFF00);
    CopyText(record->psapName, sizeof record->psapName, "Centre");
    // The record begins at offset 12, behind the header and the stamp. Without the matching stamp
    // fuzz_unit_frame would see the reply dropped before the record is looked at.
    return Stamped(group, id, 12) + BytesOf(*record);
}

std::string ButtonsReply(BYTE id)
{
    auto buttons = std::make_unique<sGuRadioBtnsDescr>();
    std::memset(buttons.get(), 0, sizeof *buttons);
    // Two ports, numbered 0 and 1, each with three buttons whose ids run from 1 to 3. The count is
    // in network order and must agree with the loop below.
    buttons->resNumNet = htons(2);
    for (BYTE port = 0; port < 2; ++port) {
        buttons->ports[port].port = port;
        buttons->ports[port].btnsNum = 3;
        for (BYTE b = 0; b < 3; ++b)
            buttons->ports[port].btns[b].oneBtnId = static_cast<BYTE>(b + 1);
    }
    std::string body = Stamped(GU_BOARD_CTRL_GRP, id, DB_CONFIG_SEQ2_MSG_SIZE);
    // The description lies at a fixed offset of 116, so DB_CONFIG_SEQ2_MSG_SIZE has to be at least
    // 116 plus its size.
    Put(body, 116, *buttons);
    return body;
}

void UnitFrameSeeds()
{
    const char* t = "unit_frame";
    SeedBody(t, 0, 1, Body(0, 1, TALK_PATH_REPLY_MIN_SIZE));
    std::string report = Body(0, 10, 12);
    Put(report, 8, HostToNet16(11));
    Put(report, 10, HostToNet16(12));
    SeedBody(t, 0, 10, report);
    SeedBody(t, 3, CONNECTION_TABLE_UPDATE_REQUEST, Body(3, CONNECTION_TABLE_UPDATE_REQUEST, 8));
    for (BYTE id : {GET_RADIO_CMD_BTN_DEF, SET_RADIO_CMD_BTN_DEF, TRY_RADIO_CMD})
        SeedBody(t, GU_RADIO_REMOTE_CTRL_GRP, id, Body(GU_RADIO_REMOTE_CTRL_GRP, id, RADIO_CMD_DEFINITION_SIZE));
    for (BYTE id : {INIT_RADIO_PROG_BUTTONS, SET_ALL_BUTTONS_DEFAULT_VALUES})
        SeedBody(t, GU_RADIO_REMOTE_CTRL_GRP, id, Body(GU_RADIO_REMOTE_CTRL_GRP, id, 15));
    SeedBody(t, GU_RADIO_REMOTE_CTRL_GRP, SET_DYNAMIC_BUTTONS_INACTIVE,
             Body(GU_RADIO_REMOTE_CTRL_GRP, SET_DYNAMIC_BUTTONS_INACTIVE, 737));
    // Fifteen bytes, so offset 14 set below is the last one; a shorter body would put that write
    // outside the string.
    std::string dbUpdate = Stamped(GU_BOARD_CTRL_GRP, DB_UPDATE_MSG, 15);
    dbUpdate[14] = 1;
    SeedBody(t, GU_BOARD_CTRL_GRP, DB_UPDATE_MSG, dbUpdate);
    SeedBody(t, GU_BOARD_CTRL_GRP, LF_SYSTEM_MODE_MSG, Body(GU_BOARD_CTRL_GRP, LF_SYSTEM_MODE_MSG, 32));
    SeedBody(t, GU_BOARD_CTRL_GRP, GET_DB_CONFIG_MSG_SEQ2, ButtonsReply(GET_DB_CONFIG_MSG_SEQ2));
    SeedBody(t, GU_BOARD_CTRL_GRP, DB_INFO_MSG, ConfigRecordReply(GU_BOARD_CTRL_GRP, DB_INFO_MSG));
    SeedBody(t, GU_BOARD_CTRL_GRP, UPDATE_TRC_TONE_RADIO_CONFIG,
             Stamped(GU_BOARD_CTRL_GRP, UPDATE_TRC_TONE_RADIO_CONFIG, 12));
    SeedBody(t, GU_BOARD_CTRL_GRP, GET_TRC_TONE_RADIO_CONFIG,
             Stamped(GU_BOARD_CTRL_GRP, GET_TRC_TONE_RADIO_CONFIG, TRC_UPDATE_MSG_SIZE));
    SeedBody(t, GU_BOARD_CTRL_GRP, REDIRECT_AUDIO_STREAM, Body(GU_BOARD_CTRL_GRP, REDIRECT_AUDIO_STREAM, 38));
    SeedBody(t, GU_BOARD_CTRL_GRP, REDIRECT_AUDIO_STREAM,
             Body(GU_BOARD_CTRL_GRP, REDIRECT_AUDIO_STREAM, TCP_MAX_RCV_BODY_LENGTH), "whole_frame");
    SeedBody(t, GU_BOARD_CTRL_GRP, LOW_TIER_NOTIFICATION_MSG, Body(GU_BOARD_CTRL_GRP, LOW_TIER_NOTIFICATION_MSG, 32));
    SeedBody(t, GU_BOARD_CTRL_GRP, UPDATE_DB_CONFIG_MSG_SEQ2,
             Stamped(GU_BOARD_CTRL_GRP, UPDATE_DB_CONFIG_MSG_SEQ2, 12));
    for (BYTE id : {RADIO_ACTIVITY_STAT, RADIO_ACTIVITY_STAT_RESET})
        SeedBody(t, GU_STATISTICS_GRP, id, Stamped(GU_STATISTICS_GRP, id, RADIO_ACTIVITY_STAT_REPLY_SIZE));
    for (BYTE id : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 21, 22, 23})
        SeedBody(t, GU_LOAD_RELEASE_GRP, id, Body(GU_LOAD_RELEASE_GRP, id, 29));
    SeedBody(t, GU_CONFIG_DATA_GRP, CONFIG_DELETE_DEVICE_MSG,
             Body(GU_CONFIG_DATA_GRP, CONFIG_DELETE_DEVICE_MSG, GU_DELETE_DEVICE_COPY_SIZE));
    for (BYTE id : {CONFIG_UPDATE_DEVICE_DBF_MSG, CONFIG_ADD_DEVICE_MSG})
        SeedBody(t, GU_CONFIG_DATA_GRP, id, ConfigRecordReply(GU_CONFIG_DATA_GRP, id));
    for (BYTE id : {0, 2, 3, 4, 5, 6})
        SeedBody(t, GU_LOAD_SYSTEM_PARAMS_GRP, id, Body(GU_LOAD_SYSTEM_PARAMS_GRP, id, 40));
}

void UnitDatagramSeeds()
{
    const char* t = "unit_datagram";
    for (BYTE id : {CONFIG_UPDATE_DEVICE_DBF_MSG, CONFIG_ADD_DEVICE_MSG})
        SeedBody(t, GU_ROUTING_DATA_GRP, id, ConfigRecordReply(GU_ROUTING_DATA_GRP, id));
    SeedBody(t, GU_RADIO_REMOTE_CTRL_GRP, UPDATE_DISPLAY_RADIO,
             Body(GU_RADIO_REMOTE_CTRL_GRP, UPDATE_DISPLAY_RADIO, UPDATE_DISPLAY_RADIO_SIZE));
    SeedBody(t, GU_RADIO_REMOTE_CTRL_GRP, DETECT_RADIO_CMD_MODE,
             Body(GU_RADIO_REMOTE_CTRL_GRP, DETECT_RADIO_CMD_MODE, RADIO_CMD_DEFINITION_SIZE));
    SeedBody(t, GU_BOARD_CTRL_GRP, DB_UPDATE_MSG, Stamped(GU_BOARD_CTRL_GRP, DB_UPDATE_MSG, 12));
    SeedBody(t, GU_BOARD_CTRL_GRP, SAVE_AUDIO_FILE, Body(GU_BOARD_CTRL_GRP, SAVE_AUDIO_FILE, 12));
    SeedBody(t, GU_BOARD_CTRL_GRP, SCOPE_TEST_CMD, Body(GU_BOARD_CTRL_GRP, SCOPE_TEST_CMD, 82));
    // The largest datagram shares its group and id with the 24-byte seed two lines below. The
    // suffix gives it a file of its own.
    SeedBody(t, GU_AUDIO_GRP, 4, Body(GU_AUDIO_GRP, 4, UDP_MAX_DATAGRAM), "largest");
    SeedBody(t, GU_AUDIO_GRP, GET_AUDIO_SETTINGS, Body(GU_AUDIO_GRP, GET_AUDIO_SETTINGS, 24));
    SeedBody(t, GU_AUDIO_GRP, 4, Body(GU_AUDIO_GRP, 4, 24));
    SeedBody(t, GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT,
             Stamped(GU_STATISTICS_GRP, RADIO_ACTIVITY_STAT, RADIO_ACTIVITY_STAT_REPLY_SIZE));
    SeedBody(t, GU_MAINTENANCE_GRP, SAVE_DB_REQUEST, Body(GU_MAINTENANCE_GRP, SAVE_DB_REQUEST, 8));
    SeedBody(t, GU_INDICATIONS_GRP, UDP_ACK, Body(GU_INDICATIONS_GRP, UDP_ACK, 8));
    for (BYTE id : {5, 6, 7, 8, 9, 10, 12})
        SeedBody(t, GU_LOAD_RELEASE_GRP, id, Body(GU_LOAD_RELEASE_GRP, id, 29));
}

}  // namespace

// ---- Workbooks ----

void WorkbookSeeds()
{
    const std::string path = fuzz::WorkPath("seed.xlsx");
    // The file must not exist yet: opening an existing workbook is how sheets are added to it, so
    // sheets of an earlier run would otherwise still be there.
    fuzz::RemovePath(path);
    std::unique_ptr<IWorkbookWriter> writer = MakeWorkbookWriter();
    // The steps run from left to right and the first that fails ends the function without a seed.
    // Close comes last because the file is read back below and must be complete by then. The
    // apostrophe in "O'Brien" puts a character in a cell that XML can also write as an entity.
    if (!writer || !writer->Open(path) || !writer->CreateSheet("Status_1", {"Unit", "Address", "State"}) ||
        !writer->AppendRow("Status_1", {"North", "127.0.0.5", "On line"}) ||
        !writer->CreateSheet("Status_2", {"Unit"}) || !writer->AppendRow("Status_2", {"O'Brien"}) || !writer->Close())
        return;
    Seed("workbook_reader", "two_sheets", ReadFile(path));
}

// ---- Radio activity statistics ----

namespace {

void PutNetU32(std::string& bytes, std::size_t at, DWORD value)
{
    // The shifts are 24, 16, 8 and 0, so the highest byte goes first: 0x5F000001 is stored as 5F
    // 00 00 01. Four bytes must exist from that position on.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A 966-byte reply with count port entries, each with a name and counters.
std::string StatisticsReply(int count)
{
    // The length is fixed whatever the count, so count may not exceed RADIO_ACTIVITY_MAX_PORTS, or
    // the entries would be written past the end.
    std::string bytes(RADIO_ACTIVITY_STAT_REPLY_SIZE, '\0');
    bytes[0] = static_cast<char>(GU_STATISTICS_GRP);
    bytes[1] = static_cast<char>(RADIO_ACTIVITY_STAT);
    bytes[2] = 3;
    PutNetU32(bytes, 8, 0x5F000001);
    // Only the byte after the count's offset is written and the one before it stays 0, so the
    // count reads as a two-byte number with the high byte first.
    bytes[RADIO_ACTIVITY_PORT_COUNT_OFFSET + 1] = static_cast<char>(count);
    for (int i = 0; i < count; ++i) {
        std::size_t at =
            RADIO_ACTIVITY_FIRST_PORT_OFFSET + static_cast<std::size_t>(i) * RADIO_ACTIVITY_PORT_ENTRY_SIZE;
        bytes[at] = static_cast<char>(i);
        std::string name = Format("Radio port %d", i + 1);
        // Replaces as many bytes as the name has, so the reply keeps its length and the zeros
        // behind the name end it.
        bytes.replace(at + RADIO_ACTIVITY_PORT_NAME_OFFSET, name.size(), name);
        // Eight counters of four bytes, at offsets 85 to 113 of the entry. Each gets a value of
        // its own, ten higher for the next port: the first counter is 85 on port 0 and 95 on port
        // 1.
        for (std::size_t field = 85; field < 117; field += 4)
            PutNetU32(bytes, at + field, static_cast<DWORD>(10 * i + field));
    }
    return bytes;
}

}  // namespace

void RadioActivityStatSeeds()
{
    Seed("radio_activity_stat", "two_ports", StatisticsReply(2));
    Seed("radio_activity_stat", "eight_ports", StatisticsReply(RADIO_ACTIVITY_MAX_PORTS));
}

// fuzz_load_answers: the group picker (0 unit operations, 1 audio key, 2 system-parameters versions, 3 move-county
// report), the state picker (index into 0, 2, 3, 9, 10, 14, 16; high bit: units await their own answers), then the
// body from its id on.
void LoadAnswerSeed(const char* name, BYTE groupPick, BYTE statePick, const std::string& body)
{
    // The group byte of the body is dropped, because the group picker stands for it, and the id
    // follows the two pickers. A body for group 10 thus goes with picker 0, and the body must not
    // be empty.
    Seed("load_answers", name,
         std::string(1, static_cast<char>(groupPick)) + static_cast<char>(statePick) + body.substr(1));
}

// An acknowledgement or answer with units 1 and 2: count at countOffset (network order), 3-byte entries after it.
std::string UnitList(BYTE group, BYTE id, std::size_t countOffset, int resultOffset)
{
    // Four bytes for the count and three for each of the two units: a countOffset of 13 gives 23
    // bytes, with the entries at 17 and 20. Put fills two bytes of an entry with the unit's id and
    // the third stays 0.
    std::string body = Body(group, id, countOffset + 4 + 3 * 2);
    Put(body, countOffset, HostToNet32(2));
    Put(body, countOffset + 4, HostToNet16(1));
    Put(body, countOffset + 7, HostToNet16(2));
    body[static_cast<std::size_t>(resultOffset)] = 0;
    return body;
}

void LoadAnswerSeeds()
{
    // Picker 3 selects state 9. The answers use 0x84, which is index 4, state 10, with the high
    // bit set for units that await their own answers.
    LoadAnswerSeed("reboot_ack", 0, 3, UnitList(10, 6, 13, 8));
    LoadAnswerSeed("reboot_answer", 0, 0x84, UnitList(10, 5, 13, 8));
    LoadAnswerSeed("tunnel_ack", 0, 3, UnitList(10, 8, 30, 8));
    LoadAnswerSeed("audio_key_ack", 1, 3, UnitList(14, 17, 65, 56));
    LoadAnswerSeed("audio_key_answer", 1, 0x84, UnitList(14, 16, 65, 56));
    // A one-byte count at offset 9, then two entries of 7 bytes each, so the version ids lie at 10
    // and 17.
    std::string list = Body(17, 2, 10 + 7 * 2);
    list[9] = 2;
    Put(list, 10, HostToNet16(7));
    Put(list, 17, HostToNet16(8));
    LoadAnswerSeed("params_list", 2, 2, list);
    std::string installed = Body(17, 0, 16);
    Put(installed, 10, HostToNet16(9));
    LoadAnswerSeed("params_installed", 2, 1, installed);
    LoadAnswerSeed("params_ack", 2, 3, UnitList(17, 5, 15, 10));
    LoadAnswerSeed("params_answer", 2, 0x84, UnitList(17, 4, 15, 10));
    std::string active = Body(17, 6, 11);
    Put(active, 9, HostToNet16(7));
    LoadAnswerSeed("params_set_active", 2, 5, active);
    // Two counts of 2 at offsets 76 and 78, then two entries of 16 bytes each at 80 and 96. The
    // whole report is 112 bytes long.
    std::string report = Body(15, 23, 80 + 16 * 2);
    Put(report, 76, HostToNet16(2));
    Put(report, 78, HostToNet16(2));
    Put(report, 80, HostToNet16(1));
    Put(report, 96, HostToNet16(2));
    LoadAnswerSeed("move_county_report", 3, 0, report);
}

// fuzz_main_window_handlers: the path picker (0 OMC, 1 unit frame, 2 unit datagram), then the body: the seeds of the
// dispatcher's, the frame handler's and the messenger's targets, but the login answers.
void MainWindowHandlerSeeds()
{
    // The number is the path picker put before each body. The three folders must already have been
    // filled: a missing one makes directory_iterator throw, and whatever else lies in them is
    // taken over as well.
    const std::pair<const char*, char> sources[] = {{"omc_dispatcher", 0}, {"unit_frame", 1}, {"unit_datagram", 2}};
    for (const auto& [source, path] : sources) {
        for (const auto& entry : fs::directory_iterator(g_root / source)) {
            const std::string body = ReadFile(entry.path().string());
            // For the OMC path the first byte of a body is its group, so this leaves out all three
            // login seeds.
            if (path == 0 && !body.empty() && static_cast<BYTE>(body[0]) == USER_LOGON_GRP)
                continue;
            // The source goes into the name because the sources share names: g00_id10 exists for
            // both the OMC dispatcher and the unit frames, and one would replace the other.
            const std::string name = std::string(source) + "_" + entry.path().filename().string();
            Seed("main_window_handlers", name.c_str(), std::string(1, path) + body);
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <corpus folder>\n");
        return 2;
    }
    // Comes first, as in the fuzz targets, because the seed functions use their helpers, such as
    // WorkPath.
    fuzz::InitOnce();
    g_root = argv[1];
    FrameSeeds();
    IniSeeds();
    ConfigSeeds();
    DatabaseFileSeeds();
    ConferenceSeeds();
    DatabaseOpsSeeds();
    RoutingDataSeeds();
    OmcDispatcherSeeds();
    UnitFrameSeeds();
    UnitDatagramSeeds();
    WorkbookSeeds();
    RadioActivityStatSeeds();
    LoadAnswerSeeds();
    // Has to stay after the OMC dispatcher, unit frame and unit datagram seeds, since it copies
    // their files.
    MainWindowHandlerSeeds();
    return 0;
}
