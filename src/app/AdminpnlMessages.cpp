// The main window's handlers of the messages that the OMC link, the unit links, the reply waits and the views
// hand over. A posted message's data block is freed by the platform when its handler returns, on every path; a
// sent message's buffer is the sender's and is copied before the answer.
//
// Every record is read within the bytes that came: a posted block by its size, a sent buffer by the length the
// sender gives. A reply shorter than its record, or with a count over its limit or past its end, is logged and
// treated as a failure; nothing is read from beyond it.
#include "app/AdminpnlDlg.h"

#include "app/CommonMessageBox.h"
#include "app/ConnectionsViewDlg.h"
#include "app/LoggerDlg.h"
#include "app/TerritoryFilterPreference.h"
#include "app/TreeMultiColumnDlg.h"
#include "audio/ScopeFunctionalDlg.h"
#include "audio/WSRecordDialog.h"
#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "comm/ChangeableSettings.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/ProfileManager.h"
#include "comm/RadioActivityStat.h"
#include "comm/ReplyEvents.h"
#include "comm/RoutingDataMessages.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "config/RadioDBConfigData.h"
#include "config/SystemTreeDlg.h"
#include "database/ByteOrder.h"
#include "database/ConferenceList.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"
#include "database/RoutingTblRecords.h"
#include "database/TerritoryFiles.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/UploadGUConfFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// The all-users profile folder is made by the first login; settings saved before it need the folder now.
bool EnsureParentFolder(const std::string& path)
{
    // The error_code overload reports a failure through the return value instead of throwing. A
    // folder that is already there sets no error, so repeated saves get true as well. Only the
    // parent is created; the file itself is left to the writer.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

// The common length guard of the handlers below: true lets the caller read up to needed bytes,
// false has already been logged under the caller's name. It must run before the first load from a
// record, since the Load functions are given bare pointers and no length.
bool LongEnough(std::size_t size, std::size_t needed, const char* who)
{
    if (size >= needed)
        return true;
    log_error("%s: message of %d bytes is shorter than %d", who, static_cast<int>(size), static_cast<int>(needed));
    return false;
}

// The doubles of a record can sit at offsets that are no multiple of 8, such as 30 in the state
// data, so the bytes are copied out instead of being read through a double pointer. No byte order
// is changed, and the caller has already checked that offset + 8 lies within the record.
double RawDouble(const BYTE* data, std::size_t offset)
{
    double value = 0;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// A text field of at most size bytes, ending at its first zero or at its end.
std::string FieldText(const BYTE* data, std::size_t offset, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data + offset);
    // strnlen stops at size, so a field filled to its last byte without a zero gives a string of
    // exactly size characters. The caller guarantees that offset + size is within the record;
    // nothing is checked here.
    return std::string(text, strnlen(text, size));
}

// The configuration part of a unit's DB information message starts here; OnGUDBInfo copies from
// this byte on into a DBConfigUpdate.
constexpr std::size_t kDBConfigUpdateOffset = 12;
// Covers the last field read from the reply: the two-byte unit id at 12 and 13, after the
// four-byte request stamp at 8.
constexpr std::size_t kRemoveReplySize = 14;
// This and the next two sizes are both the least length accepted and the number of bytes copied
// for the scope sheet, so a longer message is cut to them.
constexpr std::size_t kAudioSettingsCopySize = 24;
constexpr std::size_t kRedirectAudioCopySize = 38;
constexpr std::size_t kScopeTestCopySize = 326;
constexpr std::size_t kLowTierSize = 32;

// The unit's add/update flag cleared for the request a DB information answer answers (its stamp at offset 8): a
// retrieval the operator started after the answer arrived keeps its own stamp, so the unit's answer to it is still
// accepted. -1 when the unit is not in the unit table.
int ClearAnsweredRequestFlag(CRoutingTblIterator& db, DWORD ipNet, const BYTE* message)
{
    // The lock spans the lookup and the clearing, so another thread that takes the same lock
    // cannot remove the unit between the two.
    RoutingTblLock lock(db);
    if (!db.FindGUByIp(ipNet).second) {
        log_error("SetAddUpdateResourceFlag: GU ip %s doesn't exist", UnitIpText(ipNet).c_str());
        return -1;
    }
    db.ClearAddUpdateResourceFlag(ipNet, LoadRaw32(message + 8));
    return 0;
}

}  // namespace

LRESULT CAdminpnlDlg::OnReturnZero(const NoPayload&)
{
    return 0;
}

LRESULT CAdminpnlDlg::OnLogText(const ReceivedBytes& text)
{
    // The copy goes with the message.
    if (!text.empty() && IsLoggerWindowVisible())
        m_logger->AddLine(text.Text().c_str());
    return 1;
}

// ---- Unit removal, addition and modification replies ----

LRESULT CAdminpnlDlg::OnRemoveUnitReply(const ReceivedBytes& reply)
{
    if (!LongEnough(reply.size, kRemoveReplySize, "HandleRemoveGUReply") || !m_manageCardConfig)
        return 1;
    const BYTE* message = reply.data;
    DWORD requestId = LoadRaw32(message + 8);
    // Zero means that no removal is awaited. It is tested by itself because a reply whose stamp
    // happened to be 0 would otherwise match the idle value and remove a unit nobody asked to
    // remove.
    DWORD awaited = m_manageCardConfig->GetRemoveCardConfigMsgFlag();
    if (awaited == 0 || requestId != awaited)
        return 1;
    SetEvent(g_hGURemovedEvent);
    // With the awaited stamp back at 0, a second copy of the same reply fails the test above and
    // is ignored.
    m_manageCardConfig->SetRemoveCardConfigMsgFlag(0, 0);
    WORD guIdNet = LoadRaw16(message + 12);
    // The tree follows the database: the unit leaves the tree only when its removal from the
    // routing table returned 0. The menu command is enabled again in either case, as the request
    // is over.
    if (m_routingTbl->RemoveGUWithResources(guIdNet) == 0) {
        m_manageCardConfig->RemoveGUFromTree(guIdNet);
        log_message(2, "Gateway Unit was removed successfully");
    }
    EnableMenuItem(cmd::RemoveGU, MF_ENABLED);
    return 1;
}

LRESULT CAdminpnlDlg::OnAddDeviceReply(const ReceivedBytes& reply)
{
    // Add and modify share OnDeviceReply; they differ in the name used for logging and in the
    // member function that judges the record.
    return OnDeviceReply(reply, "HandleAddDeviceReplyFromOMC", &CAdminpnlDlg::HandleAddDeviceReplyFromOMC);
}

LRESULT CAdminpnlDlg::OnModifyDeviceReply(const ReceivedBytes& reply)
{
    return OnDeviceReply(reply, "HandleUpdateDeviceReplyFromOMC", &CAdminpnlDlg::HandleUpdateDeviceReplyFromOMC);
}

// An add or modify reply: only the one whose stamp is the pending request's is handled; a refusal ends the request,
// an acceptance goes on to the configuration manager.
LRESULT CAdminpnlDlg::OnDeviceReply(const ReceivedBytes& reply, const char* handlerName, DeviceReplyHandler handle)
{
    const std::size_t size = reply.size;
    // 13 bytes reach to the end of the stamp, 4 bytes at offset 9. This is just enough to match
    // the reply with the request; the handler called below checks the longer length that it needs
    // itself.
    if (!LongEnough(size, 13, handlerName))
        return 1;
    const BYTE* record = reply.data;
    DWORD pending = GetPendingGUConfigRequestTime();
    if (pending == 0 || LoadRaw32(record + 9) != pending)
        return 1;
    // Set before the reply is judged, because a refusal opens a modal message box. Were the event
    // set afterwards, a wait on it would last until the operator closed that box.
    SetEvent(g_hGUAddModifyReplyEvent);
    // The handlers return 0 for a device taken into the database and -1 for everything else,
    // including a record that is too short. So a malformed reply also ends the request and enables
    // the Add command again.
    if ((this->*handle)(record, size) != 0) {
        SetPendingGUConfigRequestTime(0);
        EnableMenuItem(cmd::AddGU, MF_ENABLED);
        // The refused configuration is offered again at the unit's next configuration.
        if (m_manageCardConfig)
            m_manageCardConfig->SaveUnsuccessfulConf();
    } else if (m_manageCardConfig) {
        // Reached when the handler returned 0, so the unit's record is already in the routing
        // table when the manager continues. Unlike the refusal branch, this one leaves the pending
        // stamp and the Add command as they are.
        m_manageCardConfig->HandleOMCAck(record, size);
    }
    return 1;
}

// Builds one indented line per port for the refusal texts. It makes no bounds check of its own: a
// caller must have had PortsFit accept the same record first, as both callers here do.
std::string CAdminpnlDlg::PortErrorList(const BYTE* record, std::size_t length)
{
    std::string list;
    // The count is the last byte of the fixed part; the port entries follow directly after it,
    // each MODIFY_REPLY_PORT_SIZE bytes long.
    int count = record[MODIFY_REPLY_FIXED_SIZE - 1];
    for (int i = 0; i < count; ++i) {
        const BYTE* port = record + MODIFY_REPLY_FIXED_SIZE + MODIFY_REPLY_PORT_SIZE * static_cast<std::size_t>(i);
        list += "\n\t";
        list += Format("%d ", LoadNet16(port + 1));
        // The name starts at byte 3 and is given the entry size less 4, so it ends before the
        // entry's last byte even when no zero closes it.
        list += FieldText(port, 3, MODIFY_REPLY_PORT_SIZE - 4);
        list += " ";
        // The error codes are negative, so the byte must be read as signed: the byte 171 is the
        // code -85. Read as unsigned, it would look up a different error.
        list += GetOMCErrorString(static_cast<signed char>(port[143]));
    }
    (void)length;
    return list;
}

// A modify reply's ports: the count at most 9 and every port within the record.
static bool PortsFit(const BYTE* record, std::size_t length, const char* who)
{
    // The count lies inside the fixed part, so the fixed length has to be confirmed before the
    // count may be read at all.
    if (!LongEnough(length, MODIFY_REPLY_FIXED_SIZE, who))
        return false;
    int count = record[MODIFY_REPLY_FIXED_SIZE - 1];
    // Both conditions are needed: the limit rejects a count such as 200 however long the record
    // is, and the length test rejects a small count whose entries were cut off. A count of 0 fits
    // any record that holds the fixed part.
    if (count > MODIFY_REPLY_MAX_PORTS ||
        MODIFY_REPLY_FIXED_SIZE + MODIFY_REPLY_PORT_SIZE * static_cast<std::size_t>(count) > length) {
        log_error("%s: %d radio ports do not fit a record of %d bytes", who, count, static_cast<int>(length));
        return false;
    }
    return true;
}

// An add or modify reply that the OMC accepted: the unit's record goes into the system database.
int CAdminpnlDlg::AddAcceptedDevice(const BYTE* record, std::size_t length)
{
    sAddDeviceRecord device{};
    // A record shorter than the structure leaves the rest of it zero, and a longer one is cut.
    // AddNewDevice also gets the received length, so it can tell how much of the structure really
    // came.
    std::memcpy(&device, record, std::min(sizeof device, length));
    WORD guIdNet = 0;
    return m_routingTbl->AddNewDevice(device, length, guIdNet) ? 0 : -1;
}

// Judges the OMC's answer to an add request: status 0 stores the unit, any other status is
// explained to the operator and returned as -1, which makes OnDeviceReply end the request.
int CAdminpnlDlg::HandleAddDeviceReplyFromOMC(const BYTE* record, std::size_t length)
{
    if (!LongEnough(length, ADD_DEVICE_RECORD_SIZE, "HandleAddDeviceReplyFromOMC"))
        return -1;
    signed char status = static_cast<signed char>(record[8]);
    if (status == 0)
        return AddAcceptedDevice(record, length);
    std::string errorText = GetOMCErrorString(status);
    std::string ipText = UnitIpText(LoadRaw32(record + 131));
    std::string text;
    // For this status the text also lists the resources that the routing table holds for the unit
    // id at offset 13, so the operator can see what already exists.
    if (status == -66) {
        std::string resources;
        m_routingTbl->GetGUResourcesText(resources, LoadRaw16(record + 13));
        text = Format("OMC does not give the permission to add Gateway Unit [%s]. %s \n Existing resources:\n%s",
                      ipText.c_str(), errorText.c_str(), resources.c_str());
    } else if (status == -85 && PortsFit(record, length, "HandleAddDeviceReplyFromOMC")) {
        text = Format("OMC does not give the permission to add Gateway Unit [%s]. %s \n Following errors occured:%s",
                      ipText.c_str(), errorText.c_str(), PortErrorList(record, length).c_str());
    } else {
        text =
            Format("OMC does not give the permission to add Gateway Unit [%s]. %s.", ipText.c_str(), errorText.c_str());
    }
    MessageBox(text.c_str(), "Add Gateway Unit error", MB_ICONSTOP);
    log_message(4, "Add Gateway Unit message received from OMC, status %d", status);
    return -1;
}

int CAdminpnlDlg::HandleUpdateDeviceReplyFromOMC(const BYTE* record, std::size_t length)
{
    // Unlike the add handler, this one checks the ports before it looks at the status. A record
    // with a bad port count is therefore refused even with status 0, and the operator gets no
    // message box for it, just the log line. The port list below can then rely on the check.
    if (!PortsFit(record, length, "HandleUpdateDeviceReplyFromOMC"))
        return -1;
    signed char status = static_cast<signed char>(record[8]);
    if (status == 0)
        return AddAcceptedDevice(record, length);
    std::string errorText = GetOMCErrorString(status);
    std::string ipText = UnitIpText(LoadRaw32(record + 131));
    std::string text;
    if (status == -85)
        text = Format("OMC does not give the permission to add Gateway Unit [%s]. %s \n Following errors occured:%s",
                      ipText.c_str(), errorText.c_str(), PortErrorList(record, length).c_str());
    else
        text = Format("OMC does not give the permission to modify Gateway Unit [%s]. %s.", ipText.c_str(),
                      errorText.c_str());
    MessageBox(text.c_str(), "Modify Gateway Unit error", MB_ICONSTOP);
    return -1;
}

void CAdminpnlDlg::EnableAddGatewayUnit()
{
    EnableMenuItem(cmd::AddGU, MF_ENABLED);
}

int CAdminpnlDlg::ApplyDeviceReply(int mode, const BYTE* record, std::size_t length)
{
    // Mode 1 selects the modify handler; every other value is treated as an add. The stamp check
    // of OnDeviceReply is not made on this path.
    return mode == 1 ? HandleUpdateDeviceReplyFromOMC(record, length) : HandleAddDeviceReplyFromOMC(record, length);
}

void CAdminpnlDlg::ClearUnitAddUpdateFlag(DWORD ipNet)
{
    // Sets the flag to 0 whatever request is pending, whereas ClearAnsweredRequestFlag passes on
    // the stamp of the request that was answered. Use this one where no particular request is
    // meant.
    m_routingTbl->SetAddUpdateResourceFlag(ipNet, 0);
}

void CAdminpnlDlg::RewriteTechnicianProfileForConfiguration()
{
    RewriteTechnicianProfile();
}

LRESULT CAdminpnlDlg::OnConfigurationStepReply(const GUAck& ack)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleConfigurationStepAck(ack.type, ack.ipNet, ack.stamp);
    return 1;
}

// ---- OMC link ----

LRESULT CAdminpnlDlg::OnTcpTaskExit(const WParamValue<LPARAM>& reason)
{
    // Two values steer the rest: lost is the reason given with the message, loop says whether the
    // link is to be re-established. With loop set the handler schedules a reconnection and returns
    // early; without it the session ends, and lost decides whether the profile is saved and the
    // database emptied.
    const bool lost = reason.value != 0;
    // A connection that ends before its login's download or a reload reached the end of update data leaves part of
    // the OMC's data in the database: no save may put it in place of the saved profile.
    const int stateBefore = GetOMCConnectionState();
    // This must come before the SaveProfile call below and before the state is changed. Once the
    // state is overwritten, an interrupted download could no longer be told from a completed one.
    if (stateBefore != OMC_STATE_CONNECTED && stateBefore != OMC_STATE_RECONNECTING)
        m_profileManager->MarkDownloadIncomplete();
    KillTimer(TIMER_CONNECT_POLL);
    m_timer100 = 0;
    SetEvent(GetOMCFailedEvent());
    const bool loop = GetACPLoop() != 0;
    if (loop) {
        // A drop is counted when the link leaves another state, not when a reconnection attempt
        // fails. One drop followed by three failed attempts arrives here four times but raises
        // m_omcDrops by 1, and the attempt count starts at 0 just once.
        if (GetOMCConnectionState() != OMC_STATE_RECONNECTING) {
            ++m_omcDrops;
            m_attemptsSinceDrop = 0;
        }
        SetOMCConnectionState(OMC_STATE_RECONNECTING);
    } else {
        SetOMCConnectionState(OMC_STATE_DISCONNECTED);
    }
    if (lost && loop)
        log_message(2, "Connection to OMC lost");
    if (!lost && !loop) {
        // The order matters: the profile is saved while the database still holds the session's
        // data, and the conferences and tables are cleared afterwards. Saving after ClearAllDBs
        // would have nothing left to save. The technician profile is then loaded into the emptied
        // tables.
        m_profileManager->SaveProfile(this);
        KillTimer(TIMER_OMC_RECONNECT);
        m_conferenceList->ClearConferences();
        m_routingTbl->ClearAllDBs();
        SetACPLoop(0);
        m_profileManager->LoadTechnicianCDROMProfile(0);
    }
    CloseOpenDialogs();
    if (loop) {
        // The early return keeps the filter preference and the connected flag, which are reset
        // further down for a session that has really ended. The timer's ticks reach
        // ReconnectAttemptWork through OnTimerWork.
        SetTimer(TIMER_OMC_RECONNECT, OMC_RECONNECT_MS);
        log_message(2, "Trying to reconnect to OMC Server . . .");
        SetStatusText("Trying to reconnect to OMC . . .", PANE_OMC);
        SetReconnectingToolState();
        return 0;
    }
    // The preference presets no filter until a profile is loaded again; the file keeps it.
    m_filterPreference->ClearInMemory();
    ResetOMCConnectionState();
    SetConnectedToOMC(FALSE);
    // Only an unintended end comes here with work to do: the intended one has loaded the profile
    // above already. A technician profile that is loaded is kept.
    if (lost && !m_profileManager->IsTechnicianProfileLoaded())
        m_profileManager->LoadTechnicianCDROMProfile(0);
    // For a message sent from another thread, this releases the sender with the result 1, and the
    // return value below no longer counts for it. For a posted message it has no effect.
    ReplyMessage(1);
    return 0;
}

LRESULT CAdminpnlDlg::OnSystemParamsMessage(const PostedBlock<LPARAM>& message)
{
    if (!LongEnough(message.block.size, SYSTEM_PARAMS_MESSAGE_SIZE, "HandleSystemParamsMsg"))
        return 1;
    const LPARAM lParam = message.extra;  // the received length
    std::vector<BYTE> copy(message.block.data, message.block.data + SYSTEM_PARAMS_MESSAGE_SIZE);
    CSystemParams* unitHolder = m_manageCardConfig ? m_manageCardConfig->GetGUSystemParams() : nullptr;
    // A set request carries requester 0 whichever holder sent it: its acknowledge goes to the holder that waits.
    if (copy[1] == SYSTEM_PARAMS_SET_ID && unitHolder != nullptr && !m_systemParams->IsSetPending() &&
        unitHolder->IsSetPending()) {
        unitHolder->HandleSystemParamsMsg(copy.data(), lParam, 0);
        return 1;
    }
    // The requester number put into the request comes back in byte 9 and picks the receiver. A
    // number that matches no case is ignored, but the message is still answered with 1.
    BYTE requester = copy[9];
    switch (requester) {
    case SYSTEM_PARAMS_REQUESTER_LOAD:
        m_systemParams->HandleSystemParamsMsg(copy.data(), lParam, 1);
        break;
    case SYSTEM_PARAMS_REQUESTER_MANAGER_SHEET:
    case SYSTEM_PARAMS_REQUESTER_UNIT_SHEET:
        if (requester == SYSTEM_PARAMS_REQUESTER_UNIT_SHEET)
            log_message(4, "Received GetSystemParameters() for GU, type is %d ", requester);
        // Both sheets share the unit holder. The last argument tells it whether its dialog is on
        // screen; when the manager has no holder, the answer is dropped.
        if (unitHolder != nullptr)
            unitHolder->HandleSystemParamsMsg(copy.data(), lParam, unitHolder->HasVisibleDialog() ? 1 : 0);
        break;
    case SYSTEM_PARAMS_REQUESTER_LOGIN:
        SetEvent(g_hOMCSystemParamsEvent);
        m_systemParams->HandleSystemParamsOnConnect(copy.data(), lParam);
        break;
    default:
        break;
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnRequestSystemParamsAgain(const NoPayload&)
{
    CSystemParams* unitHolder = m_manageCardConfig ? m_manageCardConfig->GetGUSystemParams() : nullptr;
    // Asks anew only while the sheet is visible. The answer carries the manager sheet's requester
    // number and so returns through OnSystemParamsMessage to this same holder.
    if (unitHolder != nullptr && unitHolder->HasVisibleDialog())
        unitHolder->RequestSystemParams(SYSTEM_PARAMS_REQUESTER_MANAGER_SHEET);
    return 1;
}

LRESULT CAdminpnlDlg::OnSystemParamsToSheet(const ReceivedBytes& message)
{
    // The sheet gets the parameters without the 10 header bytes, the last of which is the
    // requester number. The length passed on is the fixed record's remainder, even if more bytes
    // came.
    if (message.size >= SYSTEM_PARAMS_MESSAGE_SIZE && m_manageCardConfig && m_manageCardConfig->HasGUSystemParams())
        m_manageCardConfig->UpdateSheetSystemParams(message.data + 10, SYSTEM_PARAMS_MESSAGE_SIZE - 10);
    return 1;
}

LRESULT CAdminpnlDlg::OnRoutingResources(const ReceivedBytes& update)
{
    // The copy holds the bytes as the OMC sent them; they are checked here, once, before anything changes.
    const BYTE* message = update.data;
    // Checking comes before clearing for a reason: a damaged full table that was rejected only
    // after the clearing would leave the database empty with nothing to fill it.
    if (!IsResourceMessageValid(message, static_cast<int>(update.size), "UpdateResourcesFromOMC"))
        return 1;
    // This id marks a complete table, which replaces what is there; other ids are merged into the
    // existing data. The three clears run under one lock, so a thread that takes the lock never
    // finds group members whose resources are already gone.
    if (message[1] == SET_ROUTING_TABLE) {
        RoutingTblLock lock(*m_routingTbl);
        m_routingTbl->ClearAllGroupsMembers();
        m_routingTbl->ClearAllPsapsResources();
        m_routingTbl->ClearResourceDB();
    }
    m_routingTbl->UpdateResourcesFromOMC(message);
    return 1;
}

LRESULT CAdminpnlDlg::OnRoutingRemoveResources(const ReceivedBytes& removal)
{
    if (IsResourceDeleteMessageValid(removal.data, static_cast<int>(removal.size), "DeleteResrcRecord"))
        m_routingTbl->DeleteResrcRecord(removal.data);
    return 1;
}

LRESULT CAdminpnlDlg::OnConnectionTable(const ReceivedBytes& table)
{
    if (!table.empty())
        m_routingTbl->UpdateConnectionTableMsg(table.data, static_cast<int>(table.size));
    return 1;
}

LRESULT CAdminpnlDlg::OnOMCModeInfo(const WParamValue<int>& mode)
{
    // Mode 0 means standby; other values are treated as active. The mode is stored even while not
    // connected, though the menu and the title change only when connected.
    m_omcServerMode = mode.value;
    if (!m_standbyNotice)
        m_standbyNotice = std::make_unique<CCommonMessageBox>(this);
    // DoModal below runs its own message loop, so a new mode message can enter this handler while
    // the earlier call is still inside the notice. EndDialog then lets that earlier DoModal
    // return, so an outdated standby notice doesn't stay on screen.
    if (m_standbyNoticeOpen) {
        if (m_standbyNotice->GetSafeHwnd() != NULL_HWND)
            m_standbyNotice->EndDialog(IDOK);
        m_standbyNoticeOpen = false;
    }
    if (IsConnectedToOMC()) {
        // Servers from version 4.3 on have the Reload command follow the mode: grey in standby,
        // enabled otherwise. For lower versions the command is left as it was.
        if (GetOMCServerVersion() >= 4.3)
            EnableMenuItem(cmd::Reload, m_omcServerMode == 0 ? (MF_GRAYED | MF_DISABLED) : MF_ENABLED);
        SetTitleSuffix();
    }
    if (m_omcServerMode == 0 && !m_standbyNoticeOpen) {
        m_standbyNoticeOpen = true;
        char now[TIMESTAMP_BUFFER_SIZE] = {};
        format_timestamp(now, sizeof now);
        std::string text = Format("Current OMC server (OMC Ip: %s) is standby.\r\nYou can't perform any operations on "
                                  "OMC Server\r\nyou are connected to. Only \"OMC Change Mode\" can be performed.\r\n"
                                  "Current Administrator PC Time is %s.",
                                  UnitIpText(GetCurrentOMCIp()).c_str(), now);
        if (m_standbyNotice->GetSafeHwnd() == NULL_HWND) {
            m_standbyNotice->SetMessage("Standby OMC Server Limited operation", text.c_str(), IDI_INFORMATION);
            m_standbyNotice->DoModal();
        }
        m_standbyNoticeOpen = false;
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnConnectionReport(const ReceivedBytes& report)
{
    HandleOMCConnReport(report.data, report.size);
    return 1;
}

// Records a connection between two resources. Returns 0 when stored, -1 for a report too short to
// reach the name, and -3 when the first resource is unknown; OnConnectionReport ignores the
// difference.
int CAdminpnlDlg::HandleOMCConnReport(const BYTE* message, std::size_t length)
{
    // The report's record holds 67 bytes: a longer report is cut, a shorter one leaves zeros, and the name ends
    // within the record.
    constexpr std::size_t nameOffset = 19;
    if (!LongEnough(length, nameOffset, "HandleOMCConnReport"))
        return -1;
    BYTE record[CONNECTION_REPORT_SIZE] = {};
    // Worked through: a report of 30 bytes fills 11 bytes of the name field and the rest stays
    // zero, while one of 100 bytes is cut to 67. As the last byte is then forced to zero, a name
    // has at most 47 characters, bytes 19 to 65.
    std::memcpy(record, message, std::min(length, CONNECTION_REPORT_SIZE));
    record[CONNECTION_REPORT_SIZE - 1] = 0;
    WORD resIdNet = LoadRaw16(record + 8);
    std::pair<ResourceDBIter, bool> resource = m_routingTbl->FindResourceById(resIdNet);
    if (!resource.second) {
        log_message(2, "HandleOMCConnReport: Resource %d doesn't exist", NetToHost16(resIdNet));
        return -3;
    }
    sTalkPathRecord connection;
    connection.connType = record[12];
    connection.connTime = LoadNet32(record + 13);
    std::string name = FieldText(record, nameOffset, CONNECTION_REPORT_SIZE - nameOffset);
    std::strncpy(connection.name, name.c_str(), sizeof connection.name - 1);
    // The two ends are given in different forms: the first as the entry found above, the second as
    // the id in the report, still in network order. Just the first has been looked up here.
    m_routingTbl->SetConnBetweenTwoResources(resource.first, LoadRaw16(record + 10), connection);
    if (IsConnectionsViewVisible())
        RefreshConnectionsView();
    SetConnectionsChangedFlag();
    return 0;
}

LRESULT CAdminpnlDlg::OnDisconnectionReport(const ResourceIdPair& resources)
{
    // The view is redrawn and the changed flag set only if a connection was really removed, which
    // the result 0 tells.
    if (m_routingTbl->RemoveConnBetweenTwoResIds(resources.wValue, resources.lValue) == 0) {
        if (IsConnectionsViewVisible())
            RefreshConnectionsView();
        SetConnectionsChangedFlag();
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnConnectionTableAdditionalData(const ReceivedBytes& data)
{
    const std::size_t size = data.size;
    if (!LongEnough(size, ADDITIONAL_DATA_FIRST_ENTRY, "HandleConnectionTableAdditionalData"))
        return 1;
    const BYTE* message = data.data;
    // The entry count is a two-byte number in network order. It is checked against the limit and
    // the received size before the first entry is applied, so a bad message changes nothing
    // instead of half of its entries.
    int count = LoadNet16(message + 44);
    if (count > ADDITIONAL_DATA_MAX_ENTRIES ||
        ADDITIONAL_DATA_FIRST_ENTRY + ADDITIONAL_DATA_ENTRY_SIZE * static_cast<std::size_t>(count) > size) {
        log_error("HandleConnectionTableAdditionalData: %d entries do not fit a message of %d bytes", count,
                  static_cast<int>(size));
        return 1;
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry =
            message + ADDITIONAL_DATA_FIRST_ENTRY + ADDITIONAL_DATA_ENTRY_SIZE * static_cast<std::size_t>(i);
        WORD first = LoadRaw16(entry);
        WORD second = LoadRaw16(entry + 2);
        DWORD value = LoadNet32(entry + 5);
        std::string text = FieldText(entry, 9, ADDITIONAL_DATA_ENTRY_SIZE - 9);
        // The kind in byte 4 decides: 0 updates a connection between the two resources, 1 a
        // conference member, for which the second id is not used; other kinds are skipped. The
        // update call stands to the left of the || on purpose: with changed first, the updates
        // after the first success would be skipped.
        if (entry[4] == 0)
            changed = m_routingTbl->UpdateConnectionInfo(first, second, text.c_str(), value) || changed;
        else if (entry[4] == 1)
            m_conferenceList->UpdateConfMemberInConfRecord(first, text.c_str(), value);
    }
    // Redrawn once after the loop, however many connections changed. Conference member updates
    // alone do not cause a redraw.
    if (changed && IsConnectionsViewVisible())
        RefreshConnectionsView();
    return 1;
}

LRESULT CAdminpnlDlg::OnEndUpdateData(const NoPayload&)
{
    // The end of a download. The completed flag is set before ConnectionCompletionWork runs, and
    // the download is marked complete only after the remaining steps.
    SetOMCConnectionCompletedFlag();
    SetResourcesChangedFlag();
    SetConnectionsChangedFlag();
    ConnectionCompletionWork();
    m_routingTbl->ReadTempMiniRoutingTblBinFile();
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    // This must precede the save: the mark that OnTcpTaskExit sets for an interrupted download
    // keeps a save from replacing the saved profile.
    m_profileManager->MarkDownloadComplete();
    m_profileManager->SaveProfileInBackground(this);
    return 1;
}

// A profile save failed (on the save thread or here): the operator hears which file and why.
LRESULT CAdminpnlDlg::OnProfileSaveFailed(WPARAM, LPARAM)
{
    // A failure is taken from the profile manager, not from the message parameters, which are
    // ignored. If none is waiting, for instance because an earlier message took it, no box is
    // shown.
    std::optional<ProfileSaveFailure> failure = m_profileManager->TakeSaveFailure();
    if (!failure)
        return 1;
    MessageBox(Format("The profile could not be saved.\nCan't write %s:\n%s", failure->path.c_str(),
                      std::strerror(failure->error))
                   .c_str(),
               "Profile Save Error", MB_ICONEXCLAMATION);
    return 1;
}

// The OMC's state data arrives as a posted copy of the message as received; the state-data file reader sends the same
// layout.
LRESULT CAdminpnlDlg::OnStateData(const ReceivedBytes& state)
{
    // A record sent without its length (as the table gives it: the record, 0) is the whole record its sender
    // guarantees; the OMC's posted copy is read by its size.
    const std::size_t size = state.data != nullptr && state.size == 0 ? kStateDataMessageSize : state.size;
    if (!LongEnough(size, kStateDataMessageSize, "HandleStateData"))
        return 1;
    const BYTE* record = state.data;
    // The name takes 20 bytes from offset 10 to 29, and the four map bounds follow at once from
    // offset 30.
    m_iniParser->SetStateName(FieldText(record, 10, 20).c_str());
    g_stateId = LoadNet16(record + 8);
    const IniVar bounds[] = {IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE, IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE,
                             IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE, IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE};
    // The order of the array is the order in the record: for i = 2 the offset is 30 + 16 = 46, the
    // lower right latitude. The same four values are then given to the map setters below, so the
    // offsets there must stay in step with this loop.
    for (int i = 0; i < 4; ++i)
        m_iniParser->SetDoubleValue(bounds[i], RawDouble(record, 30 + 8 * static_cast<std::size_t>(i)));
    set_map_left_upper_latitude(RawDouble(record, 30));
    set_map_left_upper_longitude(RawDouble(record, 38));
    set_map_right_lower_latitude(RawDouble(record, 46));
    set_map_right_lower_longitude(RawDouble(record, 54));
    return 1;
}

LRESULT CAdminpnlDlg::OnChangeableSettings(const ChangeableSettingsUpdate& update)
{
    if (update.record != nullptr)
        ApplyChangeableSettingsToModules(update.applyAndSave, update.record);
    return 1;
}

void CAdminpnlDlg::ApplyChangeableSettingsToModules(BOOL applyToTable, const void* recordPointer)
{
    ChangeableSettings record{};
    // A whole ChangeableSettings is copied, so the caller must point at that many bytes; no length
    // comes with the pointer.
    std::memcpy(&record, recordPointer, sizeof record);
    // The record takes effect only here, by way of the settings parser. All calls after this block
    // read the parser, so with applyToTable FALSE they hand out the values it already holds. A
    // failed file write is reported, but the new values still apply to the running program.
    if (applyToTable) {
        m_iniParser->ApplyChangeableSettings(record);
        std::string path;
        m_routingTbl->GetChangeableIniPath(path);
        if (path.empty())
            MessageBox("The changeable settings cannot be saved: the profile folder is not known.", "Profile Error",
                       MB_ICONEXCLAMATION);
        else if (!EnsureParentFolder(path) || m_iniParser->WriteChangeableIniFile(path) != 0)
            MessageBox(Format("The changeable settings could not be saved to\n%s", path.c_str()).c_str(),
                       "Profile Error", MB_ICONEXCLAMATION);
    }
    set_file_debug_level(static_cast<SHORT>(m_iniParser->GetInt(IniVar::LOGGER_FILE_DEBUG_LEVEL)));
    set_window_debug_level(static_cast<SHORT>(m_iniParser->GetInt(IniVar::LOGGER_WINDOW_DEBUG_LEVEL)));
    SetGULoadActivateTimeout(m_iniParser->GetInt(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT));
    SetGUTcpReceiveTimeout(m_iniParser->GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT));
    set_max_log_file_size(m_iniParser->GetInt(IniVar::MAX_LOG_FILE_SIZE));
    set_max_log_files_num(m_iniParser->GetInt(IniVar::MAX_FILES_NUM_IN_SYSTEM));
    // Both credential sets are stored for the same address, that of the current OMC. The last
    // argument keeps them apart: 0 for the OMC's user, 1 for the units' user.
    DWORD omcIp = GetCurrentOMCIp();
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD).c_str(), 0);
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::GU_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::GU_FTP_PASSWORD).c_str(), 1);
}

LRESULT CAdminpnlDlg::OnOMCReloadTimeout(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    return 1;
}

LRESULT CAdminpnlDlg::OnAppReload(const NoPayload&)
{
    m_currentResourceFound = FALSE;
    // No reload starts while the link is being re-established, since the state is then still
    // RECONNECTING. The current resource is forgotten even if the reload doesn't take place.
    if (IsConnectedToOMC() && GetOMCConnectionState() != OMC_STATE_RECONNECTING)
        Reload(FALSE, FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnSetConnectedRequest(WPARAM wParam, LPARAM)
{
    SetConnectedToOMC(wParam != 0 ? TRUE : FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnSetConnectionUIRequest(WPARAM wParam, LPARAM)
{
    SetOMCConnectionUI(static_cast<int>(wParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnStartConnectPollRequest(WPARAM, LPARAM)
{
    StartConnectPollTimer();
    return 1;
}

// ---- Menus, panes and the progress bar ----

LRESULT CAdminpnlDlg::OnEnableCommand(const CommandState& command)
{
    EnableMenuItem(command.wValue, command.lValue);
    return 1;
}

LRESULT CAdminpnlDlg::OnEnableRadioActivityStat(const WParamValue<int>& enable)
{
    EnableMenuItem(cmd::RadioActivityStat, enable.value != 0 ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
    return 1;
}

LRESULT CAdminpnlDlg::OnEnableRemoveReset(const WParamValue<int>& enable)
{
    UINT flags = enable.value != 0 ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
    EnableMenuItem(cmd::RemoveGU, flags);
    EnableMenuItem(cmd::ResetGU, flags);
    return 1;
}

LRESULT CAdminpnlDlg::OnProgressStop(const NoPayload&)
{
    // The message may arrive while the bar has no window, so it is tested first. The request is
    // then dropped, not kept for later, and the same holds for a start.
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Stop();
    return 1;
}

LRESULT CAdminpnlDlg::OnProgressStart(const WParamValue<int>& milliseconds)
{
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Start(milliseconds.value);
    return 1;
}

LRESULT CAdminpnlDlg::OnResourcesPane(const NoPayload&)
{
    UpdateResourcesNumberPane();
    return 1;
}

LRESULT CAdminpnlDlg::OnSetCurrentResource(const CurrentResource& resource)
{
    SetCurrentResource(resource.first, resource.second ? TRUE : FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnUpdateResourceContextMenu(const ResourceContextMenu& menu)
{
    if (menu.resource != nullptr && menu.menu != nullptr)
        UpdateResourceContextMenu(*menu.resource, menu.menu);
    return 1;
}

LRESULT CAdminpnlDlg::OnTimerWork(const WParamValue<UINT_PTR>& timer)
{
    // The timers' work, called by message. The connect poll and the reconnection ticks keep their
    // timers here, while the splash timer is a one-shot that ends itself. An unknown timer number
    // does nothing.
    switch (timer.value) {
    case TIMER_CONNECT_POLL:
        ConnectionCompletionWork();
        break;
    case TIMER_RELOAD:
        Reload(TRUE, FALSE);
        break;
    case TIMER_OMC_RECONNECT:
        ReconnectAttemptWork();
        break;
    case TIMER_SPLASH:
        if (m_splash.GetSafeHwnd() != NULL_HWND)
            m_splash.EndDialog(IDOK);
        // Killed at its first tick even if the splash window is already gone; otherwise it would
        // go on ticking every SPLASH_MS.
        KillTimer(TIMER_SPLASH);
        m_timer105 = 0;
        break;
    default:
        break;
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnStartSplashTimer(const NoPayload&)
{
    m_timer105 = SetTimer(TIMER_SPLASH, SPLASH_MS);
    return 1;
}

// ---- Unit links ----

LRESULT CAdminpnlDlg::OnGUDBUpdated(const WParamValue<BYTE>& changes)
{
    std::string extra;
    // The two bits are independent: 0x03 adds both lines, 0x01 the restart line alone, and 0
    // leaves the plain notice that the data was modified.
    if (changes.value & 0x02)
        extra += "\nAll GU resources connections will be cleared.";
    if (changes.value & 0x01)
        extra += "\nGU will restart now!";
    std::string text = Format("GU [%s] data was modified.%s ", UnitIpText(GetCurrentGUIp()).c_str(), extra.c_str());
    MessageBox(text.c_str(), "GU Notification", MB_ICONINFORMATION);
    return 1;
}

LRESULT CAdminpnlDlg::OnLoadTechnicianProfile(const WParamValue<int>& flag)
{
    m_profileManager->LoadTechnicianCDROMProfile(flag.value);
    return 1;
}

LRESULT CAdminpnlDlg::OnEndTechnicianSession(const NoPayload&)
{
    if (GetOMCConnectionState() == OMC_STATE_RECONNECTING)
        return 1;
    // The loop flag is cleared before the task is told to exit, because OnTcpTaskExit reads it:
    // found still set, it would start reconnecting instead of ending the session. While a
    // reconnection is running, the request is ignored.
    SetACPLoop(0);
    TCP_ClientTaskExit(0);
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    return 1;
}

LRESULT CAdminpnlDlg::OnDBConfigUpdateReply(const UnitReply& reply)
{
    // Without a configuration manager the reply is dropped and still answered with 1. Many of the
    // forwarding handlers below follow the same pattern, so each must test the pointer before it
    // uses the manager.
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDBConfigUpdateReply(reply);
    return 1;
}

LRESULT CAdminpnlDlg::OnRadioButtonReply(const UnitReply& reply)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleRadioCmdReply(reply);
    return 1;
}

// The indications come as the datagram with its length and the sender's address.
LRESULT CAdminpnlDlg::OnDetectRadioCmdMode(const UnitIndication& indication)
{
    // The sender's address comes along because it is passed beside the datagram, in network order,
    // for the manager to find the unit by.
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDetectRadioCmdModeIndication(indication.datagram, indication.senderNet);
    return 1;
}

LRESULT CAdminpnlDlg::OnUpdateDisplayRadio(const UnitIndication& indication)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleUpdateDisplayRadioIndication(indication.datagram, indication.senderNet);
    return 1;
}

LRESULT CAdminpnlDlg::OnGUReplyOrTimeout(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->EnableProgButtons();
    return 1;
}

LRESULT CAdminpnlDlg::OnRunConfFilesTransfer(const NoPayload&)
{
    // The dialog's modal loop goes on dispatching messages, so a second request can come in while
    // it is open; opening it again from there must be avoided.
    if (m_uploadGUConfFiles->IsWindowVisible())
        return 1;
    m_uploadGUConfFiles->SetTransferMode(1, 1);
    // A cancelled transfer ends the technician session. The message is posted, so this handler
    // returns before OnEndTechnicianSession runs.
    if (m_uploadGUConfFiles->DoModal() != IDOK)
        WM_END_TECHNICIAN_SESSION.Post(GetSafeHwnd());
    return 1;
}

LRESULT CAdminpnlDlg::OnConfigurationSequenceReply(const UnitReply& reply)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleTRCConfigReply(reply);
    return 1;
}

LRESULT CAdminpnlDlg::OnTRCConfigNotReceived(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleTRCConfigNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnCloneDataNotReceived(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleCloneDataNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnSeq2Reply(const UnitReply& reply)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsReply(reply);
    return 1;
}

LRESULT CAdminpnlDlg::OnSeq2NotReceived(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnProgButtonsReport(const UnitReply& report)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsReportReply(report);
    return 1;
}

LRESULT CAdminpnlDlg::OnSetDynamicButtonsInactive(const UnitReply& reply)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDynamicButtonsInactiveReply(reply);
    return 1;
}

LRESULT CAdminpnlDlg::OnRadioActivityStat(const PostedBlock<LPARAM>& statistics)
{
    if (!LongEnough(statistics.block.size, RADIO_ACTIVITY_REPLY_SIZE, "HandleRadioActivityStat") || !m_manageCardConfig)
        return 1;
    const BYTE* reply = statistics.block.data;
    const LPARAM lParam = statistics.extra;  // the reply's message id
    // The port count at offset 28 is checked here because the dialog gets a block of fixed size; a
    // count over the limit is logged and no dialog is shown.
    int ports = LoadNet16(reply + 28);
    if (ports > RADIO_ACTIVITY_MAX_PORTS) {
        log_error("HandleRadioActivityStat: %d port entries, at most %d", ports, RADIO_ACTIVITY_MAX_PORTS);
        return 1;
    }
    // The dialog gets a vector of its own, since the posted block is gone once this handler
    // returns. Bytes beyond the fixed reply size are left out.
    m_manageCardConfig->ShowRadioActivityDlg(std::vector<BYTE>(reply, reply + RADIO_ACTIVITY_REPLY_SIZE), lParam);
    return 1;
}

// Sent by the territory filter's Save (save flag 1) and by the profile's map preference loader (0): 1 when taken
// (and saved when asked), 0 when the save failed.
LRESULT CAdminpnlDlg::OnSetTerritoryFilterPreference(const TerritoryPreferenceNotice& notice)
{
    // Answers 0, the same as a failed save, so the sender does not take a missing territory for a
    // stored preference.
    if (notice.territory == nullptr)
        return 0;
    return m_filterPreference->OnSetPreference(*notice.territory, notice.saveFlag);
}

LRESULT CAdminpnlDlg::OnResetTerritoryFilterPreference(const NoPayload&)
{
    return m_filterPreference->OnResetPreference();
}

LRESULT CAdminpnlDlg::OnActivityStatNoReply(const NoPayload&)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleActivityStatNoReply();
    return 1;
}

LRESULT CAdminpnlDlg::OnGUFirstConnectFailed(const WParamValue<DWORD>& unit)
{
    // The add flag is cleared whether or not the tree exists, so a failed first connection does
    // not leave it set.
    SetGUConfigAddFlag(0);
    if (m_unitTree)
        m_unitTree->OnGUConnectFailed(unit.value);
    else
        log_message(2, "Unit tree is not available: connection to GU %s failed", UnitIpText(unit.value).c_str());
    return 1;
}

LRESULT CAdminpnlDlg::OnGULinkLost(const WParamValue<DWORD>& unit)
{
    DWORD ipNet = unit.value;
    // A unit may have been removed before its link's loss is handled. Its timer is then not
    // started, and the event is just logged.
    if (!m_routingTbl->FindGUByIp(ipNet).second) {
        log_message(2, "HandleStartGUTimer: gu with ip %s is not in GU DB", UnitIpText(ipNet).c_str());
        return 1;
    }
    if (m_manageCardConfig)
        m_manageCardConfig->StartGUTimerByIp(ipNet);
    return 1;
}

LRESULT CAdminpnlDlg::OnRebuildDefaultProfile(const NoPayload&)
{
    CreateDefaultProfile(FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnLFSystemMode(const PostedBlock<DWORD>& report)
{
    HWND tree = m_manageCardConfig ? m_manageCardConfig->GetUnitTreeWindow() : NULL_HWND;
    if (tree == NULL_HWND || report.block.empty()) {
        log_message(2, "Unit tree is not available: system mode report dropped");
        return 1;
    }
    // The unit tree owns its own copy from here on.
    const std::span<const BYTE> bytes = report.block.bytes();
    // The received block ends with this handler while the tree handles its message later, so a
    // posted message needs a new vector. OnLowTierNotification can pass the block itself because
    // SendMessage returns only after the tree has finished.
    WM_LF_SYSTEM_MODE.Post(tree, std::vector<BYTE>(bytes.begin(), bytes.end()), report.extra);
    return 1;
}

LRESULT CAdminpnlDlg::OnLowTierNotification(const PostedBlock<DWORD>& notification)
{
    if (!LongEnough(notification.block.size, kLowTierSize, "HandleLowTierNotification"))
        return 1;
    HWND tree = m_manageCardConfig ? m_manageCardConfig->GetUnitTreeWindow() : NULL_HWND;
    if (tree == NULL_HWND) {
        log_message(2, "Unit tree is not available: low tier notification dropped");
        return 1;
    }
    // The tree reads the block during the call; it stays the message's.
    ::SendMessage(tree, WM_LOW_TIER_NOTIFICATION, reinterpret_cast<WPARAM>(notification.block.data),
                  static_cast<LPARAM>(notification.extra));
    return 1;
}

// Takes in a unit's report of its database. The answered request is closed first, then the id and
// the conflicts are checked, and only a unit that passes is compared, updated in the manager and
// marked as connected. The territory check comes last and merely warns.
LRESULT CAdminpnlDlg::OnGUDBInfo(const PostedBlock<DWORD>& info)
{
    const std::size_t size = info.block.size;
    if (!LongEnough(size, DB_INFO_MESSAGE_SIZE, "HandleGUDBInfo"))
        return 1;
    const BYTE* message = info.block.data;
    DWORD ipNet = info.extra;
    // The order of the short circuit counts: the id is judged before the conflict check looks
    // units up by it, and any -1 stops the report before the configuration is touched.
    if (ClearAnsweredRequestFlag(*m_routingTbl, ipNet, message) == -1 || CheckReportedUnitId(message, ipNet) == -1 ||
        CheckUnitConflicts(message, ipNet) == -1)
        return 1;
    SetGUConfigAddFlag(0);
    if (m_manageCardConfig)
        m_manageCardConfig->CheckValidity(message, size);
    // For a unit in mode 5, every other unit in the table is sent a connection table request. They
    // are gathered under the lock and the requests are sent after it is released, so other threads
    // are not held up by the sending.
    if (m_routingTbl->GetGUMode(ipNet) == 5) {
        std::vector<GuDBIter> others;
        {
            RoutingTblLock lock(*m_routingTbl);
            for (auto unit = m_routingTbl->GetGUDBBegin(); unit != m_routingTbl->GetGUDBEnd(); ++unit)
                if (m_routingTbl->GetGUIp(unit) != ipNet)
                    others.push_back(unit);
        }
        for (GuDBIter unit : others)
            sendTreskUpdateConnectionTableRequest(unit);
    }
    DBConfigUpdate config{};
    // The copy starts at byte 12 and ends with the message or the structure, whichever is shorter;
    // what did not come stays zero. The length check at the top guarantees that the subtraction
    // does not wrap, provided DB_INFO_MESSAGE_SIZE is at least 12.
    std::memcpy(&config, message + kDBConfigUpdateOffset, std::min(sizeof config, size - kDBConfigUpdateOffset));
    // The comparison is made before UpdateGUFromDBInfo is given the report, and its result is kept
    // for HandleGUConnected afterwards. Made after the update, it could find the report's own
    // values in the database and miss the change.
    BOOL changed = m_routingTbl->IsGUDBConfigChanged(config) ? TRUE : FALSE;
    if (m_manageCardConfig) {
        if (m_manageCardConfig->UpdateGUFromDBInfo(message, size, ipNet) != 0) {
            // The 0 is MF_ENABLED, so the Add command becomes available again although the update
            // failed. The unit is not marked as connected, and neither the profile rewrite nor the
            // territory check follows.
            WM_ENABLE_COMMAND.Post(GetSafeHwnd(), {cmd::AddGU, 0});
            return 1;
        }
        m_manageCardConfig->HandleGUConnected(ipNet, changed ? 1 : 0);
    }
    // Units report one after another (hundreds after a download): their reports share one rewrite.
    if (!IsConnectedToOMC())
        RequestTechnicianProfileRewrite();
    CheckUnitTerritory(message, ipNet);
    WM_ENABLE_COMMAND.Post(GetSafeHwnd(), {cmd::AddGU, 0});
    return 1;
}

int CAdminpnlDlg::CheckReportedUnitId(const BYTE* message, DWORD ipNet)
{
    // 0xFFFF reads the same in either byte order, so the raw load needs no conversion. It stands
    // for an illegal id: the unit is removed, the operator is told and the report is given up with
    // -1.
    if (LoadRaw16(message + 13) != 0xFFFF)
        return 0;
    WORD guIdNet = 0xFFFF;
    {
        // The lock covers the lookup and the reading of the id, and is released before the removal
        // and the message box; held through the box, it would block other threads until the
        // operator answered. If the address is unknown, the id stays 0xFFFF.
        RoutingTblLock lock(*m_routingTbl);
        auto unit = m_routingTbl->FindGUByIp(ipNet);
        if (unit.second)
            guIdNet = m_routingTbl->GetGUId(unit.first);
    }
    m_routingTbl->RemoveGUWithResources(guIdNet);
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    std::string text = Format("ID of GU (%s) is illegal. GU cannot be added. \nPlease return the GU to the factory (GU "
                              "ID should be reburn).",
                              UnitIpText(ipNet).c_str());
    MessageBox(text.c_str(), "GU Connection Establishment", MB_ICONSTOP);
    return -1;
}

// Looks for a clash between the reporting unit and the database. Returns -1 when the report must
// not be taken in: the unit is already known by its network address, or another unit holds this
// address. A resource at the address leads to a warning but returns 0, so the report goes on.
int CAdminpnlDlg::CheckUnitConflicts(const BYTE* message, DWORD ipNet)
{
    WORD reportedIdNet = LoadRaw16(message + 13);
    std::string ipText = UnitIpText(ipNet);
    // Over the local link every unit has the same address, so the network address at offset 15
    // tells which unit it is. If that address is already in the table, the local entry is removed,
    // which keeps one unit from being listed twice. A network address of 0 skips this test.
    if (ipNet == GuDirectLocalIpNet()) {
        DWORD networkIp = LoadRaw32(message + 15);
        if (networkIp != 0 && m_routingTbl->FindGUByIp(networkIp).second) {
            m_routingTbl->RemoveGUFromGUDBByIp(ipNet);
            std::string text = Format("This GU cannot be added using local connection (10.0.0.1). \n It is already "
                                      "connected by network ip (%s).\nIn order to connect the GU by local "
                                      "connection,\nplease remove its network connection.",
                                      UnitIpText(networkIp).c_str());
            MessageBox(text.c_str(), "GU Connection Establishment", MB_ICONSTOP);
            WM_ENABLE_COMMAND.Post(GetSafeHwnd(), {cmd::AddGU, 0});
            m_routingTbl->SetGUMode(networkIp, 1);
            return -1;
        }
        SetLocalConnectionUnitIp(networkIp);
    }
    std::string conflictText;
    std::string secondText;
    bool doubleConflict = false;
    DWORD otherIp = 0;
    {
        RoutingTblLock lock(*m_routingTbl);
        auto sameId = m_routingTbl->FindGUById(reportedIdNet);
        // The same id at another address only prepares text. If neither check below finds a
        // conflict at this address, the function returns 0 and the text is never shown. The
        // strings are built under the lock, as the iterator belongs to the table; the message box
        // comes after its release.
        if (sameId.second && m_routingTbl->GetGUIp(sameId.first) != ipNet) {
            otherIp = m_routingTbl->GetGUIp(sameId.first);
            conflictText = Format("\nThe conflict is between %s and %s.", ipText.c_str(), UnitIpText(otherIp).c_str());
            secondText = Format(" and GU with IP %s ", UnitIpText(otherIp).c_str());
            doubleConflict = true;
        }
    }
    // Another unit at the address: its link ends. Else a resource at the address that belongs to another unit.
    bool unitConflict = false;
    {
        RoutingTblLock lock(*m_routingTbl);
        auto other = m_routingTbl->FindOtherGUByIp(ipNet, reportedIdNet);
        if (other.second) {
            m_routingTbl->SetGULinkState(other.first, 2);
            m_routingTbl->CloseGUConnection(other.first);
            unitConflict = true;
        }
    }
    // Resources are searched only if no other unit was found, so at most one of the two conflicts
    // is set.
    const bool resourceConflict = !unitConflict && m_routingTbl->HasResourceAtIpOfOtherGU(ipNet, reportedIdNet);
    if (!unitConflict && !resourceConflict)
        return 0;
    std::string advice;
    // One piece of advice is chosen by precedence: a resource conflict first, then a unit conflict
    // where the id is also in use at a second address, whose text names both addresses, and last a
    // plain unit conflict.
    if (resourceConflict)
        advice = "\n1. Change the existent GU IP to another IP.";
    else if (doubleConflict)
        advice = Format("\n1. Remove  the existent GUs with IP (%s) and IP (%s) from the Korla.", ipText.c_str(),
                        UnitIpText(otherIp).c_str());
    else
        advice = Format("\n1. If the found in main tree GU is currently unneeded,\n    remove the existent GU with IP "
                        "(%s) from the Korla.",
                        ipText.c_str());
    std::string text = Format("A conflict was detected while establishing connection to IP (%s).%s\nIn order to "
                              "resolve the conflict, find GU with IP %s %sin the main tree and%s\n2. Add the GU with "
                              "IP (%s) to Korla.",
                              ipText.c_str(), conflictText.c_str(), ipText.c_str(), secondText.c_str(), advice.c_str(),
                              ipText.c_str());
    MessageBox(text.c_str(), "GU Connection Establishment", MB_ICONSTOP);
    return unitConflict ? -1 : 0;
}

// Compares the territory that the unit reports with the database: the PSAP name at 48 to 67, the
// county id at 68 and the region id at 70. It only warns; neither the unit nor the database is
// changed.
void CAdminpnlDlg::CheckUnitTerritory(const BYTE* message, DWORD ipNet)
{
    std::string psapName = FieldText(message, 48, 20);
    WORD psapIdNet = m_routingTbl->GetPsapIdByName(psapName.c_str());
    // A PSAP name that is not in the database counts as inconsistent, and the parents are then not
    // looked up.
    bool consistent = psapIdNet != NO_TERRITORY_ID_RAW;
    if (consistent) {
        // Climbs one level at a time, from PSAP to county and from county to region. Both sides of
        // the comparison are in network order, so no conversion is needed.
        WORD countyIdNet = m_routingTbl->GetTerritoryParentId(psapIdNet, 0);
        WORD regionIdNet = m_routingTbl->GetTerritoryParentId(countyIdNet, 1);
        consistent = countyIdNet == LoadRaw16(message + 68) && regionIdNet == LoadRaw16(message + 70);
    }
    if (consistent)
        return;
    std::string text =
        Format("Territory data (Region/ County/ PSAP) for GU ip %s is inconsistent! \nIn order to update "
               "its territory data: \n1. Cancel \"Stand Alone\" option for this GU \n2. Login to OMC "
               "\n3. Reload data and \n4. Create new technician profile",
               UnitIpText(ipNet).c_str());
    MessageBox(text.c_str(), "Territory Data Inconsistency", MB_ICONWARNING);
}

LRESULT CAdminpnlDlg::OnConfigRecordAdd(const ReceivedBytes& record)
{
    if (!m_manageCardConfig)
        return 1;
    // The manager's own result becomes the answer; TRUE marks an added record, FALSE in the next
    // handler an updated one.
    return m_manageCardConfig->HandleConfigRecordReply(record.data, record.size, TRUE);
}

LRESULT CAdminpnlDlg::OnConfigRecordUpdate(const ReceivedBytes& record)
{
    if (!m_manageCardConfig)
        return 1;
    return m_manageCardConfig->HandleConfigRecordReply(record.data, record.size, FALSE);
}

// ---- Audio and the unit messenger ----

LRESULT CAdminpnlDlg::OnAudioFileTimeout(const NoPayload&)
{
    // A record dialog that isn't open has no window, and the notice is dropped.
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        WM_AUDIO_FILE_TIMEOUT.Post(dialog);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioFileSaved(const NoPayload&)
{
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        WM_AUDIO_FILE_SAVED.Post(dialog);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioSettings(const ReceivedBytes& settings)
{
    if (!LongEnough(settings.size, kAudioSettingsCopySize, "HandleAudioSettings"))
        return 1;
    // The record dialog reads the sender's buffer during a Send. The scope sheet's message is
    // posted and handled later, when that buffer may be gone, so it gets a copy of 24 bytes, with
    // the full received size beside it.
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        WM_GU_AUDIO_SETTINGS.Send(dialog, settings);
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND)
        ::PostMessageWithData(sheet, WM_GU_AUDIO_SETTINGS,
                              std::vector<BYTE>(settings.data, settings.data + kAudioSettingsCopySize),
                              static_cast<LPARAM>(settings.size));
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMsg4(const ReceivedBytes& message)
{
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        WM_GU_AUDIO_MSG4.Send(dialog, message);
    return 1;
}

LRESULT CAdminpnlDlg::OnRedirectAudioStream(const ReceivedBytes& reply)
{
    // Only the link's reply, sent from its thread, goes on.
    if (!InSendMessage())
        return 1;
    // Evaluated apart from the window test so that a short reply is logged even when no sheet is
    // open. Either way the link's thread gets its answer.
    bool whole = LongEnough(reply.size, kRedirectAudioCopySize, "HandleRedirectAudioStream");
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND && whole)
        ::PostMessageWithData(sheet, WM_REDIRECT_AUDIO_STREAM,
                              std::vector<BYTE>(reply.data, reply.data + kRedirectAudioCopySize), 0);
    // Releases the waiting thread. The copy has to be made before this call, as the sender may
    // reuse its buffer from here on.
    ReplyMessage(1);
    return 1;
}

LRESULT CAdminpnlDlg::OnScopeTestResult(const ReceivedBytes& result)
{
    if (!LongEnough(result.size, kScopeTestCopySize, "HandleScopeTestResult"))
        return 1;
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND)
        ::PostMessageWithData(sheet, WM_SCOPE_TEST_RESULT,
                              std::vector<BYTE>(result.data, result.data + kScopeTestCopySize), 0);
    return 1;
}

LRESULT CAdminpnlDlg::OnReopenUnitMessenger(const NoPayload&)
{
    if (m_unitMessanger)
        m_unitMessanger->CloseSocket();
    // The old messenger is destroyed before the new one is made; a plain assignment would create
    // the new one while the old still existed. If the socket can't be opened, the error is logged
    // and the messenger object stays.
    m_unitMessanger.reset();
    m_unitMessanger = std::make_unique<Udp_messanger>(UDP_MESSANGER_UNITS);
    if (!m_unitMessanger->OpenSocket(0))
        log_message(1, "Open UDP Socket Failed. Error: %d.", WSAGetLastError());
    return 1;
}

LRESULT CAdminpnlDlg::OnCloseUnitMessenger(const NoPayload&)
{
    // Closes the socket but keeps the object, in contrast to the reopening above, which replaces
    // it.
    if (m_unitMessanger)
        m_unitMessanger->CloseSocket();
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMonitoringRadio(const NoPayload&)
{
    if (!m_manageCardConfig)
        return 1;
    AudioMonitoringTarget target = m_manageCardConfig->GetAudioMonitoringTarget();
    // When the manager's target names no known resource, the current one is left as it is and
    // monitoring starts with that. FALSE selects the radio side; the next handler does the same
    // with TRUE.
    if (target.resource.second)
        SetCurrentResource(target.resource.first, TRUE);
    RunAudioMonitoring(FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMonitoringWS(const NoPayload&)
{
    if (!m_manageCardConfig)
        return 1;
    AudioMonitoringTarget target = m_manageCardConfig->GetAudioMonitoringTarget();
    if (target.resource.second)
        SetCurrentResource(target.resource.first, TRUE);
    RunAudioMonitoring(TRUE);
    return 1;
}

// The OMC's report with its received length goes on to the move-county window, which reads it within that length.
LRESULT CAdminpnlDlg::OnMoveCountyAck(const OmcReceived& ack)
{
    // Without a received report nothing is sent. The send is synchronous, so the report only has
    // to last for this call.
    if (ack.received != nullptr) {
        SendToWindow(GetMoveTerrDlg(), WM_MOVE_COUNTY_REPORT, MoveCountyReport{ack.received});
    }
    return 0;
}
