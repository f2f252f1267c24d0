// Shared by the tests of the routing data: messages of group 3 written byte by byte from their layouts, a database
// saved to files for before/after comparisons, and a recorder of what is sent to the units.
#pragma once

#include "database/DbTestRecords.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"
#include "support/UpwardServiceDoubles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace routingtest {

namespace fs = std::filesystem;

inline std::string Be16(unsigned value)
{
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

inline std::string Be32(unsigned long value)
{
    return {static_cast<char>((value >> 24) & 0xFF), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

inline std::string Field(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

inline std::string Header(int id)
{
    return std::string{3, static_cast<char>(id), 3, 0, 0, 0, 0, 0};
}

inline std::string Raw(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// A 41-byte territory entry: id, name (20), parent id, latitude, longitude, bandwidth.
inline std::string TerritoryEntry(unsigned idHost, const std::string& name, unsigned parentHost = 0,
                                  double latitude = 0, double longitude = 0, int bandwidth = 0)
{
    return Be16(idHost) + Field(name, 20) + Be16(parentHost) + Raw(&latitude, 8) + Raw(&longitude, 8) +
           std::string(1, static_cast<char>(bandwidth));
}

// Territory table: header, date (4), count (2), entries.
inline std::string TerritoryMsg(int id, unsigned long date, const std::vector<std::string>& entries,
                                long countOverride = -1)
{
    std::string message = Header(id) + Be32(date) + Be16(countOverride >= 0 ? countOverride : entries.size());
    for (const auto& entry : entries)
        message += entry;
    return message;
}

// Territory delete: header, date, count (2), 16-bit ids.
inline std::string TerritoryDeleteMsg(int id, unsigned long date, const std::vector<unsigned>& idsHost)
{
    std::string message = Header(id) + Be32(date) + Be16(idsHost.size());
    for (unsigned idHost : idsHost)
        message += Be16(idHost);
    return message;
}

// A 45-byte group entry: id, name (40), privilege.
inline std::string GroupEntry(unsigned long idHost, const std::string& name, int privilege)
{
    return Be32(idHost) + Field(name, 40) + std::string(1, static_cast<char>(privilege));
}

// Group table: header, date, 16 bytes, count (4) at 28, entries from 32.
inline std::string GroupsMsg(int id, unsigned long date, const std::vector<std::string>& entries)
{
    std::string message = Header(id) + Be32(date) + std::string(16, '\0') + Be32(entries.size());
    for (const auto& entry : entries)
        message += entry;
    return message;
}

inline std::string RemoveGroupsMsg(unsigned long date, const std::vector<unsigned long>& idsHost)
{
    std::string message = Header(5) + Be32(date) + Be16(idsHost.size());
    for (auto idHost : idsHost)
        message += Be32(idHost);
    return message;
}

// A 177-byte resource entry: the 93-byte routing record, group count (4) and 20 group ids.
inline std::string ResourceEntry(const sRoutingTblBinRecord& routing, const std::vector<unsigned long>& groupsHost,
                                 long groupCountOverride = -1)
{
    std::string entry = Raw(&routing, sizeof routing);
    entry += Be32(groupCountOverride >= 0 ? groupCountOverride : groupsHost.size());
    for (auto group : groupsHost)
        entry += Be32(group);
    entry.resize(177, '\0');
    return entry;
}

// Resource message: header, date, 16-byte text, count (4) at 28, entries from 32.
inline std::string ResourceMsg(int id, unsigned long date, const std::vector<std::string>& entries,
                               long countOverride = -1)
{
    std::string message =
        Header(id) + Be32(date) + Field("text", 16) + Be32(countOverride >= 0 ? countOverride : entries.size());
    for (const auto& entry : entries)
        message += entry;
    return message;
}

// The main window's copy of a resource message: the bytes as received, in a block of the fixed size.
inline std::vector<BYTE> WindowCopy(const std::string& message, std::size_t size)
{
    std::vector<BYTE> copy(size, 0);
    std::copy_n(message.begin(), std::min(message.size(), size), copy.begin());
    return copy;
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The database's table files, written into a fresh folder and read back as one text (name, bytes, ...).
inline std::string SavedDatabase(CRoutingTblIterator& db, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "routing");
    fs::create_directories(folder / "data");
    sRoutingTblFiles files;
    FillRoutingTblFiles((folder / "routing").string(), (folder / "data").string(), files);
    db.CreateRoutingTblFile(files, 1);
    db.CreateGroupTblFile(files, 1);
    db.CreatePsapTblFile(files, 1);
    db.CreateCountyTblFile(files, 1);
    db.CreateRegionTblFile(files, 1);
    db.CreateAgencyTblFile(files, 1);
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::string all;
    for (const auto& path : paths)
        all += path.filename().string() + ":" + ReadAll(path) + "\n";
    return all;
}

// Records what the database sends to the units; sends to the units in failing fail.
class SentToUnits {
public:
    struct Frame {
        WORD guIdNet;
        std::string bytes;
    };
    SentToUnits()
    {
        auto links = std::make_shared<ScriptedUnitLinks>();
        links->send = [this](WORD guIdNet, const BYTE* message, std::size_t length) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (std::find(failing.begin(), failing.end(), guIdNet) != failing.end())
                return 1;
            m_frames.push_back({guIdNet, std::string(reinterpret_cast<const char*>(message), length)});
            return 0;
        };
        ServiceSlot<IUnitLinks>::Install(links);
    }
    ~SentToUnits() { ServiceSlot<IUnitLinks>::Install(nullptr); }
    std::vector<Frame> Frames()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_frames;
    }
    std::vector<WORD> failing;

private:
    std::mutex m_lock;
    std::vector<Frame> m_frames;
};

}  // namespace routingtest
