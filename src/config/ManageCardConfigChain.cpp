// The update chain of a unit's configuration: the tone records, the programmable buttons and the record, each sent
// after the previous step was acknowledged (or its wait gave up), the OMC's acceptance that starts the chain on the
// OMC route, and what follows the unit's acknowledgement of the record (the saved configuration and the system
// database).
//
// A chain sends what it was started with: the record and blocks are copied when it starts, so an acknowledgement
// that arrives after a new retrieval or an open sheet turned the manager's record to host order can never send
// that record. Each chain is tagged with the stamp of the step in flight (the unit's add/update flag); an
// acknowledgement carries the stamp the unit echoed, a wait's time-out the stamp of the step it watched, so one of
// another type, another unit or another stamp belongs to another chain and is ignored. The step after an
// acknowledge follows on a window-less timer, never inside the handler: a wait's warning box, shown on the GUI
// thread right after its time-out moved the chain on, stands open while the chain goes on to the record.
//
// The record's acknowledge is awaited for the GU connect time-out, as long as the reply watchdog that guards the
// record waits (the watchdog itself reports nothing): without it the configuration has failed. The failed
// configuration is saved where the unit's next configuration offers it, the unit's add/update flag (the record's
// stamp) is cleared and Add Gateway Unit is enabled again; an acknowledge that comes later belongs to no chain.
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "database/RoutingTbl.h"
#include "database/RoutingTblIterator.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/ThreadTimers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kEntryRefusedOffset = 143;
// The pause between an acknowledge and the next step, which gives the unit time after its acknowledge.
constexpr UINT kChainStepPauseMs = 100;
constexpr DWORD kLocalAddressNet = 0x0100000A;  // 10.0.0.1 in network order

std::string RecordIpText(const DBConfigUpdate& record)
{
    return UnitIpText(record.ipAddress);
}

void LogSendingRecord(const DBConfigUpdate& record)
{
    const std::string ip = RecordIpText(record);
    log_message(4, "CManageCardConfig::HandleOMCAck() : sending DBConfigUpdate to %s -- %s", ip.c_str(), ip.c_str());
}

}  // namespace

// ---- The chain ----

void CManageCardConfig::StartUpdateChain(DWORD ipNet)
{
    StopChainStepTimer();
    EndUpdateChain();
    m_chain = UpdateChain{};
    m_chain.running = true;
    m_chain.ipNet = ipNet;
    m_chain.record = std::make_unique<DBConfigUpdate>(m_guConfig);
    m_chain.trc = std::make_unique<RadioDBConfigData>(m_trcConfig);
    m_chain.buttons = std::make_unique<sGuRadioBtnsDescr>(m_progButtons);
    if (m_presence.trcPresent != 0 && m_presence.trcSupported != 0) {
        const DWORD stamp = NewGURequestStamp();
        StartWaitingForTRCDBConfigMsgAckFromCard(stamp);
        m_tcpClient.SendUpdateTRCToneRadioConfigMsg(ipNet, reinterpret_cast<const BYTE*>(m_chain.trc.get()), stamp);
        // The step's stamp, also when the unit could not be sent to: its wait goes on with it.
        m_chain.expectedAck = UPDATE_TRC_TONE_RADIO_CONFIG;
        m_chain.stamp = stamp;
        return;
    }
    SendProgButtonsToGU();
}

void CManageCardConfig::ExpectAck(BYTE type)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    m_chain.expectedAck = type;
    m_chain.stamp = db != nullptr ? db->GetAddUpdateResourceFlag(m_chain.ipNet) : 0;
}

BOOL CManageCardConfig::TakeChainAck(BYTE type, DWORD ipNet, DWORD stamp)
{
    if (!m_chain.running || ipNet != m_chain.ipNet || type != m_chain.expectedAck || stamp != m_chain.stamp) {
        log_message(2, "CManageCardConfig: acknowledge %d from %s belongs to no running update chain, ignored",
                    static_cast<int>(type), UnitIpText(ipNet).c_str());
        return FALSE;
    }
    if (type == DB_UPDATE_MSG)
        EndUpdateChain();
    return TRUE;
}

void CManageCardConfig::HandleConfigurationStepAck(BYTE type, DWORD ipNet, DWORD stamp)
{
    // The receive task is answered first: it is free to receive the next acknowledge while the next step goes out.
    if (InSendMessage())
        ReplyMessage(1);
    SetEvent(GetUnitReplyEvent());
    if (!TakeChainAck(type, ipNet, stamp))
        return;
    if (type == DB_UPDATE_MSG) {
        HandleConfigurationApplied(ipNet);
        return;
    }
    // The next step follows on a timer: a box that a wait's time-out shows after this never holds the chain.
    ContinueUpdateChain(type);
}

void CManageCardConfig::HandleConfigurationApplied(DWORD ipNet)
{
    std::shared_ptr<IConfigMainWindow> mainWindow = ServiceSlot<IConfigMainWindow>::Get();
    SaveSuccessfulConf();
    if (m_messageMode == 1) {
        // The OMC already brought the system database up to date when it accepted the configuration.
        SetPendingGUConfigRequestTime(0);
        mainWindow->EnableAddGatewayUnit();
        return;
    }
    UpdateGUDataAfterConfig();
    mainWindow->ClearAddUpdateFlag(ipNet);
    if (!IsConnectedToOMC())
        mainWindow->RewriteTechnicianProfile();
    mainWindow->EnableAddGatewayUnit();
}

void CManageCardConfig::ContinueUpdateChain(BYTE ackType)
{
    StopChainStepTimer();
    m_chain.ackedType = ackType;
    m_chain.stepTimer = SetTimer(NULL_HWND, 0, kChainStepPauseMs, ChainStepTimerProc);
    if (m_chain.stepTimer == 0) {
        log_error("CManageCardConfig: no timer for the next configuration step, sent at once");
        RunNextChainStep();
    }
}

void CManageCardConfig::ChainStepTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL_HWND, id);
    CManageCardConfig* manager = GetManageCardConfig();
    if (manager == nullptr || manager->m_chain.stepTimer != id)
        return;
    manager->m_chain.stepTimer = 0;
    manager->RunNextChainStep();
}

void CManageCardConfig::RunNextChainStep()
{
    if (m_chain.ackedType == UPDATE_TRC_TONE_RADIO_CONFIG)
        SendProgButtonsToGU();
    else
        SendDBConfigUpdateToGU();
}

void CManageCardConfig::StopChainStepTimer()
{
    if (m_chain.stepTimer != 0)
        KillTimer(NULL_HWND, m_chain.stepTimer);
    m_chain.stepTimer = 0;
}

void CManageCardConfig::SendProgButtonsToGU()
{
    if (!m_chain.running)
        return;
    LogSendingRecord(*m_chain.record);
    if (m_presence.buttonsPresent != 0 && m_presence.buttonsSupported != 0 && HasProgButtonsPort(*m_chain.record)) {
        m_tcpClient.SendUpdateDBConfigMsgSeq2(reinterpret_cast<const BYTE*>(m_chain.buttons.get()));
        ExpectAck(UPDATE_DB_CONFIG_MSG_SEQ2);
        return;
    }
    SendDBConfigUpdateToGU();
}

void CManageCardConfig::SendDBConfigUpdateToGU()
{
    if (!m_chain.running)
        return;
    LogSendingRecord(*m_chain.record);
    if (m_tcpClient.SendDBUpdateMsg(m_chain.ipNet, m_chain.record.get()) != 0) {
        log_error("CManageCardConfig: GU %s is not in the GU DB, its configuration failed",
                  UnitIpText(m_chain.ipNet).c_str());
        FailUpdateChain();
        return;
    }
    ExpectAck(DB_UPDATE_MSG);
    StartChainRecordWait();
}

// ---- The record's acknowledge that never came ----

void CManageCardConfig::StartChainRecordWait()
{
    const int timeout = GetGUConnectTimeout();
    m_chain.recordTimer = SetTimer(NULL_HWND, 0, static_cast<UINT>(timeout > 0 ? timeout : 1), ChainRecordTimerProc);
    if (m_chain.recordTimer == 0)
        log_error("CManageCardConfig: no timer for the wait for the configuration record's acknowledge");
}

void CManageCardConfig::ChainRecordTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL_HWND, id);
    if (CManageCardConfig* manager = GetManageCardConfig())
        manager->ChainRecordTimedOut(id);
}

void CManageCardConfig::ChainRecordTimedOut(UINT_PTR timer)
{
    if (timer == 0 || timer != m_chain.recordTimer)
        return;
    m_chain.recordTimer = 0;
    if (!m_chain.running || m_chain.expectedAck != DB_UPDATE_MSG)
        return;
    const std::string ipText = UnitIpText(m_chain.ipNet);
    log_error("CManageCardConfig: GU %s did not acknowledge its configuration record, the configuration failed",
              ipText.c_str());
    FailUpdateChain();
    show_message_box(nullptr, "Add/Modify GU Configuration", MB_ICONEXCLAMATION, "No response from Gateway Unit %s",
                     ipText.c_str());
}

void CManageCardConfig::FailUpdateChain()
{
    SaveUnsuccessfulConf();
    // Only the record's stamp is cleared, never a newer request's.
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->ClearAddUpdateResourceFlag(m_chain.ipNet, m_chain.stamp);
    EndUpdateChain();
    PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
}

void CManageCardConfig::EndUpdateChain()
{
    m_chain.running = false;
    if (m_chain.recordTimer != 0)
        KillTimer(NULL_HWND, m_chain.recordTimer);
    m_chain.recordTimer = 0;
}

// ---- The OMC route ----

void CManageCardConfig::HandleOMCAck(const BYTE* reply, std::size_t length)
{
    const std::size_t entriesOffset = offsetof(sAddDeviceRecord, entries);
    m_portsDropped = 0;
    int count = 0;
    std::size_t k = 0;
    auto refused = [&](std::size_t entry) -> bool {
        const std::size_t at = entriesOffset + entry * ADD_DEVICE_ENTRY_SIZE + kEntryRefusedOffset;
        // An entry the reply does not hold was not refused.
        return reply != nullptr && at < length && static_cast<signed char>(reply[at]) != 0;
    };
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        sResourceDbConfig& port = m_guConfig.radioPorts[i];
        if (port.portOn == 0)
            continue;
        if (refused(k)) {
            port.portOn = 0;
            if (m_presence.trcPresent != 0)
                m_trcConfig.trcTones[i].portOn = 0;
            m_portsDropped = 1;
        } else {
            ++count;
        }
        ++k;
    }
    if (m_guConfig.workstation.wsOn != 0) {
        if (refused(k)) {
            m_guConfig.workstation.wsOn = 0;
            m_portsDropped = 1;
        } else {
            ++count;
        }
    }
    if (InSendMessage())
        ReplyMessage(1);
    if (count == 0) {
        log_message(2, "CManageCardConfig::HandleOMCAck - the OMC refused every resource of %s, nothing sent",
                    RecordIpText(m_guConfig).c_str());
        return;
    }
    StartUpdateChain(m_guConfig.ipAddress);
}

// ---- After the unit took the record ----

bool CManageCardConfig::SaveSuccessfulConf()
{
    if (m_portsDropped == 1)
        return true;
    CProfileManager* profiles = GetProfileManager();
    const DBConfigUpdate& record = m_chain.record ? *m_chain.record : m_guConfig;
    const RadioDBConfigData& trc = m_chain.trc ? *m_chain.trc : m_trcConfig;
    const sGuRadioBtnsDescr& buttons = m_chain.buttons ? *m_chain.buttons : m_progButtons;
    const int unitIdHost = NetToHost16(record.unitId);
    const std::string ipText = RecordIpText(record);
    const std::string folder = profiles != nullptr ? profiles->ProfileForSuccessfulConfigurationFile() : std::string();
    if (folder.empty() || !SaveConfigFile(GetConfigFileName(folder, unitIdHost, ipText), record, trc, buttons)) {
        log_error("SaveSuccessfulConf: Can't create file");
        show_message_box(nullptr, "Add/Modify GU Configuration", MB_ICONEXCLAMATION,
                         "The configuration of GU %s could not be saved.", ipText.c_str());
        return false;
    }
    // The failed configuration is dropped only once the successful one is on disk.
    const std::string failed = profiles->ProfileForFailedConfigurationFile();
    if (!failed.empty())
        std::remove(GetConfigFileName(failed, unitIdHost, ipText).c_str());
    return true;
}

bool CManageCardConfig::SaveUnsuccessfulConf()
{
    if (InSendMessage())
        ReplyMessage(1);
    // A failed chain saves what it sent; otherwise the buffers hold what was applied, unless an open sheet is
    // editing them (in host order): nothing was applied from there.
    const bool chainCopies = m_chain.running && m_chain.record && m_chain.trc && m_chain.buttons;
    if (!chainCopies && m_sheet->GetSafeHwnd() != NULL_HWND) {
        log_error("SaveUnsuccessfulConf: the configuration is being edited, nothing saved");
        return false;
    }
    const DBConfigUpdate& record = chainCopies ? *m_chain.record : m_guConfig;
    const RadioDBConfigData& trc = chainCopies ? *m_chain.trc : m_trcConfig;
    const sGuRadioBtnsDescr& buttons = chainCopies ? *m_chain.buttons : m_progButtons;
    CProfileManager* profiles = GetProfileManager();
    const std::string folder = profiles != nullptr ? profiles->ProfileForFailedConfigurationFile() : std::string();
    if (folder.empty() || !SaveConfigFile(GetConfigFileName(folder, NetToHost16(record.unitId), RecordIpText(record)),
                                          record, trc, buttons)) {
        log_error("SaveUnsuccessfulConf: Can't create file");
        return false;
    }
    return true;
}

void CManageCardConfig::UpdateGUDataAfterConfig()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    std::shared_ptr<IConfigMainWindow> mainWindow = ServiceSlot<IConfigMainWindow>::Get();
    const auto* omcRecord = reinterpret_cast<const sAddDeviceRecord*>(m_omcDeviceRecord);
    bool reconnect = false;
    if (m_configMode == 1) {
        std::pair<GuDBIter, bool> unit = db->FindGUById(omcRecord->guIdNet);
        if (unit.second) {
            const DWORD unitIpNet = db->GetGUIp(unit.first);
            if (unitIpNet != 0 && unitIpNet != kLocalAddressNet) {
                std::string ipText;
                if (db->GetGUIpByGUId(omcRecord->guIdNet, ipText) != omcRecord->guIpNet) {
                    reconnect = true;
                    db->CloseGUConnection(unit.first);
                }
            }
        }
        const bool resourcesChanged = db->IsGUResourcesDataChanged(*omcRecord);
        mainWindow->ApplyDeviceReply(1, m_omcDeviceRecord, OMC_DEVICE_RECORD_SIZE);
        if (resourcesChanged) {
            if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("routing data to stand-alone units"))
                tree->SendShortRoutingData();
        }
    } else {
        mainWindow->ApplyDeviceReply(0, m_omcDeviceRecord, OMC_DEVICE_RECORD_SIZE);
    }
    const DBConfigUpdate& record = m_chain.record ? *m_chain.record : m_guConfig;
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree(nullptr))
        tree->RefreshUnit(record.unitId, &record);
    if (reconnect) {
        db->SetGULinkStateByIp(omcRecord->guIpNet, 1);
        m_tcpClient.InitTcpConnToOneGUByIp(omcRecord->guIpNet);
    }
}
