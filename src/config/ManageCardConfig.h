// The gateway-unit configuration manager: the one object through which the main window reaches what concerns a
// gateway unit's configuration. It keeps the buffers of the unit being worked on (its configuration record, the
// tone-remote block, the programmable-buttons block, the radio replies and indications the main window copies in)
// with their presence flags; takes a unit's database information into the system database and has the unit tree
// show it; validates a unit's reported configuration on a hidden sheet; relays the radio-button replies to the open
// sheet's radio page or the unit view; runs Reset GU and Remove GU; keeps the unit links
// (opening every link at start-up, restarting a lost link every 20 seconds with a window-less timer, Reconnect GU,
// refreshing the connected units); prepares the unit request the configuration steps repeat, sends it and awaits
// the unit's answer; and runs the radio-activity statistics of the current unit. The manager owns the unit TCP
// client. Everything here runs on the GUI thread.
//
// Ownership of the unit tree and the statistics dialog: both are windows of the application library, above this
// one, so the main window owns them (it creates them with the manager as the tree's controller and destroys them
// before the manager). The manager reaches them only through what the application installs here: the unit tree's
// interface (IUnitTree) and the statistics window (SetActivityStatWindow). The manager owns the unit
// configuration sheet (CConfigDevice) and hands it its buffers.
#pragma once

#include "comm/CommMessages.h"
#include "comm/DeviceTCPClient.h"
#include "config/GuRadioBtnsDescr.h"
#include "config/RadioDBConfigData.h"
#include "config/SystemParams.h"
#include "database/AddDeviceRecord.h"
#include "database/BaseRoutingTbl.h"
#include "database/DBConfigUpdate.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <string>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// What the manager asks of the unit tree (the unit tree dialog, the unit view of this tool). The application installs
// it with the tree; until then each call the manager makes logs that the window is not available.
class IUnitTree {
public:
    virtual ~IUnitTree() = default;
    virtual void ShowConnectAllProgress(const char* caption, const char* text) = 0;
    virtual void RebuildRows() = 0;
    virtual void HandleGUConnected(DWORD ipNet, int changed) = 0;
    // The window that receives WM_TREE_GU_DISCONNECTED.
    virtual HWND Window() = 0;
    // The unit's rows from the system database again, and its radio ports mapped from its record.
    virtual void RefreshUnit(WORD unitIdNet, const DBConfigUpdate* record) = 0;
    // The rows of all units again after the unit left the system database.
    virtual void RebuildTree(WORD unitIdNet) = 0;
    // Asks and removes the unit of the selected row: 0 removed, -1 not.
    virtual int RemoveSelectedGU() = 0;
    // The unit id (network order) of the selected resource row; 0xFFFF when none.
    virtual WORD SelectedUnitId() = 0;
    // The selected resource's id (network order) or -1.
    virtual int SelectedResource() = 0;
    // The unit view's relays to its programmable-buttons dialog.
    virtual void ShowRadioCmdButtons(const BYTE* reply) = 0;
    virtual void RadioProgButtonsReply(BYTE* report) = 0;  // null report: the request failed
    virtual int DynamicButtonsInactive(const BYTE* report) = 0;
    virtual int DetectRadioCmdMode(BYTE* data, DWORD senderNet) = 0;
    virtual int UpdateDisplayRadio(BYTE* data, DWORD senderNet) = 0;
    virtual int EnableProgramButtonsKeys() = 0;
    // The shortened routing data to every stand-alone unit.
    virtual void SendShortRoutingData() = 0;
    // Keeps and shows a unit's configuration record (as the unit sent it).
    virtual void SetGUConfiguration(const DBConfigUpdate& record) = 0;
    // Empties the view before a unit's properties are asked for again.
    virtual void ClearView() = 0;
};
// The default is no tree: nothing selected, nothing done.
template <> struct DefaultService<IUnitTree> {
    static std::shared_ptr<IUnitTree> Make();
};
// The installed unit tree; null while none is installed, and then "what" is logged as not available (nothing
// logged when it is null).
std::shared_ptr<IUnitTree> InstalledUnitTree(const char* what);

struct SelectedPsap;

// What only the main window does for the manager: its menu item, its reply handlers of the OMC, its unit table's
// add/update flags, its technician profile and its territory views. The application installs it; without it each
// call logs that the main window is not available (a device reply then counts as refused, and no PSAP is selected).
class IConfigMainWindow {
public:
    virtual ~IConfigMainWindow() = default;
    // The Add Gateway Unit command enabled again.
    virtual void EnableAddGatewayUnit() = 0;
    // The OMC device record applied to the system database as the OMC's add (mode 0) or modify (mode 1) reply
    // would: 0 taken, -1 not.
    virtual int ApplyDeviceReply(int mode, const BYTE* record, std::size_t length) = 0;
    // The unit's add/update flag cleared.
    virtual void ClearAddUpdateFlag(DWORD ipNet) = 0;
    // The technician profile written again from the system database.
    virtual void RewriteTechnicianProfile() = 0;
    // The PSAP a new unit goes to: the one selected in the system tree's territory view, else in the main one.
    virtual SelectedPsap GetSelectedPsap() = 0;
};
template <> struct DefaultService<IConfigMainWindow> {
    static std::shared_ptr<IConfigMainWindow> Make();
};

// The radio-activity statistics dialog as the manager drives it; the application installs it. Without one a reply
// is logged and dropped.
class IActivityStatWindow {
public:
    virtual ~IActivityStatWindow() = default;
    // TRUE while the dialog's window exists (it is open).
    virtual BOOL HasWindow() = 0;
    // Hands a later reply (966 bytes) to the open dialog, which merges it.
    virtual void PostReply(std::vector<BYTE> reply) = 0;
    // Fills the dialog from the first reply (966 bytes) and runs it modally.
    virtual void OpenWithReply(const BYTE* reply) = 0;
    // The unit did not answer a refresh.
    virtual void ShowNoReply() = 0;
    // Ends the dialog while its window exists. A window that cannot be ended from here says so in the log.
    virtual void End();
};
void SetActivityStatWindow(IActivityStatWindow* window);
IActivityStatWindow* GetActivityStatWindow();

class CConfigDevice;
struct UnitDatagram;

// Sizes of the replies and indications the main window copies into the manager.
constexpr std::size_t GU_CONFIG_RECORD_SIZE = 3969;  // DBConfigUpdate
constexpr std::size_t RADIO_CMD_REPLY_SIZE = 33;     // GET/SET_RADIO_CMD_BTN_DEF, TRY_RADIO_CMD
constexpr std::size_t DETECT_MESSAGE_SIZE = 33;      // DETECT_RADIO_CMD_MODE, from byte 8 of the datagram
constexpr std::size_t DETECT_MESSAGE_OFFSET = 8;
constexpr std::size_t BUTTONS_REPORT_SIZE = 737;  // INIT_RADIO_PROG_BUTTONS and its kin
constexpr std::size_t DISPLAY_MESSAGE_SIZE = 77;  // UPDATE_DISPLAY_RADIO
constexpr std::size_t DISPLAY_MESSAGE_BUFFER_SIZE = 80;
constexpr std::size_t OMC_DEVICE_RECORD_SIZE = 1703;

// The presence flags of the tone-remote (TRC) and programmable-buttons blocks, in their order.
struct GUConfigPresence {
    BYTE trcPresent = 0;  // the TRC block holds the unit's data
    BYTE trcBackupKept = 0;
    BYTE trcSupported = 0;  // the unit answered a TRC request at least once
    BYTE buttonsPresent = 0;
    BYTE buttonsBackupKept = 0;
    BYTE buttonsSupported = 0;
};

// The resource the audio-monitoring dialogs work on: the current unit, the resource selected in the unit tree and
// what the system database says of it.
struct AudioMonitoringTarget {
    DWORD ipNet = 0;
    std::string resourceName;  // "unknown" when the database has none
    WORD resourceIdNet = 0;
    std::string proxyName;
    std::string psapName;
    std::pair<ResourceDBIter, bool> resource{ResourceDBIter{}, false};
};

class CManageCardConfig {
public:
    CManageCardConfig();
    virtual ~CManageCardConfig();
    CManageCardConfig(const CManageCardConfig&) = delete;
    CManageCardConfig& operator=(const CManageCardConfig&) = delete;

    // Shows the connect-all wait and opens the link of every unit of the unit database, in its order. The links
    // are started on a worker: the GUI thread goes on at once (each link's thread takes a while to make).
    void InitGUTcpConnections();
    // Ends the starting of links begun by InitGUTcpConnections (links already started keep running) and waits for
    // it; before the links are stopped at shutdown.
    void StopLinkStarts();
    void StartGUTimer(GuDBIter entry);
    // The handler of WM_GU_LINK_LOST in the main window calls this with the unit's IP.
    void StartGUTimerByIp(DWORD ipNet);
    void HandleGUConnected(DWORD ipNet, int changed);
    void ReconnectGU();
    void RefreshConnectedGUs();
    void SetDefaultProfileFlag(BYTE flag);

    // ---- Unit commands ----
    // The direct reboot datagram to the current unit, then the wait for its acknowledge.
    void ResetGU();
    // The unit tree removes its selected unit; Remove GU is enabled again. The tree's result.
    int RemoveGU();
    // The unit's row leaves the tree (after its removal was confirmed).
    void RemoveGUFromTree(WORD guIdNet);

    // ---- The unit being worked on: buffers and presence flags ----
    // Each copy takes the bytes the main window received with their number; a block shorter than its record is
    // dropped with a log line and FALSE, and the buffer keeps what it had.
    BOOL SetGUConfigRecord(const BYTE* record, std::size_t length);
    BOOL SetTRCConfigBlock(const BYTE* block, std::size_t length);
    BOOL SetProgButtonsBlock(const BYTE* block, std::size_t length);
    BOOL SetRadioCmdReply(const BYTE* reply, std::size_t length);
    BOOL SetButtonsReport(const BYTE* report, std::size_t length);
    // The indications carry their whole datagram: the detect message is read from its byte 8.
    BOOL SetDetectMessage(const BYTE* datagram, std::size_t length, DWORD senderNet);
    BOOL SetDisplayMessage(const BYTE* datagram, std::size_t length, DWORD senderNet);
    const DBConfigUpdate& GetGUConfigRecord() const { return m_guConfig; }
    const RadioDBConfigData& GetTRCConfigBlock() const { return m_trcConfig; }
    const sGuRadioBtnsDescr& GetProgButtonsBlock() const { return m_progButtons; }
    const BYTE* GetRadioCmdReply() const { return m_radioCmdReply; }
    const BYTE* GetButtonsReport() const { return m_buttonsReport; }
    const BYTE* GetDetectMessage() const { return m_detectMessage; }
    DWORD GetDetectSender() const { return m_detectSenderNet; }
    const BYTE* GetDisplayMessage() const { return m_displayMessage; }
    const GUConfigPresence& GetPresence() const { return m_presence; }
    int IsReceivedConfigValid() const { return m_receivedConfigValid; }
    // All six presence flags 0; the pending unit request, the TRC block and the buttons block cleared.
    void ResetGUConfigExtras();
    // Prepares the device-data request the configuration steps send (group 5 for type 22, else group 15; message
    // id = type; time() stamp at byte 8), makes the unit the one being configured and returns the stamp.
    DWORD InitGURequest(DWORD ipNet, int kind);
    DWORD GetRemoveCardConfigMsgFlag() const { return m_removeRequestId; }
    void SetRemoveCardConfigMsgFlag(DWORD requestId, DWORD ipNet);
    void HandleOMCAck(const BYTE* record, std::size_t length);
    // The manager's own system-parameters holder (the unit configuration sheet's): it asks with requesters 1 and 4
    // and the main window routes those answers to it.
    BOOL HasGUSystemParams() const { return m_systemParams != nullptr; }
    CSystemParams* GetGUSystemParams() { return m_systemParams.get(); }
    void UpdateSheetSystemParams(const BYTE* record, std::size_t length);
    // A radio-command reply (GET/SET_RADIO_CMD_BTN_DEF, TRY_RADIO_CMD) or the buttons report of
    // SET_DYNAMIC_BUTTONS_INACTIVE as the main window receives it: sent by the receive task, it is copied, the task
    // answered and the reply posted again to the main window, whose posted delivery (not sent) hands it on.
    void HandleRadioCmdReply(const UnitReply& reply);
    void HandleDynamicButtonsInactiveReply(const UnitReply& reply);
    // The buttons report of INIT_RADIO_PROG_BUTTONS or SET_ALL_BUTTONS_DEFAULT_VALUES in the same way; a report
    // whose status is negative is told over the main window, and null (its wait gave up) is a failed request.
    void HandleProgButtonsReportReply(const UnitReply& report);
    // The unit indications as the main window receives them: kept with their sender and handed on.
    void HandleDetectRadioCmdModeIndication(const UnitDatagram* datagram, DWORD senderNet);
    void HandleUpdateDisplayRadioIndication(const UnitDatagram* datagram, DWORD senderNet);
    void HandleGetRadioCmdBtnDef();
    void HandleDetectZQ4471RadioCmdModeMsg();
    void HandleUpdateDisplayRadio();
    void EnableProgButtons();
    void RestoreTRCConfig();
    void RestoreProgButtons();
    void ConfigCard(int mode, WORD psapIdNet, WORD countyIdNet, WORD regionIdNet);
    // The unit record validated on a hidden sheet: 0 valid (the OMC device record is built from it), -1 not (the
    // operator may open it for configuration).
    int ValidateReceivedConfig();
    // A unit's DB_INFO_MSG (its record from byte 12): validated; 0 valid, -1 when the operator is to configure it.
    int CheckValidity(const BYTE* message, std::size_t length);
    // A unit's DB_INFO_MSG into the system database and the unit tree. A record whose resource names other units
    // hold is refused whole: the operator sees the error report naming the unit, each conflicting resource and
    // the unit that holds the name; a unit added by its address leaves the unit table again. 0 taken, -1 refused.
    int UpdateGUFromDBInfo(const BYTE* message, std::size_t length, DWORD ipNet);
    void HandleInitRadioProgButtons();
    void HandleProgButtonsFailure(int reason);
    void HandleSetDynamicButtonsInactive();
    // The unit's configuration into the successful-configurations folder (nothing when the OMC refused some of its
    // resources); the failed one is removed once it is written. False, logged and told when it cannot be written.
    bool SaveSuccessfulConf();
    // The configuration whose application failed into the unit's file of the failed-configurations folder, where
    // the unit's next configuration offers it: the running update chain's copies when the chain failed, else the
    // unit buffers (the OMC refused the configuration before any chain ran). A sent message is answered first.
    // False, logged, when the file cannot be written or the buffers are being edited in an open sheet.
    bool SaveUnsuccessfulConf();
    // The system database and the unit tree brought up to date from the OMC device record after the unit took
    // its record on the local route; the main window applies the record as the OMC's add or modify answer would.
    void UpdateGUDataAfterConfig();
    // The update chain: the first step (tone records, else the next), the buttons step and the record step. Each
    // sends the copies the chain was started with.
    void StartUpdateChain(DWORD ipNet);
    void SendProgButtonsToGU();
    void SendDBConfigUpdateToGU();
    // TRUE when an acknowledge (4, 25, 31) of the unit belongs to the running chain's step in flight; another one
    // is logged and ignored. The record's acknowledge ends the chain.
    // stamp: the stamp of the acknowledged step, as the unit echoed it or as the step's wait took it.
    BOOL TakeChainAck(BYTE type, DWORD ipNet, DWORD stamp);
    // The acknowledge of a chain step (4, 25 or 31, from the unit or from its step's wait) as the main window
    // receives it: the sender is answered and the reply watchdog's wait ended; an acknowledge of the running chain
    // sends the next step, and the record's acknowledge ends the chain with the success handling.
    void HandleConfigurationStepAck(BYTE type, DWORD ipNet, DWORD stamp);
    // After the tone records' (25) or the buttons' (31) acknowledge taken by TakeChainAck, or their wait's time-out:
    // the next step goes out 100 ms later from a window-less timer, and the caller returns at once. A box that the
    // time-out shows meanwhile (a modal loop on the GUI thread) therefore never holds the chain.
    void ContinueUpdateChain(BYTE ackType);
    // ---- The retrieval of the unit's configuration: the replies the main window receives ----
    // The tone-remote block (GET_TRC_TONE_RADIO_CONFIG) as the unit sent it, with its length: kept, the sender
    // answered, then the buttons block asked for (a unit that announces buttons support, or one being cloned or
    // copied) or else the unit request sent.
    void HandleTRCConfigReply(const UnitReply& reply);
    // The tone-remote block's wait gave up: the retrieval goes on without it, asking for the buttons block.
    void HandleTRCConfigNotReceived();
    // The device-data request of a cloned unit was not answered: the TRC and buttons blocks come back from their
    // backups.
    void HandleCloneDataNotReceived();
    // The programmable-buttons block (GET_DB_CONFIG_MSG_SEQ2) with its length: kept, then the unit request sent.
    void HandleProgButtonsReply(const UnitReply& reply);
    // The buttons block's wait gave up: the unit request goes out without it.
    void HandleProgButtonsNotReceived();
    // The unit record answering the validation request (its 12-byte head first): kept and validated.
    void HandleDBConfigUpdateReply(const UnitReply& reply);
    // The unit record answering a configuration request (its 12-byte head first, the request's stamp at byte 8):
    // the request's wait ends and the sheet opens on the record, for a new unit (addMode) in the PSAP the main
    // window has selected. 0 without a message, else 1.
    LRESULT HandleConfigRecordReply(const BYTE* message, std::size_t length, BOOL addMode);
    // The unit's last unsuccessful configuration from the failed-configurations folder, refused when ipNet is not
    // the unit record's IP.
    bool LoadUnsuccessfulConf(DWORD ipNet, int unitIdHost, DBConfigUpdate& record, RadioDBConfigData& trc,
                              sGuRadioBtnsDescr& buttons);
    // The current unit request (12 bytes), zero while none was made.
    BYTE* GetGURequest() { return m_guRequest; }
    // Sends the current unit request to the unit being configured. A configuration request (group 15) is then
    // awaited: the wait cursor shows until the unit's record comes (GURequestAnswered) or the GU connect time-out
    // (the time-out of the reply watchdog that guards the request) passes. At the time-out the request ends: the
    // unit's add/update flag is cleared (when it still holds the request's stamp), Add Gateway Unit is enabled
    // again, and the operator is told which unit did not answer. FALSE when the request could not be sent.
    BOOL SendGURequest();
    // A unit's record answering the request with this stamp arrived: its wait ends.
    void GURequestAnswered(DWORD stamp);
    void SetTRCConfigReceived();
    void ResetTRCConfigFlag();
    void SetProgButtonsReceived();
    void ResetProgButtonsFlag();
    // A fresh retrieval of the current unit's properties (the DB information request): the buffers are cleared,
    // the unit tree's view emptied and the tone-remote block asked for; refused with a box while a configuration
    // request is pending.
    void RequestGUProperties();
    // TRUE when the program is connected to the OMC or the technician profile is loaded; else the operator is
    // told and FALSE.
    bool CheckTechnicianProfileLoaded();
    // The sheet's child dialogs closed; the sheet and the statistics dialog ended while their windows exist.
    void CloseDialogs();
    // The request words of the main window and the unit view cleared: the pending configuration-request time, the
    // awaited remove request, the current unit's audio-monitoring flag and the pending territory request.
    void ResetPendingRequests();
    // A unit's configuration is being cloned or copied into the sheet.
    BOOL IsCloningOrCopying() const { return m_cloning || m_copying; }
    void SetCloning(BOOL cloning) { m_cloning = cloning; }

    // ---- The configuration sheet ----
    CConfigDevice& GetConfigSheet() { return *m_sheet; }
    // The sheet's window exists and is visible.
    BOOL IsSheetShown() const;
    DBConfigUpdate& GUConfigRecord() { return m_guConfig; }
    RadioDBConfigData& TRCConfigBlock() { return m_trcConfig; }
    sGuRadioBtnsDescr& ProgButtonsBlock() { return m_progButtons; }
    BYTE* GetOMCDeviceRecord() { return m_omcDeviceRecord; }
    // 1: configurations go through the OMC; 0: locally.
    int* GetMessageModeFlag() { return &m_messageMode; }
    // The TRC and buttons backup flags cleared (the sheet replaced the record).
    void ClearBackupFlags();
    // Sets the presence flags from the size of a configuration file that was read and warns when the file is
    // older than the unit's data.
    void CheckConfigFileVersion(std::size_t byteCount, const DBConfigUpdate& record);
    // The unit's saved configuration from the technician profile's configurations folder: the record into record,
    // the TRC and buttons blocks into the manager's as far as the file held them. False when there is none.
    bool LoadSuccessfulConf(DWORD ipNet, int unitIdHost, DBConfigUpdate& record);
    // The current unit while the database marks its audio settings as awaited (0: none awaited).
    DWORD GetAudioSettingsPendingIp() const;
    AudioMonitoringTarget GetAudioMonitoringTarget();
    // The same target from the unit record: the current unit, the resource selected in the unit tree with its name
    // from the record ("port 8" for an unnamed workstation, "port <index 0-7>" for an unnamed radio port), the
    // record's SIP proxy address as the proxy name and the record's PSAP name. No resource is found in the
    // database (resource stays empty).
    AudioMonitoringTarget GetMonitoringTargetFromRecord();
    // The unit tree dialog's window; NULL_HWND while the tree is not installed.
    HWND GetUnitTreeWindow() const;

    // Radio-activity statistics of the current unit: the request (refused while one is awaited), the reply
    // (matched against the awaited request by its number at byte 8; no entries is told, else it goes to the
    // dialog), and a request the unit did not answer.
    void RequestRadioActivityStat();
    void ShowRadioActivityDlg(std::vector<BYTE> reply, LPARAM messageId);
    void HandleActivityStatNoReply();

    // The reconnect interval (20000 ms; tests shorten it).
    static void SetReconnectInterval(UINT milliseconds);

private:
    static void ReconnectTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);
    static void GURequestTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);
    static void ChainStepTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);
    static void ChainRecordTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);
    // The unit took the configuration record: the configuration is saved as successful and the system database,
    // the unit's add/update flag, the technician profile and Add Gateway Unit follow.
    void HandleConfigurationApplied(DWORD ipNet);
    void EndGURequestWait(UINT_PTR timer);
    void GURequestTimedOut(UINT_PTR timer);
    void RunNextChainStep();
    void StopChainStepTimer();
    void StartChainRecordWait();
    void ChainRecordTimedOut(UINT_PTR timer);
    // The chain's configuration failed: saved as unsuccessful, the record's stamp cleared, the chain ended.
    void FailUpdateChain();
    // The chain is over: its acknowledgements are ignored from now on and its record wait stops.
    void EndUpdateChain();
    void ReportRefusedUnit(const DBConfigUpdate& record, DWORD ipNet);

    CDeviceTCPClient m_tcpClient;
    HANDLE m_linkStarter;  // the worker of InitGUTcpConnections
    std::atomic<bool> m_stopLinkStarts{false};
    std::unique_ptr<CSystemParams> m_systemParams = std::make_unique<CSystemParams>();
    int m_receivedConfigValid = 0;
    BYTE m_omcDeviceRecord[OMC_DEVICE_RECORD_SIZE] = {};
    DBConfigUpdate m_guConfig{};
    GUConfigPresence m_presence;
    RadioDBConfigData m_trcConfig{};
    RadioDBConfigData m_trcBackup{};
    sGuRadioBtnsDescr m_progButtons{};
    sGuRadioBtnsDescr m_progButtonsBackup{};
    BYTE m_radioCmdReply[RADIO_CMD_REPLY_SIZE] = {};
    BYTE m_detectMessage[DETECT_MESSAGE_SIZE] = {};
    BYTE m_buttonsReport[BUTTONS_REPORT_SIZE] = {};
    DWORD m_detectSenderNet = 0;
    DWORD m_displaySenderNet = 0;
    BYTE m_displayMessage[DISPLAY_MESSAGE_BUFFER_SIZE] = {};
    int m_configMode = 0;
    int m_portsDropped = 0;
    BYTE m_guRequest[12] = {};
    BYTE m_defaultProfileFlag = 0;
    DWORD m_removeRequestId = 0;
    BOOL m_cloning = FALSE;
    BOOL m_copying = FALSE;
    int m_messageMode = 0;
    std::unique_ptr<CConfigDevice> m_sheet;
    // The hidden sheet that checks a received record, while it lives.
    std::unique_ptr<CConfigDevice> m_validationSheet;

    // The running update chain: its unit, the acknowledge it waits for with the stamp of that step, and the copies
    // of what it sends.
    struct UpdateChain {
        bool running = false;
        DWORD ipNet = 0;
        BYTE expectedAck = 0;
        DWORD stamp = 0;
        // The timer of the next step after the acknowledge of type ackedType (0: none pending).
        UINT_PTR stepTimer = 0;
        BYTE ackedType = 0;
        // The wait for the record's acknowledge (0: none running); at its end the configuration has failed.
        UINT_PTR recordTimer = 0;
        std::unique_ptr<DBConfigUpdate> record;
        std::unique_ptr<RadioDBConfigData> trc;
        std::unique_ptr<sGuRadioBtnsDescr> buttons;
    };
    void ExpectAck(BYTE type);
    void OfferUnsuccessfulConf();
    void DestroyValidationSheet();
    void ShowConfigurationInUnitView();
    UpdateChain m_chain;

    // The configuration requests awaited (one per unit at most, the unit's flag refuses a second): the time-out
    // timer, unit, stamp and type of each. The wait cursor shows while one is awaited.
    struct GURequestWait {
        UINT_PTR timer = 0;
        DWORD ipNet = 0;
        DWORD stamp = 0;
        BYTE kind = 0;
    };
    std::vector<GURequestWait> m_requestWaits;
};

// The manager created with the main window; null when none exists.
CManageCardConfig* GetManageCardConfig();

// The unit of the current resource (IPv4 in network order, 0 = none), kept by the main window.
void SetCurrentGUIp(DWORD ipNet);
DWORD GetCurrentGUIp();
