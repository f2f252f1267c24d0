// CViewGUProperties: the unit view. The configuration manager and the main window talk to the view only through
// its virtual operations; the unit tree dialog derives from it. Used on its own (template 808) it shows one unit's
// configuration record in a properties list and a resources list. It also carries the commands "Audio
// Monitoring", "Modify GU Configuration" and "Program Buttons" and the relay of the programmable-buttons replies
// and of the radio's indications to its programmable-buttons dialog. GUI thread only.
#pragma once

#include "app/AppMessages.h"
#include "app/UnitViewLinks.h"
#include "database/BaseRoutingTbl.h"
#include "database/DBConfigUpdate.h"
#include "platform/Dialog.h"
#include "platform/IPAddressCtrl.h"
#include "platform/ListCtrl.h"

#include <memory>
#include <string>
#include <utility>

class CManageCardConfig;

constexpr UINT IDD_VIEW_GU_PROPERTIES = 808;
constexpr int IDC_GU_PROPERTIES_LIST = 1044;
constexpr int IDC_GU_RESOURCES_LIST = 1045;
constexpr int IDC_AUDIO_MONITORING = 5050;
constexpr int IDC_MODIFY_GU_CONFIGURATION = 5051;
constexpr int IDC_ADD_GU_TO_SYSTEM = 5052;
constexpr int IDC_PROGRAM_BUTTONS = 5059;

// Main-window command "Audio Monitoring" that the view also handles.
constexpr UINT ID_AUDIO_MONITORING = 42871;

// Resource types the view reports.
constexpr BYTE VIEW_RESOURCE_RADIO = 0;
constexpr BYTE VIEW_RESOURCE_WORKSTATION = 1;
constexpr BYTE VIEW_RESOURCE_UNKNOWN = 0xFF;

// Sizes of the programmable-buttons exchange.
constexpr int PROG_BUTTONS_REQUEST_SIZE = 15;
constexpr int PROG_BUTTONS_REPORT_SIZE = 737;
constexpr int RADIO_CMD_BTN_DEF_SIZE = 33;
constexpr int INIT_RADIO_PROG_BUTTONS_MSG = 8;

class CViewGUProperties : public CDialog {
public:
    explicit CViewGUProperties(CManageCardConfig* controller);
    CViewGUProperties(CManageCardConfig* controller, UINT templateId);
    ~CViewGUProperties() override;

    // ---- What the manager and the main window may ask of a unit view ----
    virtual int GetAddUpdateResourceFlag(DWORD ipNet);
    virtual void SetAddUpdateResourceFlag(int value, DWORD ipNet);
    virtual void SetRemoveCardConfigMsgFlag(int value, DWORD ipNet);
    virtual int GetRemoveCardConfigMsgFlag(DWORD ipNet);
    virtual int GetAudioMonitoringFlag(DWORD ipNet);
    virtual void SetAudioMonitoringFlag(int value, DWORD ipNet);
    virtual void ClearView();
    virtual void RefreshUnit(WORD unitIdNet, const DBConfigUpdate* record);
    virtual void RebuildTree(WORD unitIdNet);
    virtual void MapUnitPorts(const DBConfigUpdate* record);
    virtual WORD GetSelectedUnitId();
    virtual void BeginConnectAllWait(std::string caption, std::string text);
    virtual void OnGUConnected(DWORD ipNet, BOOL changed);
    virtual int RemoveSelectedGU();
    virtual void FillTree();
    virtual void SendShortRoutingDataToStandAloneGUs();
    virtual void OnGUConnectFailed(DWORD ipNet);
    // The selected resource's id (network order) or -1.
    virtual int GetSelectedResource(BOOL first);
    virtual void GetProgramButtonsTarget(int& ip, int& port, int& radioTypeRow);
    virtual void UpdateProgramButtonsButton();
    virtual BYTE GetResourceType(WORD resIdNet);

    // ---- Plain operations ----
    void SetGUConfiguration(DBConfigUpdate record, int value);
    void GetSelectedResourceIter(std::pair<ResourceDBIter, bool>& resource);
    void OnAudioMonitoring();
    void OnModifyGUConfiguration();
    void OnProgramButtons();
    void ShowRadioCmdButtonsDlg(const BYTE* reply);
    void OnRadioProgButtonsReply(BYTE* report);
    int OnDynamicButtonsInactive(const BYTE* report);
    int HandleDetectZQ4471RadioCmdModeMsg(BYTE* data, DWORD senderIpNet);
    int HandleUpdateDisplayRadio(BYTE* data, DWORD senderIpNet);
    int EnableProgramButtonsDlgKeys();
    static DWORD GetProgButtonsPendingGU();

    BOOL OnInitDialog() override;

    WORD GetCurrentResource() const { return m_currentResource; }
    WORD GetUnitId() const { return m_unitId; }
    const DBConfigUpdate& GetRecord() const { return m_record; }
    int GetExtraValue() const { return m_extraValue; }
    BOOL IsButtonsReportAwaited() const { return m_buttonsReportAwaited; }

    // The base's audio-monitoring word.
    static int GetViewAudioMonitoringWord();
    static void SetViewAudioMonitoringWord(int value);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnResourceListClick(NMHDR* header, LRESULT* result);
    void OnResourceListKeyDown(NMHDR* header, LRESULT* result);
    void OnAudioMonitoringButton() { OnAudioMonitoring(); }
    void OnModifyGUConfigurationButton() { OnModifyGUConfiguration(); }
    void OnProgramButtonsButton() { OnProgramButtons(); }

    // Enables or disables a control of the dialog when it exists.
    void EnableControl(int id, BOOL enable);
    // A programmable-buttons dialog that is open.
    bool ProgramButtonsOpen() const;
    // Finds the row of the radio-type table for a buttons report and shows it.
    void ShowProgButtonsReport(BYTE* report, int inactive);

    WORD m_currentResource = 0;
    WORD m_unitId = 0;
    DBConfigUpdate m_record{};
    CManageCardConfig* m_controller = nullptr;
    std::unique_ptr<ProgramButtonsDialog> m_programButtons;
    BOOL m_buttonsReportAwaited = FALSE;
    CIPAddressCtrl m_ipAddress;
    CListCtrl m_resourcesList;
    CListCtrl m_propertiesList;
    int m_extraValue = 0;

    DECLARE_MESSAGE_MAP()

private:
    void InitPropertyColumns();
    void InsertPropertyNames();
    void InitResourceColumns();
    void FillLists();
    void FillPropertyValues();
    void FillResourceRows();
    void SizeResourceColumns();
    bool HasList(const CListCtrl& list) const;
};

// Raw fields of a unit configuration record that the unit views read (offsets in the record).
namespace unit_record {
constexpr std::size_t kUnitId = 1;
constexpr std::size_t kUnitIp = 3;
constexpr std::size_t kLanJitter = 27;
constexpr std::size_t kWanJitter = 29;
constexpr std::size_t kPsapName = 36;
constexpr std::size_t kCountyId = 56;
constexpr std::size_t kRegionId = 58;
constexpr std::size_t kSoftwareVersion = 180;
constexpr std::size_t kWsPresent = 417;
constexpr std::size_t kWsResourceId = 418;
constexpr std::size_t kWsName = 420;
constexpr std::size_t kPorts = 571;
constexpr std::size_t kPortSize = 144;
constexpr std::size_t kPortResourceId = 1;
constexpr std::size_t kPortName = 3;
constexpr std::size_t kPortRadioType = 24;
constexpr std::size_t kMainSipProxy = 1783;
constexpr std::size_t kMainOmcIp = 1884;
constexpr std::size_t kSecondarySipProxy = 1894;
constexpr std::size_t kSecondaryOmcIp = 1995;
constexpr std::size_t kRegionalSipProxy = 2011;

const BYTE* Bytes(const DBConfigUpdate& record);
// A 16-bit field as stored (network order).
WORD WordNet(const DBConfigUpdate& record, std::size_t offset);
DWORD DWordNet(const DBConfigUpdate& record, std::size_t offset);
BYTE Byte(const DBConfigUpdate& record, std::size_t offset);
// A text field, cut at its NUL or at the end of the record.
std::string Text(const DBConfigUpdate& record, std::size_t offset, std::size_t maxChars);
std::size_t PortOffset(int port);
}  // namespace unit_record
