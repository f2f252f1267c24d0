// The configuration manager's work on the unit being worked on: the buffers the main window copies replies into and
// their presence flags, a unit's database information into the system database and the unit tree, the relays of
// radio-button replies to the open sheet or the unit view, a received configuration validated on a hidden sheet,
// Reset GU and Remove GU, and the audio-monitoring target.
#include "config/ConfigDevice.h"
#include "config/ConfigPageHelpers.h"
#include "config/ManageCardConfig.h"
#include "config/TRCByteOrder.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ReplyWaits.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTbl.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kRemoveGUCommand = 42995;
constexpr std::size_t kRecordOffset = 12;  // the configuration record in a DB_INFO_MSG

// A name field of the record, cut at its NUL.
template <std::size_t N> std::string NameOf(const char (&field)[N])
{
    // strnlen stops at the field's size, so a name that fills the whole field without a NUL yields
    // N characters and nothing beyond it is read.
    return std::string(field, strnlen(field, N));
}

// A copy of a block that must hold at least size bytes; a shorter one is dropped with a log line.
BOOL CopyBlock(void* target, std::size_t size, const BYTE* block, std::size_t length, const char* what)
{
    // The check comes before the copy, so a dropped block leaves the target's earlier contents
    // whole. A longer block is accepted and its tail ignored: with a size of 40, a block of 39
    // bytes is dropped and one of 50 gives its first 40.
    if (block == nullptr || length < size) {
        log_error("CManageCardConfig: %s of %d bytes is shorter than %d, dropped", what, static_cast<int>(length),
                  static_cast<int>(size));
        return FALSE;
    }
    std::memcpy(target, block, size);
    return TRUE;
}

// A resource the record lists: its id (network order) and name.
struct ListedResource {
    WORD idNet;
    std::string name;
};

// Lists what the record has switched on: the radio ports in port order, then the workstation.
// ReportRefusedUnit checks these names for clashes, so a port that is off is not reported even if
// its name is taken elsewhere.
std::vector<ListedResource> ListedResources(const DBConfigUpdate& record)
{
    std::vector<ListedResource> listed;
    for (const sResourceDbConfig& port : record.radioPorts)
        if (port.portOn != 0)
            listed.push_back({port.resourceId, NameOf(port.name)});
    if (record.workstation.wsOn != 0)
        listed.push_back({record.workstation.resourceId, NameOf(record.workstation.name)});
    return listed;
}

// Calls one of the unit tree's operations; logs what is missing when no tree is installed.
template <class Call, class... Args> void CallUnitTree(Call IUnitTree::*call, const char* what, Args... args)
{
    // The shared pointer declared in the condition keeps the tree alive until the call returns.
    // Arguments are taken by value, so a pointer reaches the tree as the same address and the
    // buffer behind it is not copied here.
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree(what))
        ((*tree).*call)(args...);
}

}  // namespace

// ---- Buffers and presence flags ----

BOOL CManageCardConfig::SetGUConfigRecord(const BYTE* record, std::size_t length)
{
    // The copied bytes are later read by GetMonitoringTargetFromRecord. No byte order is changed
    // here, so the ids in m_guConfig stay as they came in the block.
    return CopyBlock(&m_guConfig, sizeof m_guConfig, record, length, "configuration record");
}

BOOL CManageCardConfig::SetTRCConfigBlock(const BYTE* block, std::size_t length)
{
    return CopyBlock(&m_trcConfig, sizeof m_trcConfig, block, length, "tone-remote configuration");
}

BOOL CManageCardConfig::SetProgButtonsBlock(const BYTE* block, std::size_t length)
{
    return CopyBlock(&m_progButtons, sizeof m_progButtons, block, length, "programmable-buttons configuration");
}

// The reply is kept in a member because its second stage is handled from a posted message, when
// the caller's bytes can no longer be relied on.
BOOL CManageCardConfig::SetRadioCmdReply(const BYTE* reply, std::size_t length)
{
    return CopyBlock(m_radioCmdReply, sizeof m_radioCmdReply, reply, length, "radio command reply");
}

BOOL CManageCardConfig::SetButtonsReport(const BYTE* report, std::size_t length)
{
    return CopyBlock(m_buttonsReport, sizeof m_buttonsReport, report, length, "buttons report");
}

BOOL CManageCardConfig::SetDetectMessage(const BYTE* datagram, std::size_t length, DWORD senderNet)
{
    // The wanted bytes start DETECT_MESSAGE_OFFSET into the datagram, so the length has to cover
    // the offset as well as the message itself.
    if (datagram == nullptr || length < DETECT_MESSAGE_OFFSET + DETECT_MESSAGE_SIZE) {
        log_error("CManageCardConfig: detect radio command mode message of %d bytes is shorter than %d, dropped",
                  static_cast<int>(length), static_cast<int>(DETECT_MESSAGE_OFFSET + DETECT_MESSAGE_SIZE));
        return FALSE;
    }
    std::memcpy(m_detectMessage, datagram + DETECT_MESSAGE_OFFSET, DETECT_MESSAGE_SIZE);
    // The sender is stored only together with a copied message, so the pair handed to the sheet
    // and the unit view belongs to one datagram.
    m_detectSenderNet = senderNet;
    return TRUE;
}

BOOL CManageCardConfig::SetDisplayMessage(const BYTE* datagram, std::size_t length, DWORD senderNet)
{
    // Here the copy starts at the first byte of the datagram, with no offset as in
    // SetDetectMessage. When it is refused, the previous message and the previous sender both
    // stay.
    if (!CopyBlock(m_displayMessage, DISPLAY_MESSAGE_SIZE, datagram, length, "update display radio message"))
        return FALSE;
    m_displaySenderNet = senderNet;
    return TRUE;
}

void CManageCardConfig::SetTRCConfigReceived()
{
    // Present and supported are set together but do not fall together: ResetTRCConfigFlag clears
    // only the first, so the supported flag outlasts it until ResetGUConfigExtras resets the whole
    // structure.
    m_presence.trcPresent = 1;
    m_presence.trcSupported = 1;
}

void CManageCardConfig::SetProgButtonsReceived()
{
    m_presence.buttonsPresent = 1;
    m_presence.buttonsSupported = 1;
}

void CManageCardConfig::ResetTRCConfigFlag()
{
    // While a backup is kept the present flag is left alone; RestoreTRCConfig then takes it over
    // from the backup flag.
    if (m_presence.trcBackupKept == 0)
        m_presence.trcPresent = 0;
}

void CManageCardConfig::ResetProgButtonsFlag()
{
    // The same rule as for the TRC block: a kept backup holds the present flag until
    // RestoreProgButtons settles it.
    if (m_presence.buttonsBackupKept == 0)
        m_presence.buttonsPresent = 0;
}

// An open sheet works on the TRC fields in host order; the backup is kept as the unit sent it.
void CManageCardConfig::RestoreTRCConfig()
{
    // The present flag must be taken from the backup flag before that one is cleared. In the
    // opposite order a restored configuration would be marked as absent.
    m_presence.trcPresent = m_presence.trcBackupKept;
    m_presence.trcBackupKept = 0;
    m_trcConfig = m_trcBackup;
    // The swap is done on the working copy after the assignment, so m_trcBackup itself keeps the
    // unit's order.
    if (IsSheetShown())
        SwapTRCFieldsByteOrder(m_trcConfig);
}

void CManageCardConfig::RestoreProgButtons()
{
    // As in RestoreTRCConfig, the flag is read before it is cleared. The block is copied back as
    // it is, with no byte swap for an open sheet.
    m_presence.buttonsPresent = m_presence.buttonsBackupKept;
    m_presence.buttonsBackupKept = 0;
    m_progButtons = m_progButtonsBackup;
}

void CManageCardConfig::ResetGUConfigExtras()
{
    // Clears what came along with the previous retrieval: flags, request buffer, TRC block and
    // buttons block. The main record m_guConfig and the two backup blocks are not touched here.
    m_presence = GUConfigPresence{};
    // A new retrieval ends the running update chain: its late acknowledgements are ignored.
    EndUpdateChain();
    std::memset(m_guRequest, 0, sizeof m_guRequest);
    std::memset(&m_trcConfig, 0, sizeof m_trcConfig);
    std::memset(&m_progButtons, 0, sizeof m_progButtons);
}

// ---- A unit's database information ----

int CManageCardConfig::CheckValidity(const BYTE* message, std::size_t length)
{
    // Returns 0 only when the record passes the hidden sheet. A short message, an invalid record
    // and an invalid record the operator agrees to configure all return -1, so the caller cannot
    // tell these apart by the result.
    if (message == nullptr || length < kRecordOffset + GU_CONFIG_RECORD_SIZE) {
        log_error("CManageCardConfig::CheckValidity - message of %d bytes is shorter than %d", static_cast<int>(length),
                  static_cast<int>(kRecordOffset + GU_CONFIG_RECORD_SIZE));
        return -1;
    }
    // The sheet gets its own copy of the record, because its pages may change what they work on
    // while the message must stay as received for the block posted further down.
    auto record = std::make_unique<DBConfigUpdate>();
    std::memcpy(record.get(), message + kRecordOffset, sizeof *record);
    const std::string recordIpText = UnitIpText(record->ipAddress);
    // The record's own address is only the fallback. If the system database knows the unit id, its
    // address is used for the connection check and as the current unit, while the texts still show
    // the address from the record.
    DWORD unitIpNet = record->ipAddress;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr) {
        std::pair<GuDBIter, bool> unit = db->FindGUById(record->unitId);
        if (unit.second)
            unitIpNet = db->GetGUIp(unit.first);
    }
    log_message(2, "CManageCardConfig::CheckValidity - LOCAL_IP changed to %s", recordIpText.c_str());

    // The record checked page by page on a hidden sheet of its own; the dialog mode of an open sheet comes back.
    const int dialogMode = GetConfigDlgMode();
    auto check = std::make_unique<CConfigDevice>();
    // Unlike the record, the TRC block, the device record and the message mode are handed over as
    // this object's own members and not as copies, so whatever the sheet changes through those
    // pointers is changed here.
    check->SetConfigDataSilent(record.get(), &m_trcConfig, m_omcDeviceRecord, &m_messageMode, m_systemParams.get(),
                               this);
    check->Create(nullptr, 0);
    // Only -1 means that a page refused the record; any other result counts as valid. The selected
    // resources are counted for a valid record only.
    const bool valid = check->ValidatePages() != -1;
    if (valid)
        check->CountSelectedResources();
    // Runs for a valid and an invalid record alike, and before the window and the sheet are
    // destroyed.
    check->ConvertHost2Network();
    check->DestroyWindow();
    check.reset();
    // Restored only after the hidden sheet is gone, so nothing that its creation or destruction
    // does to the mode can outlast this call.
    SetConfigDlgMode(dialogMode);
    if (valid) {
        m_receivedConfigValid = 1;
        return 0;
    }

    // A unit connected to another CT gets an error box without the offer to configure it, and the
    // function ends here.
    if (db != nullptr && db->GetGUConnectedToOtherCTByIp(unitIpNet) != 0) {
        show_message_box(nullptr, "View GU Properties", MB_ICONERROR, "Gateway Unit %s is not configured properly.",
                         recordIpText.c_str());
        return -1;
    }
    if (MessageBox(NULL_HWND, "Gateway Unit is not configured properly.\nWould you like to configure it now?",
                   "View GU Properties", MB_YESNO | MB_ICONERROR) == IDYES) {
        // The record as the unit reported it, not as the hidden pages left their copy.
        std::vector<BYTE> block(kRecordOffset + GU_CONFIG_RECORD_SIZE, 0);
        // The first 12 bytes of the posted block stay zero. The record keeps the offset it had in
        // the message, so a reader of the block finds it at the same place.
        std::memcpy(block.data() + kRecordOffset, message + kRecordOffset, GU_CONFIG_RECORD_SIZE);
        // The current unit is switched before the message is posted, so it is already in place
        // when the main window comes to handle the update.
        SetCurrentGUIp(unitIpNet);
        PostCopyToMainWindow(WM_APP_CONFIG_UPDATE_DEVICE, block.data(), block.size(),
                             static_cast<LPARAM>(block.size()));
    }
    return -1;
}

int CManageCardConfig::UpdateGUFromDBInfo(const BYTE* message, std::size_t length, DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    // The same minimum length as in CheckValidity, but a failure here is returned without a log
    // line.
    if (db == nullptr || message == nullptr || length < kRecordOffset + GU_CONFIG_RECORD_SIZE)
        return -1;
    DBConfigUpdate record;
    std::memcpy(&record, message + kRecordOffset, sizeof record);
    // The database gets the whole message with its header, while the local copy of the record
    // serves the refusal report and the tree.
    std::pair<GuDBIter, bool> inserted = db->TreskInsertGuIntoRoutingTbl(message, length, ipNet);
    // Refusal is recognised by the end iterator. The bool of the pair is not looked at, so an
    // insert and an update of a known unit take the same way on.
    if (inserted.first == db->GetGUDBEnd()) {
        ReportRefusedUnit(record, ipNet);
        return -1;
    }
    // The tree receives the address of a local record, which is valid only during this call; it
    // must copy what it wants to keep.
    CallUnitTree(&IUnitTree::RefreshUnit, "unit rows", record.unitId, &record);
    return 0;
}

// The system database refused the record because other units hold some of its resource names. The operator is
// told which resources clash with which units; a unit added by its address, which has nothing else in the system
// database, leaves the unit table (its link ends with it).
void CManageCardConfig::ReportRefusedUnit(const DBConfigUpdate& record, DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    const WORD unitIdNet = record.unitId;
    std::string report = "Add/Modify GU Error Occured.\n";
    report += Format("GU %s (ID %d) cannot be added or modified.\n", UnitIpText(ipNet).c_str(), NetToHost16(unitIdNet));
    for (const ListedResource& resource : ListedResources(record)) {
        // The holder's ids and address are copied into these locals so that the report can be
        // written after the lock is released.
        WORD holderIdNet = 0;
        WORD holderUnitNet = 0;
        DWORD holderIpNet = 0;
        {
            // The iterator may be used only while the database is locked. The inner block ends the
            // lock before the text is formatted, and the continue below releases it as well.
            CriticalSectionLock lock(db->GetDBLock());
            std::pair<ResourceDBIter, bool> holder = db->FindResourceByName(resource.name);
            // A name that nobody holds, or that this same unit already holds, is no clash. If unit
            // 5 is sent again with its own unchanged port names, none of them is reported.
            if (!holder.second || db->GetResourceGUId(holder.first) == unitIdNet)
                continue;
            holderIdNet = CBaseRoutingTbl::GetResIdFromIter(holder.first);
            holderUnitNet = db->GetResourceGUId(holder.first);
            holderIpNet = db->GetResourceIp(holder.first);
        }
        // Ids are compared in network order above and converted to host order only for the text.
        report += Format("Add/Modify resource ID <%d> with name <%s> error. %s\n", NetToHost16(resource.idNet),
                         resource.name.c_str(), GetOMCErrorString(RESOURCE_NAME_EXISTS).c_str());
        report += Format("The name belongs to resource ID <%d> of GU %s (ID %d).\n", NetToHost16(holderIdNet),
                         UnitIpText(holderIpNet).c_str(), NetToHost16(holderUnitNet));
    }
    // Only a unit still in first-connect mode is removed; a unit in another mode keeps its entry
    // although its new record was refused.
    if (db->GetGUMode(ipNet) == GU_MODE_FIRST_CONNECT)
        db->RemoveGUFromGUDBByIp(ipNet);
    // The box comes last, with no lock held, so the table work does not wait for the operator. The
    // report goes through "%s" because a resource name may contain a percent sign.
    show_message_box(nullptr, "Add/Modify GU Error", MB_ICONSTOP, "%s", report.c_str());
}

// ---- Unit commands ----

void CManageCardConfig::ResetGU()
{
    const DWORD ipNet = GetCurrentGUIp();
    std::shared_ptr<IUnitTree> tree = InstalledUnitTree(nullptr);
    // Without a tree the reboot message is still sent to the current address, with 0xFFFF in place
    // of the unit id.
    const WORD unitIdNet = tree ? tree->SelectedUnitId() : 0xFFFF;
    Udp_messanger* messenger = GetUdpMessanger();
    // A missing messenger and a non-zero send result are treated alike: the operator is told and
    // no wait for the acknowledgement is started.
    if (messenger == nullptr || messenger->SendDirectSystemRebootMsg(ipNet, unitIdNet) != 0) {
        show_message_box(nullptr, "Reset GU Error", MB_ICONERROR, "Failed to send reset message to GU");
        return;
    }
    // The wait names the unit it watches.
    SetConfiguredUnit(ipNet, UnitIpText(ipNet));
    StartWaitingForGUResetAck();
}

int CManageCardConfig::RemoveGU()
{
    // The result stays -1 when no tree is installed; otherwise it is what the tree's removal
    // returned.
    int result = -1;
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("remove unit"))
        result = tree->RemoveSelectedGU();
    // Posted on every path, whether the removal succeeded, failed or found no tree, so the state
    // of the command does not depend on the result.
    PostToMainWindow(WM_ENABLE_COMMAND, {kRemoveGUCommand, 0});
    return result;
}

void CManageCardConfig::SetRemoveCardConfigMsgFlag(DWORD requestId, DWORD)
{
    // The second argument is accepted but ignored. An id of 0 is what ResetPendingRequests stores
    // to clear the request.
    m_removeRequestId = requestId;
}

void CManageCardConfig::RemoveGUFromTree(WORD guIdNet)
{
    CallUnitTree(&IUnitTree::RebuildTree, "removed unit", guIdNet);
}

// ---- Relays of the radio-button replies: to the open sheet's radio page while the sheet is shown, else (and for
// the indications also) to the unit view ----

void CManageCardConfig::HandleGetRadioCmdBtnDef()
{
    if (IsSheetShown()) {
        m_sheet->HandleRadioCmdBtnDef(m_radioCmdReply);
        return;
    }
    CallUnitTree(&IUnitTree::ShowRadioCmdButtons, "radio command reply", m_radioCmdReply);
}

void CManageCardConfig::HandleInitRadioProgButtons()
{
    // The order of the conditions matters: the radio page is asked only once the sheet is known to
    // be shown. A sheet that is shown but not waiting falls through to the unit view.
    if (IsSheetShown() && m_sheet->GetRadioPage()->IsWaitingForButtonsReport()) {
        m_sheet->HandleProgButtonsReport(m_buttonsReport);
        return;
    }
    // An open sheet that awaits no report leaves the unit view without one.
    CallUnitTree(&IUnitTree::RadioProgButtonsReply, "buttons report",
                 m_sheet->GetSafeHwnd() != NULL_HWND ? nullptr : m_buttonsReport);
}

void CManageCardConfig::HandleProgButtonsFailure(int clearPending)
{
    // A failure takes the same route as a report, with a null pointer in place of the buffer. The
    // receiver therefore has to accept null as "no report".
    if (IsSheetShown() && m_sheet->GetRadioPage()->IsWaitingForButtonsReport())
        m_sheet->HandleProgButtonsReport(nullptr);
    else
        CallUnitTree(&IUnitTree::RadioProgButtonsReply, "buttons report failure", static_cast<BYTE*>(nullptr));
    // The pending unit is cleared only when no reply came at all, where the caller passes 1. The
    // failures found inside a received reply pass 0 and leave it.
    if (clearPending != 0)
        SetProgButtonsPendingGU(0);
}

void CManageCardConfig::HandleSetDynamicButtonsInactive()
{
    // This reply shares m_buttonsReport with the programmable-buttons report, so the later of the
    // two overwrites the earlier. Unlike that report, it goes to a shown sheet without asking
    // whether the page waits for it.
    if (IsSheetShown()) {
        m_sheet->HandleDynamicButtonsInactive(m_buttonsReport);
        return;
    }
    CallUnitTree(&IUnitTree::DynamicButtonsInactive, "dynamic buttons reply", m_buttonsReport);
}

// The sheet and the unit view each compare the sender with their unit: an indication of another unit is dropped
// there.
void CManageCardConfig::HandleDetectZQ4471RadioCmdModeMsg()
{
    if (IsSheetShown())
        m_sheet->HandleDetectZQ4471RadioCmdModeMsg(m_detectMessage, m_detectSenderNet);
    CallUnitTree(&IUnitTree::DetectRadioCmdMode, "detect radio command mode", m_detectMessage, m_detectSenderNet);
}

void CManageCardConfig::HandleUpdateDisplayRadio()
{
    // The sheet is also given the message size; the unit view gets only the buffer and the sender,
    // and so relies on the fixed DISPLAY_MESSAGE_SIZE.
    if (IsSheetShown())
        m_sheet->HandleUpdateDisplayRadio(m_displayMessage, DISPLAY_MESSAGE_SIZE, m_displaySenderNet);
    CallUnitTree(&IUnitTree::UpdateDisplayRadio, "update display radio", m_displayMessage, m_displaySenderNet);
}

void CManageCardConfig::EnableProgButtons()
{
    if (IsSheetShown())
        m_sheet->EnableProgButtonsKeys();
    CallUnitTree(&IUnitTree::EnableProgramButtonsKeys, "program buttons keys");
}

// ---- The replies and indications as the main window receives them ----

void CManageCardConfig::HandleRadioCmdReply(const UnitReply& reply)
{
    // The event is set first and for every stage, so a thread waiting for the unit's reply is
    // released even when there was none or the bytes turn out to be too short.
    SetEvent(GetUnitReplyEvent());
    if (reply.stage == UnitReply::Stage::NoReply)
        return;
    if (reply.stage == UnitReply::Stage::Reply) {
        BOOL kept = SetRadioCmdReply(reply.bytes.data, reply.bytes.size);
        // ReplyMessage lets the sending thread go on before this handler returns. The bytes belong
        // to that sender, so they have to be copied before this call and not be read after it.
        ReplyMessage(1);
        // The posted second stage works on the copy.
        if (kept)
            WM_GET_RADIO_CMD_BTN_DEF.Post(GetOmcMainWindow(), UnitReply::SecondStageOfReply());
        return;
    }
    // Only the posted second stage gets here; it reads m_radioCmdReply and not the message's own
    // bytes.
    HandleGetRadioCmdBtnDef();
}

void CManageCardConfig::HandleProgButtonsReportReply(const UnitReply& report)
{
    constexpr std::size_t kStatusOffset = 16;
    SetEvent(GetUnitReplyEvent());
    if (report.stage == UnitReply::Stage::NoReply) {
        HandleProgButtonsFailure(1);
        return;
    }
    if (report.stage == UnitReply::Stage::SecondStage) {
        HandleInitRadioProgButtons();
        return;
    }
    const std::size_t length = report.bytes.size;
    // The status byte sits at offset 16, so at least 17 bytes are needed before it may be read.
    // The sender is released first, then the request is ended as failed.
    if (length < kStatusOffset + 1) {
        log_error("%s: message of %d bytes is shorter than %d", "HandleProgButtonsReport", static_cast<int>(length),
                  static_cast<int>(kStatusOffset + 1));
        ReplyMessage(1);
        HandleProgButtonsFailure(0);
        return;
    }
    // The byte is read as signed, so values from 0x80 up are errors: 0xF0 becomes -16 and goes to
    // GetOMCErrorString, while 0x00 to 0x7F count as success.
    const signed char status = static_cast<signed char>(report.bytes.data[kStatusOffset]);
    if (status >= 0) {
        // A report shorter than its record is not shown: the request failed.
        BOOL kept = SetButtonsReport(report.bytes.data, length);
        ReplyMessage(1);
        if (kept)
            WM_PROG_BUTTONS_REPORT.Post(GetOmcMainWindow(), UnitReply::SecondStageOfReply());
        else
            HandleProgButtonsFailure(0);
        return;
    }
    // The sender is released before the box opens; otherwise its thread would stay blocked until
    // the operator closes it.
    ReplyMessage(1);
    std::string text = Format("%s.\nUse Modify GU Configuration, Radio Resource Properties tab to change Port "
                              "configuration\nand press Apply",
                              GetOMCErrorString(status).c_str());
    MessageBox(GetOmcMainWindow(), text.c_str(), "Programmable Buttons", MB_ICONSTOP);
    HandleProgButtonsFailure(0);
}

void CManageCardConfig::HandleDynamicButtonsInactiveReply(const UnitReply& reply)
{
    SetEvent(GetUnitReplyEvent());
    if (reply.stage != UnitReply::Stage::SecondStage) {
        // The stage is tested first, so SetButtonsReport never sees the bytes of a missing reply.
        // In that case kept is false and no second stage is posted, but the sender is still
        // released.
        BOOL kept = reply.stage == UnitReply::Stage::Reply && SetButtonsReport(reply.bytes.data, reply.bytes.size);
        ReplyMessage(1);
        if (kept)
            WM_SET_DYNAMIC_BUTTONS_INACTIVE.Post(GetOmcMainWindow(), UnitReply::SecondStageOfReply());
        return;
    }
    HandleSetDynamicButtonsInactive();
}

void CManageCardConfig::HandleDetectRadioCmdModeIndication(const UnitDatagram* datagram, DWORD senderNet)
{
    // The conditions run from left to right: a missing datagram or a sender address of 0 leaves
    // the stored message untouched. The indication is handled at once, without a posted second
    // stage.
    if (datagram != nullptr && senderNet != 0 && SetDetectMessage(datagram->data, datagram->length, senderNet))
        HandleDetectZQ4471RadioCmdModeMsg();
}

void CManageCardConfig::HandleUpdateDisplayRadioIndication(const UnitDatagram* datagram, DWORD senderNet)
{
    if (datagram != nullptr && senderNet != 0 && SetDisplayMessage(datagram->data, datagram->length, senderNet))
        HandleUpdateDisplayRadio();
}

// ---- Requests awaited ----

void CManageCardConfig::ResetPendingRequests()
{
    SetPendingGUConfigRequestTime(0);
    SetRemoveCardConfigMsgFlag(0, 0);
    CRoutingTblIterator* db = GetRoutingTbl();
    const DWORD ipNet = GetCurrentGUIp();
    // The monitoring flag is set only for a unit found in the system database, so a current
    // address without an entry changes nothing there.
    if (db != nullptr && db->FindGUByIp(ipNet).second)
        db->SetAudioMonitoringFlag(ipNet, 0);
    SetTerrConfigReplySeqNum(0);
}

// ---- Audio monitoring ----

DWORD CManageCardConfig::GetAudioSettingsPendingIp() const
{
    CRoutingTblIterator* db = GetRoutingTbl();
    const DWORD ipNet = GetCurrentGUIp();
    // The unit's address doubles as the answer: 0 means that no audio settings are pending, and so
    // also covers a missing database and no current unit.
    return db != nullptr && ipNet != 0 && db->GetAudioMonitoringFlag(ipNet) != 0 ? ipNet : 0;
}

AudioMonitoringTarget CManageCardConfig::GetAudioMonitoringTarget()
{
    AudioMonitoringTarget target;
    target.ipNet = GetCurrentGUIp();
    target.resourceName = "unknown";
    std::shared_ptr<IUnitTree> tree = InstalledUnitTree(nullptr);
    // Kept as int so that -1 for "nothing selected" stays distinct from the id 0xFFFF; it is
    // narrowed to WORD only after that check.
    const int selected = tree ? tree->SelectedResource() : -1;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (selected == -1 || db == nullptr)
        return target;
    target.resourceIdNet = static_cast<WORD>(selected);
    // Held until the function returns, so the lookup and the name, proxy and PSAP reads all work
    // on the same entry.
    CriticalSectionLock lock(db->GetDBLock());
    target.resource = db->FindResourceById(target.resourceIdNet);
    // An id that the database does not know is returned with its number and the name "unknown",
    // and with the bool of the pair false.
    if (!target.resource.second)
        return target;
    if (const char* name = db->GetResourceNameOrNull(target.resource.first))
        target.resourceName = name;
    target.proxyName = db->GetResourceProxyName(target.resource.first);
    target.psapName = db->GetResourcePsapName(target.resource.first);
    return target;
}

AudioMonitoringTarget CManageCardConfig::GetMonitoringTargetFromRecord()
{
    constexpr int kWorkstationPortNumber = 8;
    AudioMonitoringTarget target;
    target.ipNet = GetCurrentGUIp();
    std::shared_ptr<IUnitTree> tree = InstalledUnitTree(nullptr);
    const int selected = tree ? tree->SelectedResource() : -1;
    // Taken from the received record before the selection is checked, so the proxy and PSAP names
    // are filled in even when no resource is selected.
    target.proxyName = NameOf(m_guConfig.sipProxy);
    target.psapName = NameOf(m_guConfig.psapName);
    if (selected == -1)
        return target;
    target.resourceIdNet = static_cast<WORD>(selected);
    // The workstation is compared first and ends the search. Without a name it is shown as "port
    // 8".
    if (m_guConfig.workstation.resourceId == target.resourceIdNet) {
        target.resourceName = NameOf(m_guConfig.workstation.name);
        if (target.resourceName.empty())
            target.resourceName = Format("port %d", kWorkstationPortNumber);
        return target;
    }
    // The first port with the selected id wins. The fallback text counts from 0, so the unnamed
    // third port becomes "port 2". If no port matches, the id is returned without a name being set
    // here.
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        const sResourceDbConfig& port = m_guConfig.radioPorts[i];
        if (port.resourceId != target.resourceIdNet)
            continue;
        target.resourceName = NameOf(port.name);
        if (target.resourceName.empty())
            target.resourceName = Format("port %d", i);
        break;
    }
    return target;
}
