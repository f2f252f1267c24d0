// Shared by the targets over the messages peers send (OMC and unit frames, unit datagrams) and by their seeds:
// a received body in a block of exactly its length, window handles that name no window, a unit database with one
// unit, and the request numbers the targets keep pending so that replies carrying them get past their checks.
#pragma once

#include "FuzzSupport.h"

#include "baselib/tcp_framing.h"
#include "comm/OmcMainWindow.h"
#include "comm/UnitLinkState.h"
#include "database/RoutingTblIterator.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>

namespace fuzz {

// The unit the unit targets hear from.
constexpr const char* kUnitIpText = "127.0.0.5";
inline DWORD UnitIpNet()
{
    return htonl(0x7F000005);
}

// The request stamp the unit has outstanding (stamped unit replies carry it at offset 8, as the machine holds it),
// also used as the pending configuration-request time.
constexpr DWORD kUnitStamp = 0x5A17C0DE;
// The pending territory-configuration sequence number (a 16-bit header sequence word, as received).
constexpr WORD kTerritorySequence = 0x2B1D;
// The OMC a server-mode change was sent to (network byte order).
inline DWORD PendingModeChangeIpNet()
{
    return htonl(0x7F000006);
}

// A received body: at most the 5000 bytes of a frame (longer inputs are cut), in a block of exactly that many
// bytes plus `extra`, so that the sanitizer reports any read past what was received.
class Body {
public:
    Body(const uint8_t* data, std::size_t size, std::size_t extra = 0)
        : m_length(size < TCP_MAX_RCV_BODY_LENGTH ? static_cast<int>(size) : TCP_MAX_RCV_BODY_LENGTH),
          m_bytes(new char[static_cast<std::size_t>(m_length) + extra])
    {
        if (m_length > 0)
            std::memcpy(m_bytes.get(), data, static_cast<std::size_t>(m_length));
    }
    char* Data() { return m_bytes.get(); }
    int Length() const { return m_length; }

private:
    int m_length;
    std::unique_ptr<char[]> m_bytes;
};

// A handle that no window has: what the handlers hand on is copied as for a real window and then dropped as not
// delivered, so a copy longer than the message is read (and reported) as it would be with a main window.
constexpr HWND kAbsentWindow = 0x7FFFFF01;

inline void SetAbsentWindows()
{
    SetOmcMainWindow(kAbsentWindow);
    for (int i = 0; i < static_cast<int>(OmcDialog::Count); ++i)
        SetOmcDialogWindow(static_cast<OmcDialog>(i), kAbsentWindow);
    SetRGUActivityStatisticsDlg(kAbsentWindow);
}

// The unit database with the unit of kUnitIpText, its request stamp kUnitStamp; the database is GetRoutingTbl()
// while the object lives.
class OneUnitDatabase {
public:
    OneUnitDatabase()
    {
        sGuDbRecord record;
        record.head.guIdNet = htons(5);
        record.head.guIpNet = UnitIpNet();
        record.connection.socket = INVALID_SOCKET;
        m_db.InsertGuIntoGUDB(record);
        m_db.SetAddUpdateResourceFlag(UnitIpNet(), kUnitStamp);
    }

private:
    CRoutingTblIterator m_db;
};

}  // namespace fuzz
