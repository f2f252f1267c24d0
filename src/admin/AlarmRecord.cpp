/*
 * Turns one received alarm record into the display texts, image and item data of a list row.
 * `DecodeAlarmRecord` drives the work: it converts the network-order fields, takes names from the
 * tables through the lookup functions and asks the routing database for the unit's address and the
 * resource's name. Values outside the tables become texts that carry the number, so such a record
 * still gives a complete row.
 */
#include "admin/AlarmRecord.h"

#include "database/ByteOrder.h"
#include "database/RoutingTbl.h"
#include "platform/Format.h"

#include <cstring>

namespace {

// The position of a text is its alarm code: entry 34, "GU Reset occurred", belongs to
// `ALARM_GU_RESET`. Inserting or removing an entry in the middle would rename the alarms after it.
// A new text goes at the end, with `ALARM_NAME_COUNT` raised to match.
const char* const kAlarmNames[ALARM_NAME_COUNT] = {
    "Unknown Alarm",
    "Incompatible Software Version",
    "Incompatible DSP Version",
    "Incompatible BSP Version",
    "Detected New Resource",
    "Unknown Region SIP Proxy",
    "Unknown Main SIP Proxy",
    "Unknown Secondary SIP Proxy",
    "Resource Name Extention differs from Region SIP Proxy",
    "Resource SIP Phone Number does not match OMC Server data",
    "The GU resource name already exists in the system.",
    "UNKNOWN_SECONDARY_OMC",
    "GU PSAP Name does not match OMC Server data",
    "Incompatible Region",
    "Incompatible County",
    "Resource Agency Name does not match OMC Server data",
    "DSP_FAIL_ALARM",
    "GU IP address does not match OMC Server data",
    "GU Proxy Name does not match OMC Server data",
    "Not in use (INCOMPATIBLE_CARD_TERR_LOCATION)",
    "GU Resource Name does not match OMC Server data",
    "GU Resource Type does not match OMC Server data",
    "GU Radio Resource PTT Priority does not match OMC Server data",
    "GU Radio Resource Configuration does not match OMC Server data",
    "Detected Removed Resource.",
    "Unknown GU",
    "PSAP/Region/County does not exist",
    "Too many devices in PSAP",
    "Duplicate GU IP",
    "GU Sip phone number already exists",
    "GU with no resources",
    "Sip registration failed",
    "Sip call failed",
    "Sip call failed, user not found",
    "GU Reset occurred",
    "Both, Main OMC site and Secondary OMC site active",
    "GU Audio Encryption Key does not match OMC Server Active Version",
    "GU System Parameters Version does not match OMC Server Active Version",
    "Gateway Unit Added",
    "Gateway Unit Configuration Modified",
    "Gateway Unit Removed",
    "PSAP Added",
    "County Added",
    "Region Added",
    "Agency Added",
    "PSAP Modified",
    "County Modified",
    "Region Modified",
    "Agency Modified",
    "PSAP Removed",
    "County Removed",
    "Region Removed",
    "Agency Removed",
    "Group Added",
    "Group Removed",
    "System Parameters installed",
    "Audio Key installed",
    "One Way Connection",
    "User Added",
    "User Removed",
    "User Modified",
    "Server Shutdown",
    "GU Disconnected",
    "User logged in",
    "GU Reset expected",
    "Emergency started on radio net",
    "Emergency stopped",
    "User logged out",
    "SIP registration succeeded",
    "Talkpath between encrypted net and not encrypted net created",
    "Too much talkpathes exist for resource",
    "Drawer Plan Activated",
    "OMC Server Mode Changed",
    "GU Connected to OMC",
    "DSP is not active. No audio can be processed",
    "Auxiliary files absent on GU",
    "Talkpath between different regions created.",
    "Talkpath between different counties created.",
    "Talkpath between different agencies created.",
    "PSTN connection created.",
    "PSTN patch created.",
    "GU disconnected from active OMC. Check IP network or OMC status.",
    "Radio Patch connection established.",
    "Radio Patch connection ended.",
    "Radio Device is powered off or disconnected.",
    "Radio Device is connected back.",
    "Telnet opened to GU",
    "Telnet closed to GU",
    "OMC Server stopped",
    "OMC Server started",
    "State data modified",
    "OMC Server IP changed",
    "OMC Server configuration files repaired",
    "RPM installed",
    "NTP service stopped",
    "NTP service started",
    "NTP configuration file modified",
    "OMC Server Date and Time modified",
    "OMC Server Database restored",
    "OMC Servers Databases synchronized",
    "SIP Server configuration files repaired",
    "SIP Server PSTN routing table edited",
    "SIP Server stopped",
    "SIP Server started",
    "SIP Server rebooted",
    "VELDRAN system has been configured",
};

// Indexed by the record's type byte. Each slot needs a text, because `AlarmResourceTypeOf` builds
// a string from it without a null check.
const char* const kResourceTypes[ALARM_RESOURCE_TYPE_COUNT] = {
    "GU", "Resource (radio or dispatch)", "SIP Server", "OMC Server", "Dispatch Application", "ACP", "WMS",
};

// Same order as `ALARM_IMAGE_ERROR`, `ALARM_IMAGE_WARNING` and `ALARM_IMAGE_INFORMATION`, since
// the level also serves as the row image.
const char* const kLevels[ALARM_LEVEL_COUNT] = {"Error", "Warning", "Notification"};

constexpr DWORD kTimeNow = 0xFFFFFFFF;

// Copies text into a fixed field, cut to fit and always terminated.
template <std::size_t N> void CopyText(char (&field)[N], const std::string& text)
{
    // One byte is kept for the terminator: a 16-byte field takes at most 15 characters of a longer
    // text.
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

// Answers null for a code outside the table, so callers must test the result; `AlarmNameOf` always
// gives a text.
const char* AlarmNameText(int code)
{
    return code >= 0 && code < ALARM_NAME_COUNT ? kAlarmNames[code] : nullptr;
}

std::string AlarmNameOf(int code)
{
    const char* name = AlarmNameText(code);
    // Code 106, one past the last entry, gives "Unknown system alarm (106)".
    return name ? std::string(name) : Format("Unknown system alarm (%d)", code);
}

std::string AlarmResourceTypeOf(int type)
{
    return type >= 0 && type < ALARM_RESOURCE_TYPE_COUNT ? std::string(kResourceTypes[type])
                                                         : Format("Unknown-%d", type);
}

std::string AlarmLevelOf(int level)
{
    return level >= 0 && level < ALARM_LEVEL_COUNT ? std::string(kLevels[level]) : Format("Unknown-%d", level);
}

DWORD DecodeAlarmRecord(const sAlarmRecord& record, time_t now, CRoutingTbl* db, sAlarmListRow& row)
{
    // Clearing raw bytes is valid only while the row holds plain numbers and character arrays; a
    // `std::string` member would be corrupted.
    std::memset(&row, 0, sizeof row);
    WORD code = NetToHost16(record.alarmCodeNet);
    CopyText(row.alarmName, AlarmNameOf(code));
    CopyText(row.resourceType, AlarmResourceTypeOf(record.resourceType));
    CopyText(row.level, AlarmLevelOf(record.level));
    // The level is tested before the code, so an emergency alarm gets its own image only with a
    // known level: code 65 with level 2 gives image 3, but with level 3 it gives image 4.
    if (record.level < ALARM_LEVEL_COUNT)
        row.image =
            code == ALARM_EMERGENCY_STARTED || code == ALARM_EMERGENCY_STOPPED ? ALARM_IMAGE_EMERGENCY : record.level;
    else
        row.image = ALARM_IMAGE_UNKNOWN;

    DWORD timeField = NetToHost32(record.timeNet);
    time_t when = timeField == kTimeNow ? now : static_cast<time_t>(timeField);
    CopyText(row.time, CTimeText(when));

    // The length only tells whether there is a description; its value is not used to bound the
    // copy.
    if (NetToHost16(record.descriptionLengthNet) != 0) {
        // At most 199 characters: the record's last byte counts as its terminator.
        std::size_t length = strnlen(record.description, sizeof record.description - 1);
        CopyText(row.description, std::string(record.description, length));
    } else {
        CopyText(row.description, "N/A");
    }

    // Zero means no unit. It can be tested before conversion because zero reads the same in either
    // byte order.
    if (record.guIdNet != 0) {
        CopyText(row.guId, Format("%d", NetToHost16(record.guIdNet)));
        std::string ip = "N/A";
        // The lookup takes the id in network order, as received, while the text above shows it in
        // host order. Without a database the preset "N/A" stays.
        if (db != nullptr)
            db->GetGUIpByGUId(record.guIdNet, ip);
        CopyText(row.guIp, ip);
    } else {
        CopyText(row.guId, "N/A");
        CopyText(row.guIp, "N/A");
    }

    std::string name = "N/A";
    if (record.resIdNet != 0 && db != nullptr)
        db->GetResourceNameById(record.resIdNet, name);
    CopyText(row.resourceName, name);
    // The code goes in host order but the unit id stays as received, so it can be passed to the
    // database unchanged. Code 62 with a raw id of 0x0201 gives 0x003E0201.
    return AlarmItemData(code, record.guIdNet);
}
