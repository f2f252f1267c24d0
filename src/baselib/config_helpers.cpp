#include "baselib/config_helpers.h"

#include "baselib/log_core.h"
#include "platform/Format.h"
#include "platform/Socket.h"
#include "platform/Sound.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kHostNameSize = 100;

std::atomic<DWORD> g_localIpNet{0};
std::atomic<double> g_mapLeftUpperLatitude{0.0};
std::atomic<double> g_mapRightLowerLatitude{0.0};
std::atomic<double> g_mapLeftUpperLongitude{0.0};
std::atomic<double> g_mapRightLowerLongitude{0.0};

struct InitCfgKey {
    const char* name;
    int slot;
};

// In the order in which they are searched; the last one is taken when no other occurs.
constexpr InitCfgKey kInitCfgKeys[] = {
    {"routingFile", ROUTING_FILE_SLOT}, {"groupFile", GROUP_FILE_SLOT},   {"psapData", PSAP_FILE_SLOT},
    {"countyData", COUNTY_FILE_SLOT},   {"regionData", REGION_FILE_SLOT}, {"organizationData", AGENCY_FILE_SLOT},
    {"userIdFile", USER_ID_FILE_SLOT},
};

bool IsAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Splits at '.', '_' and '/', dropping empty fields.
std::vector<std::string> SplitVersion(const char* text)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.' || *p == '_' || *p == '/') {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += *p;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// The leading decimal number of a field; false when the field does not begin with a digit.
bool ReadVersionNumber(const std::string& field, long* value)
{
    if (field.empty() || !std::isdigit(static_cast<unsigned char>(field[0])))
        return false;
    long number = 0;
    for (char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        if (number > 100000000)
            return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

// The value that follows the key in the line: from the first letter or digit after the key to the last letter
// or digit of the line. False when the key is missing or nothing follows it.
bool ReadInitCfgValue(const char* line, const char* key, std::string* value)
{
    const char* found = std::strstr(line, key);
    if (found == nullptr)
        return false;
    const char* start = found + std::strlen(key);
    while (*start != '\0' && !IsAlnum(*start))
        ++start;
    if (*start == '\0')
        return false;
    const char* end = start + std::strlen(start);
    while (end > start && !IsAlnum(end[-1]))
        --end;
    value->assign(start, end);
    return true;
}

}  // namespace

DWORD GetLocalHostIp()
{
    char hostName[kHostNameSize + 1] = {};
    if (::gethostname(hostName, kHostNameSize) != 0)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (::getaddrinfo(hostName, nullptr, &hints, &list) != 0 || list == nullptr)
        return 0;
    DWORD ipNet = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return ipNet;
}

void SetLocalHostIp(DWORD ipNet)
{
    g_localIpNet = ipNet;
}

DWORD GetLocalIp()
{
    if (g_localIpNet.load() == 0)
        g_localIpNet = GetLocalHostIp();
    return g_localIpNet.load();
}

BOOL CheckIndexRange(int index, int count)
{
    if (index >= 0 && index < count)
        return TRUE;
    log_error("Index %d is not in range =[0, %d)", index, count);
    return FALSE;
}

void SetTcpKeepAliveTime()
{
    SetSocketKeepAliveTime(TCP_KEEP_ALIVE_TIME_MS);
}

void set_map_left_upper_latitude(double value)
{
    g_mapLeftUpperLatitude = value;
}
double get_map_left_upper_latitude()
{
    return g_mapLeftUpperLatitude.load();
}
void set_map_right_lower_latitude(double value)
{
    g_mapRightLowerLatitude = value;
}
double get_map_right_lower_latitude()
{
    return g_mapRightLowerLatitude.load();
}
void set_map_left_upper_longitude(double value)
{
    g_mapLeftUpperLongitude = value;
}
double get_map_left_upper_longitude()
{
    return g_mapLeftUpperLongitude.load();
}
void set_map_right_lower_longitude(double value)
{
    g_mapRightLowerLongitude = value;
}
double get_map_right_lower_longitude()
{
    return g_mapRightLowerLongitude.load();
}

DWORD PlaySoundThread(std::string path)
{
    UINT flags = SND_FILENAME | (path.find("Sounds") != std::string::npos ? SND_SYNC : SND_ASYNC);
    if (!PlaySound(path.c_str(), flags))
        log_message(4, "PlaySoundThread: could not play %s", path.c_str());
    return 0;
}

BOOL is_version_at_least(const char* version, double minimum, int minimumBuild)
{
    if (version == nullptr)
        return FALSE;
    std::vector<std::string> fields = SplitVersion(version);
    std::vector<std::string> minimumFields = SplitVersion(Format("%g", minimum).c_str());
    long major = 0, minor = 0, build = 0, minimumMajor = 0, minimumMinor = 0;
    if (fields.size() < 3 || !ReadVersionNumber(fields[0], &major) || !ReadVersionNumber(fields[1], &minor) ||
        !ReadVersionNumber(fields[2], &build))
        return FALSE;
    if (minimumFields.empty() || !ReadVersionNumber(minimumFields[0], &minimumMajor))
        return FALSE;
    if (minimumFields.size() > 1 && !ReadVersionNumber(minimumFields[1], &minimumMinor))
        return FALSE;
    if (major != minimumMajor)
        return major > minimumMajor ? TRUE : FALSE;
    if (minor != minimumMinor)
        return minor > minimumMinor ? TRUE : FALSE;
    return build > minimumBuild ? TRUE : FALSE;
}

int ParseInitCfgLine(const char* line, sRoutingTblFiles& files)
{
    const char* text = line != nullptr ? line : "";
    const InitCfgKey* key = &kInitCfgKeys[std::size(kInitCfgKeys) - 1];
    for (const InitCfgKey& candidate : kInitCfgKeys) {
        if (std::strstr(text, candidate.name) != nullptr) {
            key = &candidate;
            break;
        }
    }
    sFileSlot& slot = files.slot[key->slot];
    std::string value;
    if (!ReadInitCfgValue(text, key->name, &value)) {
        log_error("Error Reading Routing Table Parameters\nPlease check you \"init.cfg\" file and restart the "
                  "application");
        CopyText(slot.path, sizeof slot.path, key->name);
        return -1;
    }
    CopyText(slot.path, sizeof slot.path, value.c_str());
    return 0;
}

void PrintRoutingTblFileNames(const sRoutingTblFiles& files)
{
    log_message(2, "group file= {%s}", files.slot[GROUP_FILE_SLOT].path);
    log_message(2, "routing file= {%s}", files.slot[ROUTING_FILE_SLOT].path);
    log_message(2, "psap file= {%s}", files.slot[PSAP_FILE_SLOT].path);
    log_message(2, "county file= {%s}", files.slot[COUNTY_FILE_SLOT].path);
    log_message(2, "region file= {%s}", files.slot[REGION_FILE_SLOT].path);
    log_message(2, "agency file= {%s}", files.slot[AGENCY_FILE_SLOT].path);
    log_message(2, "user Id file= {%s}", files.slot[USER_ID_FILE_SLOT].path);
    log_message(2, "state file= {%s}", files.slot[STATE_FILE_SLOT].path);
}

std::string CTimeText(std::time_t when)
{
    char buffer[64] = {};
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr || asctime_r(&local, buffer) == nullptr)
        return std::string();
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
