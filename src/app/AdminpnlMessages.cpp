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
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

// The bytes a message carries: a posted block by its size; a sent buffer by the sender's length (lengthParam,
// 0 when the message gives none, then the record size the sender guarantees).
std::size_t CarriedSize(WPARAM wParam, LPARAM lengthParam, std::size_t guaranteed)
{
    if (wParam == 0)
        return 0;
    if (std::size_t posted = PostedDataSize(wParam); posted != 0)
        return lengthParam > 0 ? std::min(posted, static_cast<std::size_t>(lengthParam)) : posted;
    return lengthParam > 0 ? static_cast<std::size_t>(lengthParam) : guaranteed;
}

const BYTE* Bytes(WPARAM wParam)
{
    return reinterpret_cast<const BYTE*>(wParam);
}

bool LongEnough(std::size_t size, std::size_t needed, const char* who)
{
    if (size >= needed)
        return true;
    log_error("%s: message of %d bytes is shorter than %d", who, static_cast<int>(size), static_cast<int>(needed));
    return false;
}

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
    return std::string(text, strnlen(text, size));
}

constexpr std::size_t kDBConfigUpdateOffset = 12;
constexpr std::size_t kDBConfigUpdateSize = 3969;
constexpr std::size_t kRemoveReplySize = 14;
constexpr std::size_t kAudioSettingsCopySize = 24;
constexpr std::size_t kRedirectAudioCopySize = 38;
constexpr std::size_t kScopeTestCopySize = 326;
constexpr std::size_t kLowTierSize = 32;

// The unit's add/update flag cleared for the request a DB information answer answers (its stamp at offset 8): a
// retrieval the operator started after the answer arrived keeps its own stamp, so the unit's answer to it is still
// accepted. -1 when the unit is not in the unit table.
int ClearAnsweredRequestFlag(CRoutingTblIterator& db, DWORD ipNet, const BYTE* message)
{
    RoutingTblLock lock(db);
    if (!db.FindGUByIp(ipNet).second) {
        log_error("SetAddUpdateResourceFlag: GU ip %s doesn't exist", UnitIpText(ipNet).c_str());
        return -1;
    }
    db.ClearAddUpdateResourceFlag(ipNet, LoadRaw32(message + 8));
    return 0;
}

}  // namespace

void CAdminpnlDlg::AnswerSentMessage(LRESULT result)
{
    if (InSendMessage())
        ReplyMessage(result);
}

LRESULT CAdminpnlDlg::OnReturnZero(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CAdminpnlDlg::OnNothing(WPARAM, LPARAM)
{
    return 1;
}

LRESULT CAdminpnlDlg::OnLogText(WPARAM wParam, LPARAM)
{
    // The copy (with its terminating zero) goes with the message.
    if (wParam != 0 && IsLoggerWindowVisible())
        m_logger->AddLine(reinterpret_cast<const char*>(wParam));
    return 1;
}

// ---- Unit removal, addition and modification replies ----

LRESULT CAdminpnlDlg::OnRemoveUnitReply(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, lParam, 0);
    if (!LongEnough(size, kRemoveReplySize, "HandleRemoveGUReply") || !m_manageCardConfig)
        return 1;
    const BYTE* message = Bytes(wParam);
    DWORD requestId = LoadRaw32(message + 8);
    DWORD awaited = m_manageCardConfig->GetRemoveCardConfigMsgFlag();
    if (awaited == 0 || requestId != awaited)
        return 1;
    SetEvent(g_hGURemovedEvent);
    m_manageCardConfig->SetRemoveCardConfigMsgFlag(0, 0);
    WORD guIdNet = LoadRaw16(message + 12);
    if (m_routingTbl->RemoveGUWithResources(guIdNet) == 0) {
        m_manageCardConfig->RemoveGUFromTree(guIdNet);
        log_message(2, "Gateway Unit was removed successfully");
    }
    EnableMenuItem(cmd::RemoveGU, MF_ENABLED);
    return 1;
}

LRESULT CAdminpnlDlg::OnAddDeviceReply(WPARAM wParam, LPARAM)
{
    return OnDeviceReply(wParam, "HandleAddDeviceReplyFromOMC", &CAdminpnlDlg::HandleAddDeviceReplyFromOMC);
}

LRESULT CAdminpnlDlg::OnModifyDeviceReply(WPARAM wParam, LPARAM)
{
    return OnDeviceReply(wParam, "HandleUpdateDeviceReplyFromOMC", &CAdminpnlDlg::HandleUpdateDeviceReplyFromOMC);
}

// An add or modify reply: only the one whose stamp is the pending request's is handled; a refusal ends the request,
// an acceptance goes on to the configuration manager.
LRESULT CAdminpnlDlg::OnDeviceReply(WPARAM wParam, const char* handlerName, DeviceReplyHandler handle)
{
    std::size_t size = CarriedSize(wParam, 0, 0);
    if (!LongEnough(size, 13, handlerName))
        return 1;
    const BYTE* record = Bytes(wParam);
    DWORD pending = GetPendingGUConfigRequestTime();
    if (pending == 0 || LoadRaw32(record + 9) != pending)
        return 1;
    SetEvent(g_hGUAddModifyReplyEvent);
    if ((this->*handle)(record, size) != 0) {
        SetPendingGUConfigRequestTime(0);
        EnableMenuItem(cmd::AddGU, MF_ENABLED);
        // The refused configuration is offered again at the unit's next configuration.
        if (m_manageCardConfig)
            m_manageCardConfig->SaveUnsuccessfulConf();
    } else if (m_manageCardConfig) {
        m_manageCardConfig->HandleOMCAck(record, size);
    }
    return 1;
}

std::string CAdminpnlDlg::PortErrorList(const BYTE* record, std::size_t length)
{
    std::string list;
    int count = record[MODIFY_REPLY_FIXED_SIZE - 1];
    for (int i = 0; i < count; ++i) {
        const BYTE* port = record + MODIFY_REPLY_FIXED_SIZE + MODIFY_REPLY_PORT_SIZE * static_cast<std::size_t>(i);
        list += "\n\t";
        list += Format("%d ", LoadNet16(port + 1));
        list += FieldText(port, 3, MODIFY_REPLY_PORT_SIZE - 4);
        list += " ";
        list += GetOMCErrorString(static_cast<signed char>(port[143]));
    }
    (void)length;
    return list;
}

// A modify reply's ports: the count at most 9 and every port within the record.
static bool PortsFit(const BYTE* record, std::size_t length, const char* who)
{
    if (!LongEnough(length, MODIFY_REPLY_FIXED_SIZE, who))
        return false;
    int count = record[MODIFY_REPLY_FIXED_SIZE - 1];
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
    std::memcpy(&device, record, std::min(sizeof device, length));
    WORD guIdNet = 0;
    return m_routingTbl->AddNewDevice(device, length, guIdNet) ? 0 : -1;
}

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
    return mode == 1 ? HandleUpdateDeviceReplyFromOMC(record, length) : HandleAddDeviceReplyFromOMC(record, length);
}

void CAdminpnlDlg::ClearUnitAddUpdateFlag(DWORD ipNet)
{
    m_routingTbl->SetAddUpdateResourceFlag(ipNet, 0);
}

void CAdminpnlDlg::RewriteTechnicianProfileForConfiguration()
{
    RewriteTechnicianProfile();
}

LRESULT CAdminpnlDlg::OnConfigurationStepReply(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleConfigurationStepAck(GUAckType(wParam), static_cast<DWORD>(lParam),
                                                       GUAckStamp(wParam));
    return 1;
}

// ---- OMC link ----

LRESULT CAdminpnlDlg::OnTcpTaskExit(WPARAM wParam, LPARAM)
{
    // A connection that ends before its login's download or a reload reached the end of update data leaves part of
    // the OMC's data in the database: no save may put it in place of the saved profile.
    const int stateBefore = GetOMCConnectionState();
    if (stateBefore != OMC_STATE_CONNECTED && stateBefore != OMC_STATE_RECONNECTING)
        m_profileManager->MarkDownloadIncomplete();
    KillTimer(TIMER_CONNECT_POLL);
    m_timer100 = 0;
    SetEvent(GetOMCFailedEvent());
    const bool loop = GetACPLoop() != 0;
    if (loop) {
        if (GetOMCConnectionState() != OMC_STATE_RECONNECTING) {
            ++m_omcDrops;
            m_attemptsSinceDrop = 0;
        }
        SetOMCConnectionState(OMC_STATE_RECONNECTING);
    } else {
        SetOMCConnectionState(OMC_STATE_DISCONNECTED);
    }
    if (wParam != 0 && loop)
        log_message(2, "Connection to OMC lost");
    if (wParam == 0 && !loop) {
        m_profileManager->SaveProfile(this);
        KillTimer(TIMER_OMC_RECONNECT);
        m_conferenceList->ClearConferences();
        m_routingTbl->ClearAllDBs();
        SetACPLoop(0);
        m_profileManager->LoadTechnicianCDROMProfile(0);
    }
    CloseOpenDialogs();
    if (loop) {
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
    if (wParam != 0 && !m_profileManager->IsTechnicianProfileLoaded())
        m_profileManager->LoadTechnicianCDROMProfile(0);
    AnswerSentMessage(1);
    return 0;
}

LRESULT CAdminpnlDlg::OnSystemParamsMessage(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, 0, SYSTEM_PARAMS_MESSAGE_SIZE);
    if (!LongEnough(size, SYSTEM_PARAMS_MESSAGE_SIZE, "HandleSystemParamsMsg"))
        return 1;
    std::vector<BYTE> copy(Bytes(wParam), Bytes(wParam) + SYSTEM_PARAMS_MESSAGE_SIZE);
    CSystemParams* unitHolder = m_manageCardConfig ? m_manageCardConfig->GetGUSystemParams() : nullptr;
    // A set request carries requester 0 whichever holder sent it: its acknowledge goes to the holder that waits.
    if (copy[1] == SYSTEM_PARAMS_SET_ID && unitHolder != nullptr && !m_systemParams->IsSetPending() &&
        unitHolder->IsSetPending()) {
        unitHolder->HandleSystemParamsMsg(copy.data(), lParam, 0);
        return 1;
    }
    BYTE requester = copy[9];
    switch (requester) {
    case SYSTEM_PARAMS_REQUESTER_LOAD:
        m_systemParams->HandleSystemParamsMsg(copy.data(), lParam, 1);
        break;
    case SYSTEM_PARAMS_REQUESTER_MANAGER_SHEET:
    case SYSTEM_PARAMS_REQUESTER_UNIT_SHEET:
        if (requester == SYSTEM_PARAMS_REQUESTER_UNIT_SHEET)
            log_message(4, "Received GetSystemParameters() for GU, type is %d ", requester);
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

LRESULT CAdminpnlDlg::OnRequestSystemParamsAgain(WPARAM, LPARAM)
{
    CSystemParams* unitHolder = m_manageCardConfig ? m_manageCardConfig->GetGUSystemParams() : nullptr;
    if (unitHolder != nullptr && unitHolder->HasVisibleDialog())
        unitHolder->RequestSystemParams(SYSTEM_PARAMS_REQUESTER_MANAGER_SHEET);
    return 1;
}

LRESULT CAdminpnlDlg::OnSystemParamsToSheet(WPARAM wParam, LPARAM)
{
    if (wParam != 0 && m_manageCardConfig && m_manageCardConfig->HasGUSystemParams())
        m_manageCardConfig->UpdateSheetSystemParams(Bytes(wParam) + 10, SYSTEM_PARAMS_MESSAGE_SIZE - 10);
    return 1;
}

LRESULT CAdminpnlDlg::OnRoutingResources(WPARAM wParam, LPARAM)
{
    // The copy holds the bytes as the OMC sent them; they are checked here, once, before anything changes.
    std::size_t size = CarriedSize(wParam, 0, 0);
    const BYTE* message = Bytes(wParam);
    if (!IsResourceMessageValid(message, static_cast<int>(size), "UpdateResourcesFromOMC"))
        return 1;
    if (message[1] == SET_ROUTING_TABLE) {
        RoutingTblLock lock(*m_routingTbl);
        m_routingTbl->ClearAllGroupsMembers();
        m_routingTbl->ClearAllPsapsResources();
        m_routingTbl->ClearResourceDB();
    }
    m_routingTbl->UpdateResourcesFromOMC(message);
    return 1;
}

LRESULT CAdminpnlDlg::OnRoutingRemoveResources(WPARAM wParam, LPARAM)
{
    std::size_t size = CarriedSize(wParam, 0, 0);
    if (IsResourceDeleteMessageValid(Bytes(wParam), static_cast<int>(size), "DeleteResrcRecord"))
        m_routingTbl->DeleteResrcRecord(Bytes(wParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnConnectionTable(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, lParam, 0);
    if (size != 0)
        m_routingTbl->UpdateConnectionTableMsg(Bytes(wParam), static_cast<int>(size));
    return 1;
}

LRESULT CAdminpnlDlg::OnOMCModeInfo(WPARAM wParam, LPARAM)
{
    m_omcServerMode = static_cast<int>(wParam);
    if (!m_standbyNotice)
        m_standbyNotice = std::make_unique<CCommonMessageBox>(this);
    if (m_standbyNoticeOpen) {
        if (m_standbyNotice->GetSafeHwnd() != NULL_HWND)
            m_standbyNotice->EndDialog(IDOK);
        m_standbyNoticeOpen = false;
    }
    if (IsConnectedToOMC()) {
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

LRESULT CAdminpnlDlg::OnConnectionReport(WPARAM wParam, LPARAM lParam)
{
    HandleOMCConnReport(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

int CAdminpnlDlg::HandleOMCConnReport(const BYTE* message, std::size_t length)
{
    // The report's record holds 67 bytes: a longer report is cut, a shorter one leaves zeros, and the name ends
    // within the record.
    constexpr std::size_t nameOffset = 19;
    if (!LongEnough(length, nameOffset, "HandleOMCConnReport"))
        return -1;
    BYTE record[CONNECTION_REPORT_SIZE] = {};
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
    m_routingTbl->SetConnBetweenTwoResources(resource.first, LoadRaw16(record + 10), connection);
    if (IsConnectionsViewVisible())
        RefreshConnectionsView();
    SetConnectionsChangedFlag();
    return 0;
}

LRESULT CAdminpnlDlg::OnDisconnectionReport(WPARAM wParam, LPARAM lParam)
{
    if (m_routingTbl->RemoveConnBetweenTwoResIds(static_cast<WORD>(wParam), static_cast<WORD>(lParam)) == 0) {
        if (IsConnectionsViewVisible())
            RefreshConnectionsView();
        SetConnectionsChangedFlag();
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnConnectionTableAdditionalData(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, lParam, 0);
    if (!LongEnough(size, ADDITIONAL_DATA_FIRST_ENTRY, "HandleConnectionTableAdditionalData"))
        return 1;
    const BYTE* message = Bytes(wParam);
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
        if (entry[4] == 0)
            changed = m_routingTbl->UpdateConnectionInfo(first, second, text.c_str(), value) || changed;
        else if (entry[4] == 1)
            m_conferenceList->UpdateConfMemberInConfRecord(first, text.c_str(), value);
    }
    if (changed && IsConnectionsViewVisible())
        RefreshConnectionsView();
    return 1;
}

LRESULT CAdminpnlDlg::OnEndUpdateData(WPARAM, LPARAM)
{
    SetOMCConnectionCompletedFlag();
    SetResourcesChangedFlag();
    SetConnectionsChangedFlag();
    ConnectionCompletionWork();
    m_routingTbl->ReadTempMiniRoutingTblBinFile();
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    m_profileManager->MarkDownloadComplete();
    m_profileManager->SaveProfileInBackground(this);
    return 1;
}

// A profile save failed (on the save thread or here): the operator hears which file and why.
LRESULT CAdminpnlDlg::OnProfileSaveFailed(WPARAM, LPARAM)
{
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
LRESULT CAdminpnlDlg::OnStateData(WPARAM wParam, LPARAM)
{
    std::size_t size = CarriedSize(wParam, 0, kStateDataMessageSize);
    if (!LongEnough(size, kStateDataMessageSize, "HandleStateData"))
        return 1;
    const BYTE* record = Bytes(wParam);
    m_iniParser->SetStateName(FieldText(record, 10, 20).c_str());
    g_stateId = LoadNet16(record + 8);
    const IniVar bounds[] = {IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE, IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE,
                             IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE, IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE};
    for (int i = 0; i < 4; ++i)
        m_iniParser->SetDoubleValue(bounds[i], RawDouble(record, 30 + 8 * static_cast<std::size_t>(i)));
    set_map_left_upper_latitude(RawDouble(record, 30));
    set_map_left_upper_longitude(RawDouble(record, 38));
    set_map_right_lower_latitude(RawDouble(record, 46));
    set_map_right_lower_longitude(RawDouble(record, 54));
    return 1;
}

LRESULT CAdminpnlDlg::OnChangeableSettings(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0)
        ApplyChangeableSettingsToModules(lParam != 0, reinterpret_cast<const void*>(wParam));
    return 1;
}

void CAdminpnlDlg::ApplyChangeableSettingsToModules(BOOL applyToTable, const void* recordPointer)
{
    ChangeableSettings record{};
    std::memcpy(&record, recordPointer, sizeof record);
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
    DWORD omcIp = GetCurrentOMCIp();
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD).c_str(), 0);
    SetFtpSiteCredentials(omcIp, m_iniParser->GetText(IniVar::GU_FTP_USERNAME).c_str(),
                          m_iniParser->GetText(IniVar::GU_FTP_PASSWORD).c_str(), 1);
}

LRESULT CAdminpnlDlg::OnOMCReloadTimeout(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    return 1;
}

LRESULT CAdminpnlDlg::OnAppReload(WPARAM, LPARAM)
{
    m_currentResourceFound = FALSE;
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

LRESULT CAdminpnlDlg::OnEnableCommand(WPARAM wParam, LPARAM lParam)
{
    EnableMenuItem(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnEnableRadioActivityStat(WPARAM wParam, LPARAM)
{
    EnableMenuItem(cmd::RadioActivityStat, wParam != 0 ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
    return 1;
}

LRESULT CAdminpnlDlg::OnEnableRemoveReset(WPARAM wParam, LPARAM)
{
    UINT flags = wParam != 0 ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
    EnableMenuItem(cmd::RemoveGU, flags);
    EnableMenuItem(cmd::ResetGU, flags);
    return 1;
}

LRESULT CAdminpnlDlg::OnProgressStop(WPARAM, LPARAM)
{
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Stop();
    return 1;
}

LRESULT CAdminpnlDlg::OnProgressStart(WPARAM wParam, LPARAM)
{
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Start(static_cast<int>(wParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnResourcesPane(WPARAM, LPARAM)
{
    UpdateResourcesNumberPane();
    return 1;
}

LRESULT CAdminpnlDlg::OnSetCurrentResource(WPARAM wParam, LPARAM)
{
    if (wParam == 0)
        return 1;
    const auto* resource = reinterpret_cast<const std::pair<ResourceDBIter, bool>*>(wParam);
    SetCurrentResource(resource->first, resource->second ? TRUE : FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnUpdateResourceContextMenu(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0 && lParam != 0)
        UpdateResourceContextMenu(*reinterpret_cast<const ResourceDBIter*>(wParam), reinterpret_cast<CMenu*>(lParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnTimerWork(WPARAM wParam, LPARAM)
{
    switch (wParam) {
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
        KillTimer(TIMER_SPLASH);
        m_timer105 = 0;
        break;
    default:
        break;
    }
    return 1;
}

LRESULT CAdminpnlDlg::OnStartSplashTimer(WPARAM, LPARAM)
{
    m_timer105 = SetTimer(TIMER_SPLASH, SPLASH_MS);
    return 1;
}

// ---- Unit links ----

LRESULT CAdminpnlDlg::OnGUDBUpdated(WPARAM wParam, LPARAM)
{
    std::string extra;
    if (wParam & 0x02)
        extra += "\nAll GU resources connections will be cleared.";
    if (wParam & 0x01)
        extra += "\nGU will restart now!";
    std::string text = Format("GU [%s] data was modified.%s ", UnitIpText(GetCurrentGUIp()).c_str(), extra.c_str());
    MessageBox(text.c_str(), "GU Notification", MB_ICONINFORMATION);
    return 1;
}

LRESULT CAdminpnlDlg::OnLoadTechnicianProfile(WPARAM wParam, LPARAM)
{
    m_profileManager->LoadTechnicianCDROMProfile(static_cast<int>(wParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnEndTechnicianSession(WPARAM, LPARAM)
{
    if (GetOMCConnectionState() == OMC_STATE_RECONNECTING)
        return 1;
    SetACPLoop(0);
    TCP_ClientTaskExit(0);
    if (m_manageCardConfig)
        m_manageCardConfig->RefreshConnectedGUs();
    return 1;
}

LRESULT CAdminpnlDlg::OnDBConfigUpdateReply(WPARAM wParam, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDBConfigUpdateReply(
            Bytes(wParam), CarriedSize(wParam, 0, kDBConfigUpdateOffset + kDBConfigUpdateSize));
    return 1;
}

LRESULT CAdminpnlDlg::OnRadioButtonReply(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleRadioCmdReply(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

// The indications come as the datagram with its length (wParam a UnitDatagram) and the sender's address.
LRESULT CAdminpnlDlg::OnDetectRadioCmdMode(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDetectRadioCmdModeIndication(reinterpret_cast<const UnitDatagram*>(wParam),
                                                               static_cast<DWORD>(lParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnUpdateDisplayRadio(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleUpdateDisplayRadioIndication(reinterpret_cast<const UnitDatagram*>(wParam),
                                                               static_cast<DWORD>(lParam));
    return 1;
}

LRESULT CAdminpnlDlg::OnGUReplyOrTimeout(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->EnableProgButtons();
    return 1;
}

LRESULT CAdminpnlDlg::OnRunConfFilesTransfer(WPARAM, LPARAM)
{
    if (m_uploadGUConfFiles->IsWindowVisible())
        return 1;
    m_uploadGUConfFiles->SetTransferMode(1, 1);
    if (m_uploadGUConfFiles->DoModal() != IDOK)
        PostMessage(WM_END_TECHNICIAN_SESSION, 0, 0);
    return 1;
}

LRESULT CAdminpnlDlg::OnConfigurationSequenceReply(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleTRCConfigReply(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

LRESULT CAdminpnlDlg::OnTRCConfigNotReceived(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleTRCConfigNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnCloneDataNotReceived(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleCloneDataNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnSeq2Reply(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsReply(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

LRESULT CAdminpnlDlg::OnSeq2NotReceived(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsNotReceived();
    return 1;
}

LRESULT CAdminpnlDlg::OnProgButtonsReport(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleProgButtonsReportReply(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

LRESULT CAdminpnlDlg::OnSetDynamicButtonsInactive(WPARAM wParam, LPARAM lParam)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleDynamicButtonsInactiveReply(Bytes(wParam), CarriedSize(wParam, lParam, 0));
    return 1;
}

LRESULT CAdminpnlDlg::OnRadioActivityStat(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, 0, 0);
    if (!LongEnough(size, RADIO_ACTIVITY_REPLY_SIZE, "HandleRadioActivityStat") || !m_manageCardConfig)
        return 1;
    const BYTE* reply = Bytes(wParam);
    int ports = LoadNet16(reply + 28);
    if (ports > RADIO_ACTIVITY_MAX_PORTS) {
        log_error("HandleRadioActivityStat: %d port entries, at most %d", ports, RADIO_ACTIVITY_MAX_PORTS);
        return 1;
    }
    m_manageCardConfig->ShowRadioActivityDlg(std::vector<BYTE>(reply, reply + RADIO_ACTIVITY_REPLY_SIZE), lParam);
    return 1;
}

// Sent by the territory filter's Save (save flag 1) and by the profile's map preference loader (0): 1 when taken
// (and saved when asked), 0 when the save failed.
LRESULT CAdminpnlDlg::OnSetTerritoryFilterPreference(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
        return 0;
    return m_filterPreference->OnSetPreference(*reinterpret_cast<const TerritoryFilterPreference*>(wParam),
                                               static_cast<int>(lParam));
}

LRESULT CAdminpnlDlg::OnResetTerritoryFilterPreference(WPARAM, LPARAM)
{
    return m_filterPreference->OnResetPreference();
}

LRESULT CAdminpnlDlg::OnActivityStatNoReply(WPARAM, LPARAM)
{
    if (m_manageCardConfig)
        m_manageCardConfig->HandleActivityStatNoReply();
    return 1;
}

LRESULT CAdminpnlDlg::OnGUFirstConnectFailed(WPARAM wParam, LPARAM)
{
    SetGUConfigAddFlag(0);
    if (m_unitTree)
        m_unitTree->OnGUConnectFailed(static_cast<DWORD>(wParam));
    else
        log_message(2, "Unit tree is not available: connection to GU %s failed",
                    UnitIpText(static_cast<DWORD>(wParam)).c_str());
    return 1;
}

LRESULT CAdminpnlDlg::OnGULinkLost(WPARAM wParam, LPARAM)
{
    DWORD ipNet = static_cast<DWORD>(wParam);
    if (!m_routingTbl->FindGUByIp(ipNet).second) {
        log_message(2, "HandleStartGUTimer: gu with ip %s is not in GU DB", UnitIpText(ipNet).c_str());
        return 1;
    }
    if (m_manageCardConfig)
        m_manageCardConfig->StartGUTimerByIp(ipNet);
    return 1;
}

LRESULT CAdminpnlDlg::OnRebuildDefaultProfile(WPARAM, LPARAM)
{
    CreateDefaultProfile(FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnLFSystemMode(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, 0, kLowTierSize);
    HWND tree = m_manageCardConfig ? m_manageCardConfig->GetUnitTreeWindow() : NULL_HWND;
    if (tree == NULL_HWND || size == 0) {
        log_message(2, "Unit tree is not available: system mode report dropped");
        return 1;
    }
    // The unit tree owns its own copy from here on.
    ::PostMessageWithData(tree, WM_LF_SYSTEM_MODE, std::vector<BYTE>(Bytes(wParam), Bytes(wParam) + size), lParam);
    return 1;
}

LRESULT CAdminpnlDlg::OnLowTierNotification(WPARAM wParam, LPARAM lParam)
{
    if (!LongEnough(CarriedSize(wParam, 0, kLowTierSize), kLowTierSize, "HandleLowTierNotification"))
        return 1;
    HWND tree = m_manageCardConfig ? m_manageCardConfig->GetUnitTreeWindow() : NULL_HWND;
    if (tree == NULL_HWND) {
        log_message(2, "Unit tree is not available: low tier notification dropped");
        return 1;
    }
    ::SendMessage(tree, WM_LOW_TIER_NOTIFICATION, wParam, lParam);
    return 1;
}

LRESULT CAdminpnlDlg::OnGUDBInfo(WPARAM wParam, LPARAM lParam)
{
    std::size_t size = CarriedSize(wParam, 0, 0);
    if (!LongEnough(size, DB_INFO_MESSAGE_SIZE, "HandleGUDBInfo"))
        return 1;
    const BYTE* message = Bytes(wParam);
    DWORD ipNet = static_cast<DWORD>(lParam);
    if (ClearAnsweredRequestFlag(*m_routingTbl, ipNet, message) == -1 || CheckReportedUnitId(message, ipNet) == -1 ||
        CheckUnitConflicts(message, ipNet) == -1)
        return 1;
    SetGUConfigAddFlag(0);
    if (m_manageCardConfig)
        m_manageCardConfig->CheckValidity(message, size);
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
    std::memcpy(&config, message + kDBConfigUpdateOffset, std::min(sizeof config, size - kDBConfigUpdateOffset));
    BOOL changed = m_routingTbl->IsGUDBConfigChanged(config) ? TRUE : FALSE;
    if (m_manageCardConfig) {
        if (m_manageCardConfig->UpdateGUFromDBInfo(message, size, ipNet) != 0) {
            PostMessage(WM_ENABLE_COMMAND, cmd::AddGU, 0);
            return 1;
        }
        m_manageCardConfig->HandleGUConnected(ipNet, changed ? 1 : 0);
    }
    // Units report one after another (hundreds after a download): their reports share one rewrite.
    if (!IsConnectedToOMC())
        RequestTechnicianProfileRewrite();
    CheckUnitTerritory(message, ipNet);
    PostMessage(WM_ENABLE_COMMAND, cmd::AddGU, 0);
    return 1;
}

int CAdminpnlDlg::CheckReportedUnitId(const BYTE* message, DWORD ipNet)
{
    if (LoadRaw16(message + 13) != 0xFFFF)
        return 0;
    WORD guIdNet = 0xFFFF;
    {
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

int CAdminpnlDlg::CheckUnitConflicts(const BYTE* message, DWORD ipNet)
{
    WORD reportedIdNet = LoadRaw16(message + 13);
    std::string ipText = UnitIpText(ipNet);
    if (ipNet == GuDirectLocalIpNet()) {
        DWORD networkIp = LoadRaw32(message + 15);
        if (networkIp != 0 && m_routingTbl->FindGUByIp(networkIp).second) {
            m_routingTbl->RemoveGUFromGUDBByIp(ipNet);
            std::string text = Format("This GU cannot be added using local connection (10.0.0.1). \n It is already "
                                      "connected by network ip (%s).\nIn order to connect the GU by local "
                                      "connection,\nplease remove its network connection.",
                                      UnitIpText(networkIp).c_str());
            MessageBox(text.c_str(), "GU Connection Establishment", MB_ICONSTOP);
            PostMessage(WM_ENABLE_COMMAND, cmd::AddGU, 0);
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
    const bool resourceConflict = !unitConflict && m_routingTbl->HasResourceAtIpOfOtherGU(ipNet, reportedIdNet);
    if (!unitConflict && !resourceConflict)
        return 0;
    std::string advice;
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

void CAdminpnlDlg::CheckUnitTerritory(const BYTE* message, DWORD ipNet)
{
    std::string psapName = FieldText(message, 48, 20);
    WORD psapIdNet = m_routingTbl->GetPsapIdByName(psapName.c_str());
    bool consistent = psapIdNet != NO_TERRITORY_ID_RAW;
    if (consistent) {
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

LRESULT CAdminpnlDlg::OnConfigRecordAdd(WPARAM wParam, LPARAM lParam)
{
    if (!m_manageCardConfig)
        return 1;
    return m_manageCardConfig->HandleConfigRecordReply(Bytes(wParam), CarriedSize(wParam, lParam, 0), TRUE);
}

LRESULT CAdminpnlDlg::OnConfigRecordUpdate(WPARAM wParam, LPARAM lParam)
{
    if (!m_manageCardConfig)
        return 1;
    return m_manageCardConfig->HandleConfigRecordReply(Bytes(wParam), CarriedSize(wParam, lParam, 0), FALSE);
}

// ---- Audio and the unit messenger ----

LRESULT CAdminpnlDlg::OnAudioFileTimeout(WPARAM, LPARAM)
{
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        ::PostMessage(dialog, WM_AUDIO_FILE_TIMEOUT, 0, 0);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioFileSaved(WPARAM, LPARAM)
{
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        ::PostMessage(dialog, WM_AUDIO_FILE_SAVED, 0, 0);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioSettings(WPARAM wParam, LPARAM lParam)
{
    if (!LongEnough(CarriedSize(wParam, lParam, 0), kAudioSettingsCopySize, "HandleAudioSettings"))
        return 1;
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        ::SendMessage(dialog, WM_GU_AUDIO_SETTINGS, wParam, lParam);
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND)
        ::PostMessageWithData(sheet, WM_GU_AUDIO_SETTINGS,
                              std::vector<BYTE>(Bytes(wParam), Bytes(wParam) + kAudioSettingsCopySize), lParam);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMsg4(WPARAM wParam, LPARAM lParam)
{
    if (HWND dialog = m_wsRecordDialog->GetSafeHwnd(); dialog != NULL_HWND)
        ::SendMessage(dialog, WM_GU_AUDIO_MSG4, wParam, lParam);
    return 1;
}

LRESULT CAdminpnlDlg::OnRedirectAudioStream(WPARAM wParam, LPARAM lParam)
{
    if (!InSendMessage())
        return 1;
    bool whole = LongEnough(CarriedSize(wParam, lParam, 0), kRedirectAudioCopySize, "HandleRedirectAudioStream");
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND && whole)
        ::PostMessageWithData(sheet, WM_REDIRECT_AUDIO_STREAM,
                              std::vector<BYTE>(Bytes(wParam), Bytes(wParam) + kRedirectAudioCopySize), 0);
    ReplyMessage(1);
    return 1;
}

LRESULT CAdminpnlDlg::OnScopeTestResult(WPARAM wParam, LPARAM lParam)
{
    if (!LongEnough(CarriedSize(wParam, lParam, 0), kScopeTestCopySize, "HandleScopeTestResult"))
        return 1;
    if (HWND sheet = m_scopeDlg->GetSafeHwnd(); sheet != NULL_HWND)
        ::PostMessageWithData(sheet, WM_SCOPE_TEST_RESULT,
                              std::vector<BYTE>(Bytes(wParam), Bytes(wParam) + kScopeTestCopySize), 0);
    return 1;
}

LRESULT CAdminpnlDlg::OnReopenUnitMessenger(WPARAM, LPARAM)
{
    if (m_unitMessanger)
        m_unitMessanger->CloseSocket();
    m_unitMessanger.reset();
    m_unitMessanger = std::make_unique<Udp_messanger>(UDP_MESSANGER_UNITS);
    if (!m_unitMessanger->OpenSocket(0))
        log_message(1, "Open UDP Socket Failed. Error: %d.", WSAGetLastError());
    return 1;
}

LRESULT CAdminpnlDlg::OnCloseUnitMessenger(WPARAM, LPARAM)
{
    if (m_unitMessanger)
        m_unitMessanger->CloseSocket();
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMonitoringRadio(WPARAM, LPARAM)
{
    if (!m_manageCardConfig)
        return 1;
    AudioMonitoringTarget target = m_manageCardConfig->GetAudioMonitoringTarget();
    if (target.resource.second)
        SetCurrentResource(target.resource.first, TRUE);
    RunAudioMonitoring(FALSE);
    return 1;
}

LRESULT CAdminpnlDlg::OnAudioMonitoringWS(WPARAM, LPARAM)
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
LRESULT CAdminpnlDlg::OnMoveCountyAck(WPARAM wParam, LPARAM)
{
    if (wParam != 0)
        SendToWindow(GetMoveTerrDlg(), WM_MOVE_COUNTY_REPORT, 0, static_cast<LPARAM>(wParam));
    return 0;
}
