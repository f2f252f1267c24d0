// Writes the seed inputs of every fuzz target with the project's own writers: make_corpus <corpus folder>.
// Each target gets a few small, valid inputs in <corpus folder>/<target>/.
#include "FuzzDatabase.h"

#include "baselib/tcp_framing.h"
#include "comm/DownloadDateSignature.h"
#include "comm/IniParser.h"
#include "config/ConfigFile.h"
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

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

fs::path g_root;

void Seed(const char* target, const char* name, const std::string& bytes)
{
    fs::create_directories(g_root / target);
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T> std::string BytesOf(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// What send_tcp_message puts on the wire for each body.
std::string Frames(const std::vector<std::string>& bodies)
{
    int fd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        return {};
    for (const std::string& body : bodies)
        send_tcp_message(fd[1], body.data(), static_cast<WORD>(body.size()));
    ::close(fd[1]);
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
    Seed("frame_reader", "three_frames", Frames({body, std::string(), std::string(300, 'x')}));
}

void IniSeeds()
{
    IniParser parser;
    std::string text;
    for (int i = 0; i < INI_VAR_COUNT; ++i) {
        IniVariable var = parser.GetVariable(static_cast<IniVar>(i));
        std::string value;
        if (var.typeTag == INI_TYPE_INT)
            value = std::to_string(var.unit == "sec" ? var.defaultValue.intValue / 1000 : var.defaultValue.intValue);
        else if (var.typeTag == INI_TYPE_DOUBLE)
            value = Format("%f", var.defaultValue.doubleValue);
        else if (var.typeTag == INI_TYPE_BOOL)
            value = var.defaultValue.boolValue ? "TRUE" : "FALSE";
        else
            value = var.defaultValue.text[0] != '\0' ? var.defaultValue.text : "text";
        text += var.name + "=" + value + "\r\n";
    }
    Seed("ini_file", "defaults", text);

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
    std::memset(record.get(), 0, sizeof *record);
    std::memset(radio.get(), 0, sizeof *radio);
    std::memset(buttons.get(), 0, sizeof *buttons);
    std::string path = fuzz::WorkPath("seed.cfg");
    SaveConfigFile(path, *record, *radio, *buttons);
    std::string complete = ReadFile(path);
    Seed("config_file", "complete", complete);
    Seed("config_file", "record_only", complete.substr(0, CONFIG_FILE_SIZE_RECORD_ONLY));
}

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

    sTerritoryHead agency{1, "Police", 0, 0, 0, 0};
    sTerritoryHead region{HostToNet16(2), "North", 0, 0, 0, 0};
    sTerritoryHead county{HostToNet16(3), "Hill", HostToNet16(2), 0, 0, 0};
    sTerritoryHead psap{HostToNet16(4), "Centre, east", HostToNet16(3), 49.8, 18.2, 4};
    Seed("territory_files", "one_of_each",
         fuzz::JoinParts({FormatAgencyLine(agency), FormatRegionLine(region), FormatCountyLine(county),
                          FormatStateLine(9, "Ostrava", 50.5, 17.0, 49.0, 19.5), FormatPsapLine(psap)}));

    sGuDbHead unit{};
    unit.guIdNet = HostToNet16(1);
    unit.guIpNet = HostToNet32(0x0A000001);
    sSystemParamsRecord params;
    std::memset(&params, 0, sizeof params);
    SetDefaultSystemParams(params);
    sAudioKeyBlock key{};
    std::memcpy(key.audioKey, "0123456789", 10);
    Seed("unit_profile", "one_unit",
         fuzz::JoinParts({EncodeMiniRoutingTbl({unit}), EncodeMiniSystemParams(params), EncodeMiniAudioKey(key)}));

    BYTE permissions[PERMISSIONS_FILE_SIZE];
    for (std::size_t i = 0; i < sizeof permissions; ++i)
        permissions[i] = static_cast<BYTE>(i % 3 == 0);
    Seed("permissions_file", "table", EncodePermissionsFile(permissions));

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
    std::string list = std::string(1, '\1') + BytesOf(conference).substr(0, CONF_BLOCK_SIZE);
    std::string ops;
    ops += '\0'; // insert list
    ops += '\0';
    ops += static_cast<char>(list.size() & 0xFF);
    ops += static_cast<char>(list.size() >> 8);
    ops += list;
    ops += '\5'; // member detail
    ops += '\0';
    ops += '\1';
    ops += '\4';
    ops += "Anna";
    ops += '\4';
    ops += "busy";
    ops += '\3'; // add member
    ops += '\0';
    ops += std::string("\x0d\x00", 2);
    ops += '\13'; // print
    ops += '\0';
    Seed("conference_list", "insert_detail_member", ops);
}

void DatabaseOpsSeeds()
{
    std::string ops;
    for (int i = 0; i < 4; ++i) {
        ops += '\0'; // add resource
        ops += BytesOf(fuzz::SmallSystem()[static_cast<std::size_t>(i)]);
        ops += static_cast<char>(i);
    }
    ops += '\2'; // group 1, privilege 3
    ops += '\0';
    ops += '\3';
    ops += "One";
    ops += '\3';
    ops += '\6'; // county 3 in region 1, PSAP 2 in county 3
    ops += BytesOf(sTerritoryHead{});
    ops += std::string("\2\0", 2);
    ops += '\5';
    ops += BytesOf(sTerritoryHead{});
    ops += "\1\2";
    ops += '\13'; // move PSAP 2 from county 3 to 3
    ops += "\1\2\2";
    sSipCallRecord line{};
    CopyText(line.sipPhoneName, sizeof line.sipPhoneName, "phone");
    ops += '\15';
    ops += BytesOf(line);
    ops += '\1';
    ops += '\4'; // privileges
    Seed("database_ops", "resources_groups_territories", ops);
}

// ---- Routing data ----

std::string Be16(unsigned value)
{
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Be32(unsigned long value)
{
    return Be16((value >> 16) & 0xFFFF) + Be16(value & 0xFFFF);
}

std::string RoutingHeader(int id)
{
    return std::string{3, static_cast<char>(id), 3, 0, 0, 0, 0, 0};
}

std::string ResourceGroupsEntry(const sRoutingTblBinRecord& routing)
{
    std::string entry = BytesOf(routing) + Be32(2) + Be32(1) + Be32(2);
    entry.resize(sizeof(sResourceGroupsEntry), '\0');
    return entry;
}

std::string RoutingResourceMessage(int id)
{
    std::string message = RoutingHeader(id) + Be32(1) + std::string(16, '\0') + Be32(2);
    message += ResourceGroupsEntry(fuzz::SmallSystem()[0]) + ResourceGroupsEntry(fuzz::SmallSystem()[1]);
    return message;
}

std::string ConnectionTable()
{
    std::string entry = Be16(NetToHost16(fuzz::SmallSystem()[0].resourceIdNet)) + std::string{1, 0, 1} +
                        Be16(NetToHost16(fuzz::SmallSystem()[1].resourceIdNet)) + std::string(1, '\1');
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
    Seed("routing_messages", "psap_delete", RoutingHeader(8) + Be32(1) + Be16(2) + Be16(2) + Be16(9));
    Seed("routing_messages", "groups", RoutingHeader(4) + Be32(1) + std::string(16, '\0') + Be32(1) + Be32(7) +
                                           std::string("Seven").append(35, '\0') + "\3");
    Seed("routing_messages", "remove_groups", RoutingHeader(5) + Be32(1) + Be16(1) + Be32(1));
    Seed("routing_messages", "set_routing_table", RoutingResourceMessage(0));
    Seed("routing_messages", "connection_table", ConnectionTable());
    Seed("routing_messages", "end", RoutingHeader(22));

    std::string removal = RoutingHeader(2) + Be32(1) + std::string(16, '\0');
    const DWORD one = 1;
    removal += BytesOf(one) + Be16(NetToHost16(fuzz::SmallSystem()[2].resourceIdNet));
    std::string resources = RoutingResourceMessage(1);
    const DWORD two = 2;
    resources.replace(28, 4, BytesOf(two));
    Seed("resource_updates", "update_delete_table", fuzz::JoinParts({resources, removal, ConnectionTable()}));

    sAddDeviceRecord record{};
    record.guIdNet = HostToNet16(9);
    record.guIpNet = HostToNet32(0x7F000109);
    record.entriesNum = 2;
    for (int i = 0; i < 2; ++i) {
        record.entries[i].resourceIdNet = HostToNet16(static_cast<WORD>(90 + i));
        CopyText(record.entries[i].name, sizeof record.entries[i].name, i == 0 ? "Ninety" : "NinetyOne");
        record.entries[i].groups.groupCountNet = HostToNet32(1);
        record.entries[i].groups.groupIdsNet[0] = HostToNet32(1);
    }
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
    Seed("unit_resources", "device_and_configuration",
         fuzz::JoinParts({device, std::string(12, '\0') + BytesOf(config)}));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <corpus folder>\n");
        return 2;
    }
    fuzz::InitOnce();
    g_root = argv[1];
    FrameSeeds();
    IniSeeds();
    ConfigSeeds();
    DatabaseFileSeeds();
    ConferenceSeeds();
    DatabaseOpsSeeds();
    RoutingDataSeeds();
    return 0;
}
