/*
 * Carries out the exchanges with the OMC for a dialog that owns this object. Each request sets its
 * own state first, and the matching answer checks length, status and state before it uses any
 * data. The held record stays in host byte order; installing converts a separate copy. A
 * successful install ends by refreshing the list, which can then select the new version.
 */
#include "sysload/SystemParamsVersions.h"

#include "baselib/omc_errors.h"
#include "comm/OmcGroups.h"
#include "platform/Messages.h"
#include "sysload/UnitRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

// InSendMessage is true only while handling a message sent from another thread; ReplyMessage then
// lets that thread go on, with 1 as its result, while the handler continues. Data owned by the
// sender must be read or copied before this call.
void ReleaseSender()
{
    if (InSendMessage())
        ReplyMessage(1);
}

// Any result but 0 counts as a failure and puts the dialog in state 12.
BOOL CSystemParamsVersions::Send(BYTE id, BYTE* message, int length)
{
    if (SendGULoadSystemParamsMsg(id, message, length) != 0) {
        m_dialog.SetState(12, "Communication Error.");
        return FALSE;
    }
    return TRUE;
}

BOOL CSystemParamsVersions::GetVersionList()
{
    m_dialog.SetState(3, nullptr);
    // Carries no data of its own, hence the null pointer and the bare 8 bytes. A failed send shows
    // only in the state, as the method returns TRUE anyway.
    Send(GET_OMC_SYSTEM_PARAMS_LIST, nullptr, 8);
    return TRUE;
}

BOOL CSystemParamsVersions::ViewVersionDetails(std::uint16_t versionId)
{
    if (versionId == 0) {
        m_dialog.SetState(0, SELECT_SYSTEM_PARAMS_TEXT);
        return FALSE;
    }
    m_dialog.SetState(4, nullptr);
    // As long as the full answer, although only the id at 10 is filled in.
    std::vector<BYTE> request(SYSTEM_PARAMS_DETAILS_SIZE, 0);
    WriteNet16(request.data() + 10, versionId);
    Send(GET_OMC_SYSTEM_PARAMS_DETAILS, request.data(), SYSTEM_PARAMS_DETAILS_SIZE);
    return TRUE;
}

BOOL CSystemParamsVersions::InstallSystemParamsVersion()
{
    // A copy is converted, so m_record can still be shown and edited in host order. The copy is
    // also what OfferTempFileSave hands over.
    m_sentRecord = m_record;
    CSystemParams::ConvertByteOrder(m_sentRecord, SYSTEM_PARAMS_HOST_TO_NETWORK);
    // Read after the conversion, hence in network order, and capped so that the length below stays
    // bounded.
    const int sites = std::min<int>(ReadNet16(reinterpret_cast<const BYTE*>(&m_sentRecord) + 280), MAX_REGIONAL_SITES);
    std::vector<BYTE> request(10 + SYSTEM_PARAMS_RECORD_SIZE, 0);
    std::memcpy(request.data() + 10, &m_sentRecord, sizeof m_sentRecord);
    m_dialog.SetState(2, nullptr);
    // Only the sites in use are sent: 3 sites give 296 + 294 = 590 bytes, and 20 give 2256.
    return Send(INSTALL_OMC_SYSTEM_PARAMS, request.data(), 296 + 98 * sites);
}

void CSystemParamsVersions::OfferTempFileSave()
{
    m_holder.OfferTempFileSave(m_sentRecord);
}

int CSystemParamsVersions::OnListAnswer(const BYTE* message, int length, std::uint16_t selectId)
{
    constexpr int kEntriesOffset = 10;
    // The first check makes byte 9 readable before the second uses it as the entry count: 5
    // entries need 10 + 5 * 7 = 45 bytes.
    if (!ReplyHolds("CSystemParamsVersions::OnListAnswer", length, kEntriesOffset) ||
        !ReplyHolds("CSystemParamsVersions::OnListAnswer", length,
                    kEntriesOffset + message[9] * SYSTEM_PARAMS_LIST_ENTRY_SIZE))
        return -1;
    CSystemLoadControl& control = m_dialog.Control();
    if (control.m_nState != 3)
        return -1;
    // The list has been answered, so its timer is stopped even if the status turns out to be an
    // error.
    control.m_nTimerId = 0;
    m_dialog.KillTimer(3);
    const auto status = static_cast<signed char>(message[8]);
    if (status < 0) {
        m_dialog.SetState(12, GetOMCErrorString(status).c_str());
        return -1;
    }
    CListCtrl& list = m_dialog.VersionList();
    list.DeleteAllItems();
    const int count = message[9];
    // Row 0 is the fallback when no version is asked for or the wanted one is not in the list.
    int selected = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = message + kEntriesOffset + i * SYSTEM_PARAMS_LIST_ENTRY_SIZE;
        const std::uint16_t id = ReadNet16(entry);
        m_dialog.AddVersionRow(i, std::to_string(id).c_str(), static_cast<char>(entry[6]));
        // Keeps the id with the row, so it need not be parsed back from the text.
        list.SetItemData(i, id);
        if (selectId != 0 && id == selectId)
            selected = i;
    }
    std::string text;
    if (control.m_bInstalled) {
        text = control.m_strInstallText;
        control.m_bInstalled = false;
    } else {
        text = std::to_string(count) + " Release(s) found.";
    }
    m_dialog.SetState(0, text.c_str());
    list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    if (count > 0) {
        list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(selected, FALSE);
    }
    return count > 0 ? selected : -1;
}

void CSystemParamsVersions::OnInstallAnswer(const BYTE* message, int length)
{
    // The status at 8; with success the new id at 10 and its creation time at 12.
    if (!ReplyHolds("CSystemParamsVersions::OnInstallAnswer", length, 9))
        return;
    const auto status = static_cast<signed char>(message[8]);
    // A refusal may end after the status; a success must reach 16, the end of the 4-byte time at
    // 12.
    if (status >= 0 && !ReplyHolds("CSystemParamsVersions::OnInstallAnswer", length, 16))
        return;
    CSystemLoadControl& control = m_dialog.Control();
    if (control.m_nState != 2)
        return;
    if (status < 0) {
        m_dialog.SetState(12, GetOMCErrorString(status).c_str());
        return;
    }
    // The id and the install text must be stored before the refresh below, because the list answer
    // uses them.
    m_lastInstalledId = ReadNet16(message + 10);
    const auto created = static_cast<std::time_t>(ReadNet32(message + 12));
    char text[200];
    std::snprintf(text, sizeof text, "The System Parameters Version %d installed, creation date %s.",
                  static_cast<int>(m_lastInstalledId), CTimeText(created).c_str());
    control.m_bInstalled = true;
    control.m_strInstallText = text;
    m_dialog.RefreshVersionList();
}

// m_record is overwritten only after all checks have passed, so a refused or late answer leaves
// the previous record in place.
BOOL CSystemParamsVersions::OnDetailsAnswer(const BYTE* message, int length)
{
    // The status at 8; with success the whole record at 10.
    if (!ReplyHolds("CSystemParamsVersions::OnDetailsAnswer", length, 9))
        return FALSE;
    const auto status = static_cast<signed char>(message[8]);
    if (status >= 0 && !ReplyHolds("CSystemParamsVersions::OnDetailsAnswer", length, SYSTEM_PARAMS_DETAILS_SIZE))
        return FALSE;
    if (m_dialog.Control().m_nState != 4)
        return FALSE;
    if (status < 0) {
        m_dialog.SetState(12, GetOMCErrorString(status).c_str());
        return FALSE;
    }
    m_dialog.SetState(0, nullptr);
    std::memcpy(&m_record, message + 10, sizeof m_record);
    CSystemParams::ConvertByteOrder(m_record, SYSTEM_PARAMS_NETWORK_TO_HOST);
    return TRUE;
}

INT_PTR CSystemParamsVersions::ShowRecord(BOOL viewOnly)
{
    // The sheet gets the held record itself, the one that InstallSystemParamsVersion sends.
    return m_holder.ShowDialog(&m_record, viewOnly, FALSE, nullptr, FALSE, &m_dialog, TRUE);
}
